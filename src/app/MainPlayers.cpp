// The main window's side of its audition: what the rest of the window does when the run
// of the audition changes phase.
#include "MainUnit.h"

#include "CardUnit.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "OptionUnit.h"
#include "RunWindowMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QSlider>
#include <QToolButton>
#include <initializer_list>

namespace {

void Enable(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets)
        if (w)
            w->setEnabled(on);
}

} // namespace

void TfrmMain::AuditionPhaseChanged(RunPhase phase) {
    const bool idle = phase == RunPhase::Idle;

    // The commands keep their own state; the audition only holds them.
    HoldBusyCommands(!idle);

    Enable({static_cast<QWidget*>(sbtnStimulus), static_cast<QWidget*>(sbtnStmClose),
            static_cast<QWidget*>(sbtnSchedule), static_cast<QWidget*>(sbtnSdlClose),
            static_cast<QWidget*>(edtTrlNumber), static_cast<QWidget*>(updTrlNumber),
            static_cast<QWidget*>(edtPrsNumber), static_cast<QWidget*>(updPrsNumber)},
           idle);
    stimulusList->SetCountEnabled(idle);
    if (phase != RunPhase::Begin) {
        Enable({static_cast<QWidget*>(sbtnParameter), static_cast<QWidget*>(sbtnPrmClose)}, idle);
        parameterPanel->SetEditorsEnabled(idle);
    }
    if (idle || phase == RunPhase::Playing)
        questionnaire->SetCountArrowsEnabled(idle);

    if (TfrmCard* frmCard = stimulusList->Card())
        frmCard->SetOwnerBusy(!idle);
    UpdateLeftPanelCommands();

    if (!idle)
        return;
    // A schedule audition runs without feedback wait or repetition check; the next run
    // gets the options dialog's values back.
    CExecTable& sequencer = auditionOwner->Sequencer();
    if (sequencer.feedbackSeconds() < 0.1 && frmOption) {
        sequencer.setFeedbackSeconds(frmOption->trbFeedback->value() * 0.1);
        sequencer.setCheckRepetition(frmOption->chkCheck->isChecked());
    }
    AuthenticateUser();
}

void TfrmMain::HoldBusyCommands(bool busy) {
    idleCommands.Hold(CommandHold::Busy, busy);
    // The editors' commands follow the run state too.
    EditorStateChanged();
}
