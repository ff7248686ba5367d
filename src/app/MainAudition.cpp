// Audition in the main window: the sequencer's states, playback of the stimulus it names,
// the lock of the commands and the play controls.
#include "FormParts.h"
#include "MainUnit.h"
#include "RunWindowMessages.h"

#include "ActionLink.h"
#include "CardUnit.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "Csch.h"
#include "Csound.h"
#include "OptionUnit.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "vantrel.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <initializer_list>

namespace {

// Null entries are skipped, so a list may name controls that this window never created.
void Enable(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets)
        if (w)
            w->setEnabled(on);
}

// How LockUI treats a sequencer state; Unchanged leaves every command and control as it already
// is.
enum class LockGroup { Idle, Begin, Playing, Halted, Unchanged };

// For example, ExecListHalt maps to Halted, where only Play and Stop stay enabled, and any state
// not listed maps to Unchanged.
LockGroup GroupOf(int state) {
    switch (state) {
    case ExecIdle:
    case ExecListEnded:
    case ExecScheduleEnded:
        return LockGroup::Idle;
    case ExecListBegin:
    case ExecScheduleBegin:
        return LockGroup::Begin;
    case ExecListStimulus:
    case ExecListProceed:
    case ExecListResumed:
    case ExecTrialStimulus:
    case ExecTimedWait:
    case ExecScheduleProceed:
    case ExecTrialResumed:
    case ExecTrialBegin:
    case ExecTrialEnd:
        return LockGroup::Playing;
    case ExecListHalt:
    case ExecListPaused:
    case ExecOperatorWait:
    case ExecTrialPaused:
        return LockGroup::Halted;
    default:
        return LockGroup::Unchanged;
    }
}

} // namespace

// Play, suspend and stop sit on a base panel of their own, followed by the checkable repeat
// button; the trailing stretch keeps them at the left.
void TfrmMain::CreateAuditionControls() {
    tlbPlayCtrl = new QWidget(pnlSchedule);
    tlbPlayCtrl->setObjectName(QStringLiteral("tlbPlayCtrl"));
    auto* bar = new QHBoxLayout(tlbPlayCtrl);
    bar->setContentsMargins(2, 0, 2, 0);
    pnlPlayCtrlBase = new QWidget(tlbPlayCtrl);
    pnlPlayCtrlBase->setObjectName(QStringLiteral("pnlPlayCtrlBase"));
    auto* base = new QHBoxLayout(pnlPlayCtrlBase);
    base->setContentsMargins(0, 0, 0, 0);
    sbtnPlay = MakeTextToolButton(pnlPlayCtrlBase, "sbtnPlay");
    sbtnSuspend = MakeTextToolButton(pnlPlayCtrlBase, "sbtnSuspend");
    sbtnStop = MakeTextToolButton(pnlPlayCtrlBase, "sbtnStop");
    bar->addWidget(pnlPlayCtrlBase);
    tbtnRepeat = MakeTextToolButton(tlbPlayCtrl, "tbtnRepeat");
    tbtnRepeat->setCheckable(true);
    bar->addStretch();
    // Above the schedule grid: right below the panel's title bar.
    if (auto* layout = qobject_cast<QBoxLayout*>(pnlSchedule->layout()))
        layout->insertWidget(1, tlbPlayCtrl);
}

