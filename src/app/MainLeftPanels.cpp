// What the left panels' owners (the stimulus list, the parameter panel, the
// questionnaire) ask of the window.
#include "MainUnit.h"

#include "Cexectable.h"
#include "EditorShared.h"

#include <QAction>

bool TfrmMain::EditorIdle() const {
    return ::EditorIdle(*this);
}

bool TfrmMain::ControlActive(const QWidget* control) const {
    return ::ControlActive(*this, control);
}

int TfrmMain::SequencerState() const {
    return execTable->state();
}

bool TfrmMain::StartStimulusAudition(CStimuli* stimuli, const QString& range) {
    execTable->setNotifyWindow(handle());
    return execTable->StartStimuli(stimuli, range);
}

void TfrmMain::DisablePlayControls() {
    for (QAction* a : {actExecCtrlPlay, actExecCtrlSuspend, actExecCtrlStop, actExecCtrlCancelRepeat})
        a->setEnabled(false);
}

bool TfrmMain::RestrictedUser() const {
    return rightsSet && !fullUser;
}

void TfrmMain::QuestionnaireChanged(int count) {
    actExecQst->setEnabled(count > 0 && frmExecute == nullptr);
}

void TfrmMain::UpdateLeftPanelCommands() {
    if (!stimulusList)
        return; // the editors come after the frame
    stimulusList->UpdateCommands();
    questionnaire->UpdateCommands();
}
