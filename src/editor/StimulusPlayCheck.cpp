/*
 * Builds a work-folder path and a shown name for each stimulus number, then passes the paths to a
 * batch header read whose callback finds the files the current output cannot play. The check is
 * always ended on the audition, which gets the start action only when every file passed.
 * Unplayable files are then listed over the window, and a start that returned false shows the
 * IDS_319 error message.
 */
#include "StimulusPlayCheck.h"

#include "Cproject.h"
#include "EditorAudition.h"
#include "MainWindowTexts.h"
#include "UiServices.h"
#include "UnplayableStimulus.h"
#include "WaveHeaderBatch.h"

void CheckThenAudition(QWidget* window, EditorAudition& audition, CProject& project,
                       const std::vector<int>& numbers, std::function<bool()> start) {
    const CStimuli* stimuli = project.GetStimuli();
    QStringList paths;
    QStringList names;
    for (int number : numbers) {
        // Numbers count from 1, so stimulus 1 is element 0.
        paths << project.GetWorkFolder() + (*stimuli)[number - 1].fileName;
        names << ShownStimulusName({number, (*stimuli)[number - 1].orgFileName});
    }
    WaveHeaderBatch::Start(
        audition.BeginCheck(), paths,
        [window, &audition, names, start = std::move(start)](const std::vector<WaveHeaderBatch::Result>& r) {
            const OutputSelection output = audition.Output();
            std::vector<CheckedFile> unplayable;
            for (size_t i = 0; i < r.size(); ++i) {
                // QStringList::value gives an empty name for any result without a matching name.
                const CheckedFile file{names.value(qsizetype(i)), r[i].fit, r[i].facts};
                if (!UnplayableText(output, file).isEmpty())
                    unplayable.push_back(file);
            }
            bool refused = false;
            // refused is read right after EndCheck, so it is true only if EndCheck called run and
            // start returned false.
            const auto run = [&] {
                refused = !start();
                return !refused;
            };
            // A null action gives the audition nothing to start while any file is unplayable.
            audition.EndCheck(unplayable.empty() ? std::function<bool()>(run) : nullptr);
            if (!unplayable.empty())
                ShowUnplayable(window, output, unplayable);
            else if (refused)
                MainWindowTexts::ShowMessage(window, "IDS_319", UiServices::Kind::Error);
        });
}