void TfrmMain::ConnectAuditionActions() {
    LinkToAction(sbtnPlay, actExecCtrlPlay);
    LinkToAction(sbtnSuspend, actExecCtrlSuspend);
    LinkToAction(sbtnStop, actExecCtrlStop);
    // The captions are copied from the actions once, at connect time.
    for (auto [button, action] :
         {std::pair{sbtnPlay, actExecCtrlPlay}, std::pair{sbtnSuspend, actExecCtrlSuspend},
          std::pair{sbtnStop, actExecCtrlStop}})
        button->setText(action->text());
    connect(actExecCtrlPlay, &QAction::triggered, this, &TfrmMain::actExecCtrlPlayExecute);
    connect(actExecCtrlSuspend, &QAction::triggered, this, &TfrmMain::actExecCtrlSuspendExecute);
    connect(actExecCtrlStop, &QAction::triggered, this, &TfrmMain::actExecCtrlStopExecute);
    connect(actExecCtrlCancelRepeat, &QAction::triggered, this, &TfrmMain::actExecCtrlCancelRepeatExecute);
    // The repeat button shows the command's state but runs its own click handler.
    connect(actExecCtrlCancelRepeat, &QAction::changed, tbtnRepeat, [this] {
        tbtnRepeat->setEnabled(actExecCtrlCancelRepeat->isEnabled());
        tbtnRepeat->setVisible(actExecCtrlCancelRepeat->isVisible());
        tbtnRepeat->setText(actExecCtrlCancelRepeat->text());
        tbtnRepeat->setToolTip(actExecCtrlCancelRepeat->toolTip());
    });
    // changed fires only on later changes, so the current enabled state is copied once by hand.
    tbtnRepeat->setEnabled(actExecCtrlCancelRepeat->isEnabled());
    connect(tbtnRepeat, &QToolButton::clicked, this, &TfrmMain::tbtnRepeatClick);
    // A check change of the button is copied to the action with the action's signals blocked, so
    // the changed handler above does not run for it.
    connect(tbtnRepeat, &QToolButton::toggled, actExecCtrlCancelRepeat, [this](bool pressed) {
        const QSignalBlocker quiet(actExecCtrlCancelRepeat);
        actExecCtrlCancelRepeat->setChecked(pressed);
    });
    connect(actViewPlayCtrl, &QAction::triggered, this, &TfrmMain::actViewPlayCtrlExecute);
}

