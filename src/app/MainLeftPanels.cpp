// What the left panels' owners (the stimulus list, the parameter panel, the
// questionnaire) ask of the window.
#include "MainUnit.h"

#include "Audition.h"
#include "EditorShared.h"
#include "OnlineCommands.h"
#include "OutputDevice.h"

bool TfrmMain::EditorIdle() const {
    return ::EditorIdle(*this);
}

bool TfrmMain::ControlActive(const QWidget* control) const {
    return ::ControlActive(*this, control);
}

int TfrmMain::SequencerState() const {
    return auditionOwner->SequencerState();
}

const DeviceFormatMap& TfrmMain::DeviceFormats() const {
    return outputOwner->Selection().deviceFormats;
}

bool TfrmMain::CheckPlayable(int number) {
    return auditionOwner->CheckPlayable(number);
}

void TfrmMain::ShowUnplayable(const QString& fileName) {
    auditionOwner->ShowUnplayable(fileName);
}

bool TfrmMain::StartStimulusAudition(CStimuli* stimuli, const QString& range) {
    return auditionOwner->PlayList(stimuli, range);
}

void TfrmMain::DisablePlayControls() {
    auditionOwner->DisablePlayControls();
}

void TfrmMain::QuestionnaireChanged(int count) {
    actExecQst->setEnabled(count > 0 && TestRunWindow() == nullptr);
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
