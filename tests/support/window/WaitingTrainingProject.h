#pragma once

#include "Cproject.h"
#include "Csch.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

// A training project of two stimuli and a schedule of two trials, each waiting a minute before
// its stimuli, so that an audition stays under way meanwhile; written to path.
inline void WriteWaitingTrainingProject(const QString& path, const QString& title,
                                        const std::vector<QString>& stimuli) {
    CProject p;
    EXPECT_TRUE(p.New());
    p.SetMethod(0);
    p.GetGeneral()->title = title;
    if (CExpTraining* training = p.GetExperimentParameter()->GetTraining())
        training->buttonLabels = {QStringLiteral("Left"), QStringLiteral("Right")};
    EXPECT_TRUE(p.SetStimulusCount(2));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(p.SetStimulusFile(i, stimuli.at(size_t(i)), false).isEmpty());
        (*p.GetStimuli())[i].comment = QStringLiteral("tone %1").arg(i + 1);
    }
    CSchedule* s = p.GetScheduleCount() > 0 ? p.GetSchedule(0) : p.AddSchedule(nullptr);
    s->name = QStringLiteral("A");
    s->SetStimulusCount(2);
    s->SetTrialCount(2);
    for (CTrial& t : s->trials) {
        t.startWait = 60.0;
        t.stimuli = {1, 2};
        t.intervals = {0.1};
        t.responseWait = 0.1;
        t.correctAnswer = 1;
    }
    p.SetFileName(path);
    EXPECT_TRUE(p.Save());
}
