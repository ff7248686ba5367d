// What the schedule editor and the clipboard commands ask of the window: the run state,
// the keyboard, the stimulus list's part and the sequencer.
#include "MainUnit.h"

#include "Cexectable.h"
#include "EditorShared.h"
#include "ExecuteUnit.h"
#include "StringGrid.h"

#include <QMenu>

bool TfrmMain::WindowIdle() const {
    return EditorIdle(*this);
}

int TfrmMain::SequencerState() const {
    return static_cast<int>(execTable->state());
}

bool TfrmMain::HasKeyboard(const QWidget* control) const {
    return ControlActive(*this, control);
}

bool TfrmMain::SchedulePlayShown() const {
    if (frmExecute != nullptr)
        return true;
    const int state = execTable->state();
    return !(state == ExecIdle || state == ExecListEnded || state == ExecScheduleEnded ||
             execTable->scheduleRequest() == nullptr);
}

bool TfrmMain::StimulusListActive() const {
    return ControlActive(*this, asgdStimulus);
}

bool TfrmMain::StartScheduleAudition(CSchedule* schedule, const QString& range) {
    execTable->setCheckRepetition(false);
    execTable->setWaitResponses(false);
    execTable->setFeedbackSeconds(0.0);
    execTable->setNotifyWindow(handle());
    return execTable->StartSchedule(schedule, range);
}

void TfrmMain::CorrectAnswersChanged(const CSchedule& schedule) {
    if (frmExecute)
        frmExecute->WriteCorrectAnswers(schedule);
}

bool TfrmMain::StimulusMenuIdle() const {
    return popStmMenu->property("Tag").toInt() == 0;
}

void TfrmMain::SaveStimulusUndo() {
    ::SaveStimulusUndo(*this);
}
