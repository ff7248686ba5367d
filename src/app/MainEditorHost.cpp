// What the schedule editor and the clipboard commands ask of the window: the run state,
// the keyboard, the stimulus list's part and the sequencer.
#include "MainUnit.h"

#include "Audition.h"
#include "EditorShared.h"
#include "ExecuteUnit.h"
#include "RunWindowMessages.h"
#include "StringGrid.h"

#include <QMenu>

bool TfrmMain::DoubleClickEdits() const {
    return EditorIdle() && holds == 0 && FullUser();
}

bool TfrmMain::SchedulePlayShown() const {
    if (TestRunWindow() != nullptr)
        return true;
    return !NothingRuns(audition().SequencerState()) && audition().PlayedSchedule() != nullptr;
}

bool TfrmMain::StimulusListActive() const {
    return ControlActive(stimulusList->Grid());
}

bool TfrmMain::StartScheduleAudition(CSchedule* schedule, const QString& range) {
    return audition().PlaySchedule(schedule, range);
}

void TfrmMain::CorrectAnswersChanged(const CSchedule& schedule) {
    if (TestRunWindow())
        TestRunWindow()->WriteCorrectAnswers(schedule);
}

void TfrmMain::EditorStateChanged() {
    scheduleEditor->UpdateActions();
    gridClipboard->UpdateActions();
}
