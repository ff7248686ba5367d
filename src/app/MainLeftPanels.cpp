// What the owners share through the window: whether the editors are idle and where the
// keyboard is; and the left panels' commands following the window's state.
#include "MainUnit.h"

#include "Audition.h"

// The editors take commands while nothing plays and no test-run window is open.
bool TfrmMain::EditorIdle() const {
    return !audition().IsBusy() && TestRunWindow() == nullptr && !IsSaving();
}

// A control has the keyboard when it, or a control inside it, is the one this active
// window's keyboard went to last.
bool TfrmMain::ControlActive(const QWidget* control) const {
    const QWidget* active = ActiveControl();
    return isActiveWindow() && active && (active == control || control->isAncestorOf(active));
}

void TfrmMain::UpdateLeftPanelCommands() {
    if (!stimulusList)
        return; // the editors come after the frame
    stimulusList->UpdateCommands();
    questionnaire->UpdateCommands();
}
