/*
 * Checks trials of a schedule in order and returns the first fault as text, empty when every
 * checked trial can run. ScheduleFault takes the whole schedule and hands it to
 * ScheduleRangeFault, which bounds the schedule index and trial range first. It then checks each
 * trial's repeat count, waits, stimulus numbers against the project's stimuli and their WAV names,
 * and, for a trained project, the correct button.
 */
#include "ScheduleFault.h"

#include "Cexp.h"
#include "Cproject.h"
#include "Csch.h"

namespace {

// -1 waits for the operator.
bool IsWaitForOperatorOrAtLeast(double value, double least) {
    // -1 is compared exactly: -0.5 is a fault while 0 passes.
    return value == -1.0 || value >= least;
}

QString TrialFault(int trial, const QString& what) {
    // Trials are counted from 0 here but shown from 1, so trial 2 reads "trial 3: ...".
    return QStringLiteral("trial %1: %2").arg(trial + 1).arg(what);
}

} // namespace

QString ScheduleRangeFault(CProject& project, int schedule, int firstTrial, int lastTrial) {
    if (schedule < 0 || schedule >= project.GetScheduleCount())
        return QStringLiteral("schedule %1 of %2").arg(schedule + 1).arg(project.GetScheduleCount());
    const CSchedule* s = project.GetSchedule(schedule);
    if (firstTrial < 0 || lastTrial < 0 || firstTrial > lastTrial || lastTrial > s->GetTrialCount() - 1)
        return QStringLiteral("trials %1 to %2 of %3")
            .arg(firstTrial + 1)
            .arg(lastTrial + 1)
            .arg(s->GetTrialCount());
    CStimuli* stimuli = project.GetStimuli();
    const bool training = project.GetMethod() == 0;
    const CExpTraining* parameters = project.GetExperimentParameter()->GetTraining();
    // With no training parameters there are no buttons, so any correct answer of a trained project
    // is reported.
    const int buttons = parameters ? static_cast<int>(parameters->buttonLabels.size()) : 0;
    const int n = s->GetStimulusCount();
    for (int t = firstTrial; t <= lastTrial; ++t) {
        const CTrial& trial = s->trials[static_cast<size_t>(t)];
        // -1 passes as a repeat count; 0 or -2 is reported.
        if (trial.repeatCount < 1 && trial.repeatCount != -1)
            return TrialFault(t, QStringLiteral("repeat count %1").arg(trial.repeatCount));
        if (!IsWaitForOperatorOrAtLeast(trial.startWait, 0.0))
            return TrialFault(t, QStringLiteral("start wait %1 s").arg(trial.startWait));
        for (int k = 0; k < n; ++k) {
            const int number = trial.stimuli[static_cast<size_t>(k)];
            if (number < 1)
                return TrialFault(t, QStringLiteral("no stimulus at presentation %1").arg(k + 1));
            if (number > stimuli->GetCount())
                return TrialFault(t,
                                  QStringLiteral("stimulus %1 of %2").arg(number).arg(stimuli->GetCount()));
            if ((*stimuli)[number - 1].fileName.isEmpty())
                return TrialFault(t, QStringLiteral("stimulus %1 has no WAV file").arg(number));
        }
        // n presentations have n-1 intervals between them, so 3 stimuli check intervals 0 and 1.
        for (int k = 0; k + 1 < n; ++k) {
            if (!IsWaitForOperatorOrAtLeast(trial.intervals[static_cast<size_t>(k)], 0.0))
                return TrialFault(
                    t, QStringLiteral("interval %1 of %2 s").arg(k + 1).arg(trial.intervals[size_t(k)]));
        }
        if (!IsWaitForOperatorOrAtLeast(trial.responseWait, 0.0))
            return TrialFault(t, QStringLiteral("answer time %1 s").arg(trial.responseWait));
        if (training && (trial.correctAnswer < 1 || trial.correctAnswer > buttons))
            return TrialFault(
                t, QStringLiteral("correct button %1 of %2").arg(trial.correctAnswer).arg(buttons));
    }
    return {};
}

QString ScheduleFault(CProject& project, int schedule) {
    // An index outside the schedules gives -1, so the range check names the bad schedule rather
    // than "no trials".
    const int trials = schedule >= 0 && schedule < project.GetScheduleCount()
                           ? project.GetSchedule(schedule)->GetTrialCount()
                           : -1;
    if (trials == 0)
        return QStringLiteral("no trials");
    return ScheduleRangeFault(project, schedule, 0, trials - 1);
}