// wParam carries the sequencer state and lParam packs a and b: a stimulus number in list states,
// or a trial and a position within the trial in schedule states.
void TfrmMain::OnExecTableMessage(intptr_t wParam, intptr_t lParam) {
    const int state = static_cast<int>(wParam);
    const int a = ExecTableA(lParam);
    const int b = ExecTableB(lParam);
    // Only then does this window play stimuli and relock its controls at the end; otherwise the
    // grids just follow the run.
    const bool playing = frmExecute == nullptr; // a test-run window plays for itself
    // Reports the failure and then stops the run; a failed stop is reported again.
    const auto failPlay = [this] {
        ShowMessage("IDS_319", UiServices::Kind::Error);
        if (!execTable->Stop())
            ShowMessage("IDS_319", UiServices::Kind::Error);
    };
    // Moves the stimulus grid to the row being played, keeping the current column (column 1 when
    // there is none), and repaints it.
    const auto followStimulusRow = [this] {
        if (playStimulusRow != -1 && asgdStimulus->Row() != stimulusSelection.height())
            asgdStimulus->SetCurrentCell(asgdStimulus->Col() < 0 ? 1 : asgdStimulus->Col(), playStimulusRow);
        asgdStimulus->RepaintAll();
    };
    const auto repaintBoth = [this] {
        asgdStimulus->RepaintAll();
        asgdSchedule->RepaintAll();
    };
    const int fixedCols = asgdSchedule->FixedCols();
    const int fixedRows = asgdSchedule->FixedRows();

    switch (state) {
    case ExecListBegin:
        asgdStimulus->SetShowFocus(false);
        // The selection is kept so that ExecListEnded can restore it.
        stimulusSelection = asgdStimulus->Selection();
        playStimulusRow = stimulusSelection.top();
        followStimulusRow();
        break;
    case ExecListStimulus:
        if (playing && !PlayStimulus(a))
            failPlay();
        // With one fixed row, stimulus a = 4 gives row 4.
        playStimulusRow = a - asgdStimulus->FixedRows() + 1;
        followStimulusRow();
        break;
    case ExecListEnded:
        asgdStimulus->SetShowFocus(true);
        asgdStimulus->SetSelection(stimulusSelection);
        break;
    case ExecScheduleBegin:
        asgdStimulus->SetShowFocus(false);
        stimulusSelection = asgdStimulus->Selection();
        asgdSchedule->SetShowFocus(false);
        scheduleSelection = asgdSchedule->Selection();
        // Each position in a trial takes two schedule columns; with one fixed column and one fixed
        // row, a = 1 and b = 0 give column 2 and row 2.
        playColumn = fixedCols + 2 * b + 1;
        playRow = a - fixedRows + 2;
        // -1 means no stimulus row is highlighted.
        playStimulusRow = -1;
        asgdSchedule->SetCurrentCell(playColumn, playRow);
        repaintBoth();
        break;
    case ExecTrialStimulus: {
        // The stimulus starts before the grids follow, which costs the listener no time.
        if (playing) {
            const CSchedule* schedule = execTable->scheduleRequest();
            int number = 0;
            // A trial or position out of range leaves number at 0, which PlayStimulus refuses, so
            // failPlay runs.
            if (schedule && a >= 1 && a <= schedule->GetTrialCount()) {
                const CTrial& trial = schedule->trials[size_t(a - 1)];
                if (b >= 1 && size_t(b) <= trial.stimuli.size())
                    number = trial.stimuli[size_t(b - 1)];
            }
            if (!PlayStimulus(number))
                failPlay();
        }
        // With one fixed column and one fixed row, trial a = 3 and position b = 2 give column 5
        // and row 3.
        playColumn = fixedCols + 2 * b;
        playRow = a - fixedRows + 1;
        bool isNumber = false;
        // The stimulus row is read from the cell's text; a cell holding "12" selects stimulus row
        // 12, and text that is not a number gives -1.
        playStimulusRow = asgdSchedule->Cell(playColumn, playRow).trimmed().toInt(&isNumber);
        if (!isNumber)
            playStimulusRow = -1;
        asgdSchedule->SetCurrentCell(playColumn, playRow);
        if (playStimulusRow != -1)
            asgdStimulus->SetCurrentCell(asgdStimulus->Col() < 0 ? 1 : asgdStimulus->Col(), playStimulusRow);
        repaintBoth();
        break;
    }
    case ExecTimedWait:
    case ExecTrialBegin:
        // A trial's beginning uses b = 0, column fixedCols + 1; a timed wait uses the column after
        // its stimulus, column 6 for b = 2 with one fixed column.
        playColumn = fixedCols + 2 * (state == ExecTrialBegin ? 0 : b) + 1;
        playRow = a - fixedRows + 1;
        playStimulusRow = -1;
        asgdSchedule->SetCurrentCell(playColumn, playRow);
        if (state == ExecTimedWait)
            repaintBoth();
        else
            asgdSchedule->RepaintAll();
        break;
    case ExecTrialEnd:
        playColumn = playRow = playStimulusRow = -1;
        repaintBoth();
        // The repeat request lasts one trial: the button is released and the sequencer is told the
        // unchecked state.
        tbtnRepeat->setChecked(false);
        execTable->setCancelRepeat(tbtnRepeat->isChecked());
        break;
    case ExecScheduleEnded:
        repaintBoth();
        asgdStimulus->SetShowFocus(true);
        asgdStimulus->SetSelection(stimulusSelection);
        asgdSchedule->SetShowFocus(true);
        asgdSchedule->SetSelection(scheduleSelection);
        playColumn = playRow = playStimulusRow = -1;
        break;
    default:
        break;
    }
    // A test-run window handles its own locking, so LockUI runs only when this window plays.
    if (frmExecute == nullptr)
        LockUI();
}

void TfrmMain::HoldBusyCommands(bool busy) {
    // Busy holds the idle commands while a run is on and frees them when it ends, without changing
    // their own enabled state.
    idleCommands.Hold(CommandHold::Busy, busy);
    // The editors' commands follow the run state too.
    UpdateEditorActions();
}

