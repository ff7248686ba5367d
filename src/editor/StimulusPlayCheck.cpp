#include "StimulusPlayCheck.h"

#include "Cproject.h"
#include "UnplayableStimulus.h"
#include "WaveHeaderBatch.h"

bool CheckStimuliPlay(QWidget* window, CProject& project, const OutputSelection& output,
                      const std::vector<int>& numbers) {
    const CStimuli* stimuli = project.GetStimuli();
    QStringList paths;
    for (int number : numbers)
        paths << project.GetWorkFolder() + (*stimuli)[number - 1].fileName;
    const std::vector<WaveHeaderBatch::Result> results = WaveHeaderBatch::CheckWithin(paths);
    std::vector<CheckedFile> unplayable;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const CheckedFile file{ShownStimulusName({numbers[i], (*stimuli)[numbers[i] - 1].orgFileName}),
                               results[i].fit, results[i].facts};
        if (!UnplayableText(output, file).isEmpty())
            unplayable.push_back(file);
    }
    if (unplayable.empty())
        return true;
    ShowUnplayable(window, output, unplayable);
    return false;
}
