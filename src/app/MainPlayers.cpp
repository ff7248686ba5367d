// The main window's side of its audition: what the rest of the window does when the run
// of the audition changes phase.
#include "MainUnit.h"

#include "CardUnit.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "RunWindowMessages.h"

#include <QAction>
#include <QToolButton>
#include <initializer_list>

void TfrmMain::AuditionPhaseChanged(RunPhase phase) {
    const bool idle = phase == RunPhase::Idle;

    // The commands keep their own state; the audition only holds them.
    HoldBusyCommands(!idle);

    // A run's first phase leaves the parameter panel as it is.
    HoldPanels(!idle, phase == RunPhase::Begin ? PanelHold::StimulusAndSchedule : PanelHold::All);
    if (idle || phase == RunPhase::Playing)
        questionnaire->SetCountArrowsEnabled(idle);

    if (TfrmCard* frmCard = stimulusList->Card())
        frmCard->SetOwnerBusy(CommandHold::Busy, !idle);
    UpdateLeftPanelCommands();

    if (!idle || auditionOwner->CheckEnding())
        return;
    // A schedule audition runs without feedback wait or repetition check; the next run
    // gets the settings' values back.
    CExecTable& sequencer = auditionOwner->Sequencer();
    if (sequencer.feedbackSeconds() < 0.1) {
        sequencer.setFeedbackSeconds(feedbackTenths * 0.1);
        sequencer.setCheckRepetition(checkRepetition);
    }
    online->AuthenticateUser();
}

void TfrmMain::HoldBusyCommands(bool busy) {
    idleCommands.Hold(CommandHold::Busy, busy);
    // The editors' commands follow the run state too.
    EditorStateChanged();
}