void TfrmMain::LockUI() {
    const LockGroup group = GroupOf(execTable->state());
    // An unlisted state returns before anything is touched.
    if (group == LockGroup::Unchanged)
        return;
    const bool idle = group == LockGroup::Idle;

    // The commands keep their own state; the audition only holds them.
    HoldBusyCommands(!idle);
    actFileSavePrj->setEnabled(projectModified);
    actExecResult->setEnabled(project.GetResponseCount() + project.GetQuestionnaireResultsCount() > 0);
    actExecQst->setEnabled(project.GetQuestionnaire()->GetTermCount() > 0);

    // Play is enabled only while halted, Suspend only while beginning or playing, Stop in any
    // running state, and Cancel Repeat only while a schedule is being run.
    actExecCtrlPlay->setEnabled(group == LockGroup::Halted);
    actExecCtrlSuspend->setEnabled(group == LockGroup::Begin || group == LockGroup::Playing);
    actExecCtrlStop->setEnabled(!idle);
    actExecCtrlCancelRepeat->setEnabled(!idle && execTable->scheduleRequest() != nullptr);

    Enable({static_cast<QWidget*>(sbtnStimulus), static_cast<QWidget*>(sbtnStmClose),
            static_cast<QWidget*>(sbtnSchedule), static_cast<QWidget*>(sbtnSdlClose),
            static_cast<QWidget*>(edtStmNumber), static_cast<QWidget*>(updStmNumber),
            static_cast<QWidget*>(edtTrlNumber), static_cast<QWidget*>(updTrlNumber),
            static_cast<QWidget*>(edtPrsNumber), static_cast<QWidget*>(updPrsNumber)},
           idle);
    // While a run is beginning, the parameter controls keep whatever state they had.
    if (group != LockGroup::Begin) {
        Enable({static_cast<QWidget*>(sbtnParameter), static_cast<QWidget*>(sbtnPrmClose),
                static_cast<QWidget*>(memExplain), static_cast<QWidget*>(updTrnBtnNum),
                static_cast<QWidget*>(edtTrnBtnNum), static_cast<QWidget*>(updSdmScale),
                static_cast<QWidget*>(edtSdmScale), static_cast<QWidget*>(updSdmExpressNum),
                static_cast<QWidget*>(edtSdmExpressNum), static_cast<QWidget*>(updCatCategoryNum),
                static_cast<QWidget*>(edtCatCategoryNum), static_cast<QWidget*>(sbxOption)},
               idle);
    }
    // A halted run leaves the questionnaire spin box as it was; idle enables it and playing
    // disables it.
    if (updQstNum && (idle || group == LockGroup::Playing))
        updQstNum->setEnabled(idle);

    if (frmCard)
        frmCard->SetOwnerBusy(!idle);

    // What follows runs only once the run is idle again.
    if (!idle)
        return;
    // A schedule audition runs without feedback wait or repetition check; the next run
    // gets the options dialog's values back.
    if (execTable->feedbackSeconds() < 0.1 && frmOption) {
        execTable->setFeedbackSeconds(frmOption->trbFeedback->value() * 0.1);
        execTable->setCheckRepetition(frmOption->chkCheck->isChecked());
    }
    AuthenticateUser();
}

// Numbers are 1-based; any number outside 1 to the stimulus count returns false without playing.
// The path joins the work folder and the file name as they stand.
bool TfrmMain::PlayStimulus(int number) {
    CStimuli* stimuli = project.GetStimuli();
    if (number < 1 || number > stimuli->GetCount())
        return false;
    const QString path = project.GetWorkFolder() + (*stimuli)[number - 1].fileName;

    ShareOutputSelection();
    // The library may still wind down the play before: about a second.
    playback.busyWaitTries = 101;
    // The file probe is set again before every play.
    playback.waveCheck = [this](const QString& file, int* channels, int* bits, int* rate, uint32_t* frames) {
        return ProbeWaveFile(file, channels, bits, rate, frames);
    };
    return playback.Play(path, handle());
}

// Probes the file's format only, passing null for every detail; an unreadable file shows a warning
// naming it.
bool TfrmMain::CheckPlayable(int number) {
    const CStimuli* stimuli = project.GetStimuli();
    if (number < 1 || number > stimuli->GetCount())
        return false;
    const QString& name = (*stimuli)[number - 1].fileName;
    if (ProbeWaveFile(project.GetWorkFolder() + name, nullptr, nullptr, nullptr, nullptr))
        return true;
    ShowUnplayable(name);
    return false;
}

void TfrmMain::ShowUnplayable(const QString& fileName) {
    // The warning is text IDS_41, the file name in double quotes, then text IDS_42.
    UiServices::Get().MessageText(
        this, Ids("IDS_41") + QLatin1Char('"') + fileName + QLatin1Char('"') + Ids("IDS_42"),
        QStringLiteral("Tamvik"), UiServices::Kind::Warning, UiServices::Buttons::Ok);
}

