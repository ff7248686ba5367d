#include "StimulusPlayCheck.h"

#include "Cproject.h"
#include "UnplayableStimulus.h"
#include "WaveHeaderBatch.h"

void CheckStimuliPlay(QObject* context, CProject& project, const OutputSelection& output,
                      const std::vector<int>& numbers,
                      std::function<void(const std::vector<CheckedFile>&)> done) {
    const CStimuli* stimuli = project.GetStimuli();
    QStringList paths;
    QStringList names;
    for (int number : numbers) {
        paths << project.GetWorkFolder() + (*stimuli)[number - 1].fileName;
        names << ShownStimulusName({number, (*stimuli)[number - 1].orgFileName});
    }
    WaveHeaderBatch::Start(
        paths, context,
        [names, output, done = std::move(done)](const std::vector<WaveHeaderBatch::Result>& results) {
            std::vector<CheckedFile> unplayable;
            for (size_t i = 0; i < results.size(); ++i) {
                const CheckedFile file{names.value(qsizetype(i)), results[i].fit, results[i].facts};
                if (!UnplayableText(output, file).isEmpty())
                    unplayable.push_back(file);
            }
            done(unplayable);
        });
}
