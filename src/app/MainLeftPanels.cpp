// What the left panels' owners (the stimulus list, the parameter panel, the
// questionnaire) ask of the window.
#include "MainUnit.h"

#include "Audition.h"
#include "EditorShared.h"
#include "OnlineCommands.h"
#include "OutputDevice.h"

// The editors take commands while nothing plays and no test-run window is open.
bool TfrmMain::EditorIdle() const {
    return !audition().IsBusy() && TestRunWindow() == nullptr;
}

// A control has the keyboard when it, or a control inside it, is the one this active
// window's keyboard went to last.
bool TfrmMain::ControlActive(const QWidget* control) const {
    const QWidget* active = ActiveControl();
    return isActiveWindow() && active && (active == control || control->isAncestorOf(active));
}

int TfrmMain::SequencerState() const {
    return auditionOwner->SequencerState();
}

const OutputSelection& TfrmMain::Output() const {
    return outputOwner->Selection();
}

bool TfrmMain::CheckPlayable(int number) {
    return auditionOwner->CheckPlayable(number);
}

void TfrmMain::ShowUnplayable(const QStringList& paths) {
    auditionOwner->ShowUnplayable(paths);
}

bool TfrmMain::StartStimulusAudition(CStimuli* stimuli, const QString& range) {
    return auditionOwner->PlayList(stimuli, range);
}

void TfrmMain::DisablePlayControls() {
    auditionOwner->DisablePlayControls();
}

void TfrmMain::QuestionnaireChanged(int) {
    launcher->actExecQstUpdate();
}

void TfrmMain::AfterLogin(std::function<void()> step) {
    Online().AfterLogin(std::move(step));
}

bool TfrmMain::FullUser() const {
    return online->FullUser();
}

void TfrmMain::UpdateLeftPanelCommands() {
    if (!stimulusList)
        return; // the editors come after the frame
    stimulusList->UpdateCommands();
    questionnaire->UpdateCommands();
}