// A finished sound lets the sequencer move on; a refused one stops the run and relocks the
// controls.
void TfrmMain::OnSoundMessage(intptr_t wParam, intptr_t) {
    switch (wParam) {
    case SoundFinished:
        execTable->Proceed();
        break;
    case SoundRefused: // device or format refused
        if (!execTable->Stop())
            ShowMessage("IDS_319", UiServices::Kind::Error);
        LockUI();
        break;
    default:
        break;
    }
}

void TfrmMain::OnAsioStatus(intptr_t wParam, intptr_t lParam) {
    switch (VANTREL_MESSAGE_KIND(wParam)) {
    // A status of kind 0 stops the run and relocks the controls.
    case 0:
        if (!execTable->Stop())
            ShowMessage("IDS_319", UiServices::Kind::Error);
        LockUI();
        break;
    case VANTREL_OUTPUT_STOPPED:
        // Only the end of the play started here lets the run go on; the stop of a play
        // that Abort or Stop already ended does not.
        if (playback.OnOutputEvent(wParam, lParam) && !suspending)
            execTable->Proceed();
        break;
    default:
        break;
    }
}

// The playback object takes each finished buffer; false means the samples were not accepted.
void TfrmMain::OnAsioBufferDone(intptr_t wParam, intptr_t lParam) {
    if (playback.OnBufferDone(wParam, lParam))
        return;
    // The library refused the samples: the stimulus was not presented.
    ShowMessage("IDS_319", UiServices::Kind::Error);
    if (!execTable->Stop())
        ShowMessage("IDS_319", UiServices::Kind::Error);
}

// Resumes a halted run; a failure is reported.
void TfrmMain::actExecCtrlPlayExecute() {
    if (!ContinueHeldRun(*execTable))
        ShowMessage("IDS_319", UiServices::Kind::Error);
}

namespace {
enum class HaltKind { Pause, Stop };
}

// suspending stays set for the whole halt, so an output-stopped status handled meanwhile does not
// let the run proceed. Idle and ended states clear it at once and change nothing.
static void HaltAudition(TfrmMain& w, HaltKind kind) {
    w.suspending = true;
    const int state = w.execTable->state();
    if (state == ExecIdle || state == ExecListEnded || state == ExecScheduleEnded) {
        w.suspending = false;
        return;
    }
    // Output is stopped only in a stimulus state, before the sequencer is paused or stopped.
    if ((state == ExecListStimulus || state == ExecTrialStimulus) && !w.playback.Stop())
        w.ShowMessage("IDS_319", UiServices::Kind::Error);
    const bool done = kind == HaltKind::Pause ? w.execTable->Pause() : w.execTable->Stop();
    if (!done)
        w.ShowMessage("IDS_319", UiServices::Kind::Error);
    w.suspending = false;
}

void TfrmMain::actExecCtrlSuspendExecute() {
    HaltAudition(*this, HaltKind::Pause);
}

void TfrmMain::actExecCtrlStopExecute() {
    HaltAudition(*this, HaltKind::Stop);
}

// The menu command flips the button itself and tells the sequencer the new state; the toggled
// handler copies it to the action.
void TfrmMain::actExecCtrlCancelRepeatExecute() {
    tbtnRepeat->setChecked(!tbtnRepeat->isChecked());
    execTable->setCancelRepeat(tbtnRepeat->isChecked());
}

// A click has already toggled the button, so only its state is passed on.
void TfrmMain::tbtnRepeatClick() {
    execTable->setCancelRepeat(tbtnRepeat->isChecked());
}

void TfrmMain::actViewPlayCtrlExecute() {
    // Shows the bar when it is hidden and hides it otherwise.
    tlbPlayCtrl->setVisible(tlbPlayCtrl->isHidden());
    actViewPlayCtrlUpdate();
}

void TfrmMain::actViewPlayCtrlUpdate() {
    // The check mark follows the bar's visibility while the action's signals are blocked, so
    // setting it emits no toggled or changed signal.
    const QSignalBlocker quiet(actViewPlayCtrl);
    actViewPlayCtrl->setChecked(!tlbPlayCtrl->isHidden());
}
