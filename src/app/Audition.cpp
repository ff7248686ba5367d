// Audition in the main window: the sequencer's states, playback of the stimulus it names,
// the lock of the commands and the play controls.
#include "Audition.h"

#include "ActionLink.h"
#include "Cexectable.h"
#include "Cproject.h"
#include "Csound.h"
#include "FormParts.h"
#include "MainWindowTexts.h"
#include "PlayControlActions.h"
#include "RunWindowMessages.h"
#include "ScheduleEditor.h"
#include "StimulusList.h"
#include "StringGrid.h"
#include "TestRunLauncher.h"
#include "UiServices.h"
#include "UnplayableStimulus.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <utility>

// The check requests get a lambda that reads the project when it is called, not now, so each
// request names whichever project is open at that moment; the second field is always 0 here.
Audition::Audition(OwnerContext& shared)
    : context(shared), execTable(std::make_unique<CExecTable>()), checks([this] {
          return WaveHeaderBatch::Subject{context.Project().Identity(), 0};
      }) {
    QWidget* window = context.Window();
    commands = std::make_unique<PlayControlActions>(window, true);
    actViewPlayCtrl = new QAction(window);
    actViewPlayCtrl->setObjectName(QStringLiteral("actViewPlayCtrl"));
    actViewPlayCtrl->setCheckable(true);
    // Starts checked to match controlsShown, whose default is true.
    actViewPlayCtrl->setChecked(true);
    window->addAction(actViewPlayCtrl);
    // Nothing to play before a project is open.
    commands->DisableAll();
}

Audition::~Audition() {
    // The sequencer's thread ends before the window's message receiver goes.
    execTable.reset();
}

// Must run before any sequencer message or TestRunOpen call: OnExecTableMessage and TestRunOpen
// dereference these pointers without a check.
void Audition::Attach(StimulusList& stimuli, ScheduleEditor& schedule, const TestRunLauncher& testRun) {
    stimulusList = &stimuli;
    scheduleEditor = &schedule;
    launcher = &testRun;
}

void Audition::CreateControls(QWidget* schedulePanel) {
    tlbPlayCtrl = new QWidget(schedulePanel);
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
    if (auto* layout = qobject_cast<QBoxLayout*>(schedulePanel->layout()))
        layout->insertWidget(1, tlbPlayCtrl);

    QAction* const cancelRepeat = commands->cancelRepeat;
    LinkToAction(sbtnPlay, commands->play);
    LinkToAction(sbtnSuspend, commands->suspend);
    LinkToAction(sbtnStop, commands->stop);
    // After the buttons are linked to their commands, each button takes its command's caption; the
    // repeat button is left out because Relabel gives its command a caption from the hint.
    for (auto [button, action] :
         {std::pair{sbtnPlay, commands->play}, std::pair{sbtnSuspend, commands->suspend},
          std::pair{sbtnStop, commands->stop}})
        button->setText(action->text());
    connect(commands->play, &QAction::triggered, this, &Audition::actExecCtrlPlayExecute);
    connect(commands->suspend, &QAction::triggered, this, &Audition::actExecCtrlSuspendExecute);
    connect(commands->stop, &QAction::triggered, this, &Audition::actExecCtrlStopExecute);
    connect(cancelRepeat, &QAction::triggered, this, &Audition::actExecCtrlCancelRepeatExecute);
    // The repeat button shows the command's state but runs its own click handler.
    FollowAction(tbtnRepeat, cancelRepeat);
    connect(tbtnRepeat, &QToolButton::clicked, this, &Audition::tbtnRepeatClick);
    connect(actViewPlayCtrl, &QAction::triggered, this, &Audition::actViewPlayCtrlExecute);
}

// May run before CreateControls, so the repeat button is checked for null; the command always
// exists because the constructor made it.
void Audition::Relabel() {
    // The repeat command has a hint only: its button shows the hint as its caption.
    commands->cancelRepeat->setText(commands->cancelRepeat->toolTip());
    if (tbtnRepeat)
        tbtnRepeat->setToolTip(commands->cancelRepeat->toolTip());
}

void Audition::ShowError() {
    MainWindowTexts::ShowMessage(context.Window(), "IDS_319", UiServices::Kind::Error);
}

bool Audition::StopSequencer() {
    // Stop is asked first; the state is read only when Stop reports failure, so a run that ended
    // on its own still counts as stopped.
    return execTable->Stop() || NothingRuns(execTable->state());
}

void Audition::OnExecTableMessage(intptr_t wParam, intptr_t lParam) {
    // wParam carries the sequencer state; lParam packs two numbers, a and b, which the cases below
    // turn into grid rows and columns.
    const int state = static_cast<int>(wParam);
    const int a = ExecTableA(lParam);
    const int b = ExecTableB(lParam);
    // While a test-run window is open, the grids still follow the run, but stimuli are not played
    // here and the commands are not relocked here.
    const bool playing = !TestRunOpen(); // a test-run window plays for itself
    StringGrid* stimulusGrid = stimulusList->Grid();
    StringGrid* scheduleGrid = scheduleEditor->Grid();
    const auto followStimulusRow = [this, stimulusGrid] {
        // Moves the current cell only when a stimulus row is marked; when no column is current
        // (Col() < 0), column 1 is used.
        if (run.playStimulusRow != -1 && stimulusGrid->Row() != stimulusSelection.height())
            stimulusGrid->SetCurrentCell(stimulusGrid->Col() < 0 ? 1 : stimulusGrid->Col(),
                                         run.playStimulusRow);
        stimulusGrid->RepaintAll();
    };
    const auto repaintBoth = [stimulusGrid, scheduleGrid] {
        stimulusGrid->RepaintAll();
        scheduleGrid->RepaintAll();
    };
    const int fixedCols = scheduleGrid->FixedCols();
    const int fixedRows = scheduleGrid->FixedRows();

    switch (state) {
    case ExecListBegin:
        stimulusGrid->SetShowFocus(false);
        // The selection is saved here and given back at ExecListEnded; marking starts at its top
        // row.
        stimulusSelection = stimulusGrid->Selection();
        run.playStimulusRow = stimulusSelection.top();
        followStimulusRow();
        break;
    case ExecListStimulus:
        // A stimulus the run has left (a Stop or Pause came first) is not played.
        if (playing && execTable->IsAwaited(lParam) && !PlayStimulus(a))
            FailPlay(a);
        // The sequencer's index becomes a grid row: with one fixed row, a = 4 gives row 4 (4 - 1 +
        // 1).
        run.playStimulusRow = a - stimulusGrid->FixedRows() + 1;
        followStimulusRow();
        break;
    case ExecListEnded:
        stimulusGrid->SetShowFocus(true);
        stimulusGrid->SetSelection(stimulusSelection);
        break;
    case ExecScheduleBegin:
        stimulusGrid->SetShowFocus(false);
        stimulusSelection = stimulusGrid->Selection();
        scheduleGrid->SetShowFocus(false);
        scheduleSelection = scheduleGrid->Selection();
        // Each schedule step b takes two grid columns. With 1 fixed column and b = 2, the stimulus
        // cell is column 5 (1 + 4) and the cell after it is column 6. The row is offset by 2 here
        // but by 1 in the trial cases.
        run.playColumn = fixedCols + 2 * b + 1;
        run.playRow = a - fixedRows + 2;
        run.playStimulusRow = -1;
        scheduleGrid->SetCurrentCell(run.playColumn, run.playRow);
        repaintBoth();
        break;
    case ExecTrialStimulus: {
        // The stimulus starts before the grids follow, which costs the listener no time.
        if (playing && execTable->IsAwaited(lParam)) {
            // The stimulus number comes from the played schedule's cell at trial a, step b, not
            // from the grid.
            const int number = TrialStimulus(execTable->scheduleRequest(), a, b);
            if (!PlayStimulus(number))
                FailPlay(number);
        }
        run.playColumn = fixedCols + 2 * b;
        run.playRow = a - fixedRows + 1;
        // The stimulus grid follows only when the schedule cell shows a stimulus row; -1 leaves it
        // where it is.
        run.playStimulusRow = scheduleEditor->StimulusShownAt(run.playColumn, run.playRow);
        scheduleGrid->SetCurrentCell(run.playColumn, run.playRow);
        if (run.playStimulusRow != -1)
            stimulusGrid->SetCurrentCell(stimulusGrid->Col() < 0 ? 1 : stimulusGrid->Col(),
                                         run.playStimulusRow);
        repaintBoth();
        break;
    }
    case ExecTimedWait:
    case ExecTrialBegin:
        // A trial's start always marks column fixedCols + 1, whatever b is. A timed wait marks the
        // column after step b's stimulus, for example 6 for fixedCols = 1 and b = 2.
        run.playColumn = fixedCols + 2 * (state == ExecTrialBegin ? 0 : b) + 1;
        run.playRow = a - fixedRows + 1;
        run.playStimulusRow = -1;
        scheduleGrid->SetCurrentCell(run.playColumn, run.playRow);
        if (state == ExecTimedWait)
            repaintBoth();
        else
            scheduleGrid->RepaintAll();
        break;
    case ExecTrialEnd:
        run.playColumn = run.playRow = run.playStimulusRow = -1;
        repaintBoth();
        // The cancel flag lasts one trial: it is cleared at each trial's end, and the repeat
        // command is unchecked to match.
        execTable->setCancelRepeat(false);
        ShowRepeat();
        break;
    case ExecScheduleEnded:
        repaintBoth();
        // Focus and both selections saved at ExecScheduleBegin come back, and the play marks are
        // cleared.
        stimulusGrid->SetShowFocus(true);
        stimulusGrid->SetSelection(stimulusSelection);
        scheduleGrid->SetShowFocus(true);
        scheduleGrid->SetSelection(scheduleSelection);
        run.playColumn = run.playRow = run.playStimulusRow = -1;
        break;
    default:
        break;
    }
    // States that map to RunPhase::Unchanged leave shownPhase as it was, so a queued message waits
    // for a real Idle or Halted phase.
    if (playing)
        LockUI();
    if (const RunPhase phase = PhaseOf(state); phase != RunPhase::Unchanged)
        shownPhase = phase;
    if (shownPhase == RunPhase::Idle || shownPhase == RunPhase::Halted)
        for (const auto& tell : std::exchange(toldWhenHalted, {}))
            tell();
}

void Audition::TellWhenHalted(std::function<void()> tell) {
    // The queue is bypassed only when the sequencer's state and the last handled message both show
    // no play, since the state can reach idle before its message arrives.
    if (NothingRuns(execTable->state()) && (shownPhase == RunPhase::Idle || shownPhase == RunPhase::Halted))
        tell();
    else
        toldWhenHalted.push_back(std::move(tell));
}

QStringList Audition::ShownNames(const QStringList& paths) {
    CProject& project = context.Project();
    QStringList names;
    // One name per path, in the order given.
    for (const QString& path : paths)
        names << ShownStimulusName(ShownFileOf(&project, path));
    return names;
}

void Audition::FailOnReads() {
    // Name, cause and rates are copied now, before the stop, so the message queued below tells
    // this play's failure even if the playback changes later.
    const QString name = ShownNames({playback.SilentFile()}).value(0);
    const StimulusPlayback::ReadFailure cause = playback.SilentCause();
    const ReadRates rates = playback.SilentRates();
    if (!StopSequencer())
        ShowError();
    LockUI();
    TellWhenHalted([this, name, cause, rates] {
        ShowReadFailure(context.Window(), playback.output, name, cause, rates);
    });
}

void Audition::LockUI() {
    // States that map to Unchanged leave the commands as they are and emit nothing. Cancel-repeat
    // is enabled only while a schedule runs.
    const RunPhase phase = PhaseOf(execTable->state());
    if (phase == RunPhase::Unchanged)
        return;
    const PlayControlEnabling on = EnablingOf(phase);
    commands->SetEnabled(on.play, on.suspend, on.stop,
                         phase != RunPhase::Idle && execTable->scheduleRequest() != nullptr);
    emit PhaseChanged(phase);
}

void Audition::DisablePlayControls() {
    commands->DisableAll();
}

bool Audition::PlayList(CStimuli* stimuli, const QString& range) {
    // Sequencer messages are aimed at this window before each start.
    execTable->setNotifyWindow(context.handle());
    return execTable->StartStimuli(stimuli, range);
}

bool Audition::PlaySchedule(CSchedule* schedule, const QString& range) {
    // The test-run window runs on this same sequencer with the settings' options, so an audition
    // turns these off before each start.
    execTable->setCheckRepetition(false);
    execTable->setWaitResponses(false);
    execTable->setFeedbackSeconds(0.0);
    execTable->setNotifyWindow(context.handle());
    return execTable->StartSchedule(schedule, range);
}

bool Audition::IsBusy() const {
    // A header check counts as busy even before the sequencer leaves ExecIdle.
    return execTable->state() != ExecIdle || checking;
}

WaveHeaderBatch::Requests& Audition::BeginCheck() {
    // Other commands hold through PhaseChanged(Begin) while the caller fills the returned
    // requests.
    checking = true;
    commands->DisableAll();
    emit PhaseChanged(RunPhase::Begin);
    return checks;
}

void Audition::EndCheck(const std::function<bool()>& start) {
    checking = false;
    // A run that starts takes the commands from here; else they come back now, with no run
    // to have ended.
    if (!start || !start()) {
        // checkEnding is true only during this LockUI call, so PhaseChanged receivers can tell
        // that this idle phase ends a check rather than a run.
        checkEnding = true;
        LockUI();
        checkEnding = false;
    }
}

void Audition::DropCheck() {
    // Does nothing when no check is under way, so it can be called more than once.
    if (!checking)
        return;
    checks.Drop();
    EndCheck(nullptr);
}

bool Audition::TestRunOpen() const {
    return launcher->ExecuteWindow() != nullptr;
}

int Audition::SequencerState() const {
    return execTable->state();
}

const CSchedule* Audition::PlayedSchedule() const {
    return execTable->scheduleRequest();
}

void Audition::SetOutput(const OutputSelection& output, CSound* sound, CWaveRead* waveRead) {
    playback.output = output;
    playback.sound = sound;
    playback.waveRead = waveRead;
}

bool Audition::WarmUp(int rate) {
    return playback.WarmUp(rate);
}

bool Audition::IsWarm() const {
    return playback.IsWarm();
}

void Audition::ForgetWarmUp() {
    playback.ForgetWarmUp();
}

QString Audition::StimulusPath(int number) {
    CProject& project = context.Project();
    const CStimuli* stimuli = project.GetStimuli();
    // Numbers are 1-based. With 5 stimuli, 0 and 6 give an empty path, and 1 gives entry 0's file
    // name appended to the work folder.
    if (number < 1 || number > stimuli->GetCount())
        return {};
    return project.GetWorkFolder() + (*stimuli)[number - 1].fileName;
}

bool Audition::PlayStimulus(int number) {
    const QString path = StimulusPath(number);
    // An unknown number fails before the playback is touched.
    if (path.isEmpty())
        return false;
    // Each play started by the sequencer uses the run's busy-wait tries. startingNumber is kept so
    // that a failure reported later by OnPlayReady names this stimulus.
    playback.busyWaitTries = StimulusPlayback::kRunBusyWaitTries;
    startingNumber = number;
    return playback.Play(path, context.handle());
}

void Audition::OnPlayReady(intptr_t wParam, intptr_t) {
    // The start completes asynchronously; a failure there stops the run like a failed start in
    // PlayStimulus.
    if (playback.OnPlayReady(wParam) == StimulusPlayback::PlayStart::Failed)
        FailPlay(startingNumber);
}

void Audition::FailPlay(int number) {
    if (!StopSequencer())
        ShowError();
    // What the start found is told once the window is idle: a later play's start forgets it.
    const QString path = StimulusPath(number);
    CheckedFile file{ShownNames({path}).value(0), playback.StartFit(), playback.StartFacts()};
    const QString silent = playback.SilentFile();
    // An empty silentName picks the start's own fault or the internal error in ShowPlayFailure.
    const QString silentName = silent.isEmpty() ? QString() : ShownNames({silent}).value(0);
    const StimulusPlayback::ReadFailure cause = playback.SilentCause();
    const ReadRates rates = playback.SilentRates();
    TellWhenHalted([this, path, file, silentName, cause, rates] {
        ShowPlayFailure(path, file, silentName, cause, rates);
    });
}

void Audition::ShowPlayFailure(const QString& path, const CheckedFile& file, const QString& silentName,
                               StimulusPlayback::ReadFailure cause, ReadRates rates) {
    // A file whose reads did not return, or one damaged since the audition began, is
    // named with its cause; any other failure is the player's.
    if (!silentName.isEmpty())
        ShowReadFailure(context.Window(), playback.output, silentName, cause, rates);
    else if (path.isEmpty() || UnplayableText(playback.output, file).isEmpty())
        ShowError();
    else
        ShowUnplayable(context.Window(), playback.output, std::vector<CheckedFile>{file});
}

void Audition::OnSoundMessage(intptr_t wParam, intptr_t lParam) {
    // A true result means the playback found a read or device failure. It is reported here unless
    // Halt is already stopping the run and reporting for itself.
    if (playback.OnSoundStatus(wParam, lParam)) {
        // Its reads did not keep the device fed (stuck or too slow), or the device did not
        // open or went away: the stimulus was not heard.
        if (!run.suspending)
            FailOnReads();
        return;
    }
    switch (wParam) {
    case SoundFinished:
        // The end of a stimulus lets the sequencer advance to its next step.
        execTable->Proceed();
        break;
    case SoundRefused: // device or format refused
        if (!StopSequencer())
            ShowError();
        LockUI();
        break;
    default:
        break;
    }
}

void Audition::OnAsioStatus(intptr_t wParam, intptr_t lParam) {
    // Only the end of the play started here lets the run go on; the stop of a play that
    // Abort or Stop already ended does not.
    if (!playback.OnOutputEvent(wParam, lParam) || run.suspending)
        return;
    if (playback.SilentFile().isEmpty()) {
        execTable->Proceed();
        return;
    }
    // Ran dry before its last frame: the stimulus was not heard whole.
    FailOnReads();
}

void Audition::OnAsioBufferDone(intptr_t wParam, intptr_t lParam) {
    if (playback.OnBufferDone(wParam, lParam))
        return;
    // The library refused the samples: the stimulus was not presented.
    ShowError();
    if (!StopSequencer())
        ShowError();
}

void Audition::actExecCtrlPlayExecute() {
    if (!ContinueHeldRun(*execTable))
        ShowError();
}

void Audition::Halt(HaltKind kind) {
    // run.suspending stays true for the whole halt, including the early return, so sound and
    // output messages handled meanwhile neither advance the run nor report reads.
    run.suspending = true;
    const int state = execTable->state();
    if (NothingRuns(state)) {
        run.suspending = false;
        return;
    }
    // played is set only when the sequencer was playing a stimulus and the playback refused to
    // stop.
    const bool played = (state == ExecListStimulus || state == ExecTrialStimulus) && !playback.Stop();
    const bool done = kind == HaltKind::Pause ? execTable->Pause() : StopSequencer();
    // An error is shown only when the halt failed and the run still goes on.
    if (!done && !NothingRuns(execTable->state()))
        ShowError();
    LockUI();
    if (played) {
        // A file whose reads stopped is named, once the window has left the playing state;
        // the run is halted all the same.
        if (playback.SilentFile().isEmpty()) {
            ShowError();
        } else {
            const QString name = ShownNames({playback.SilentFile()}).value(0);
            const StimulusPlayback::ReadFailure cause = playback.SilentCause();
            const ReadRates rates = playback.SilentRates();
            TellWhenHalted([this, name, cause, rates] {
                ShowReadFailure(context.Window(), playback.output, name, cause, rates);
            });
        }
    }
    run.suspending = false;
}

void Audition::actExecCtrlSuspendExecute() {
    Halt(HaltKind::Pause);
}

void Audition::actExecCtrlStopExecute() {
    Halt(HaltKind::Stop);
}

void Audition::actExecCtrlCancelRepeatExecute() {
    // Toggles the sequencer's flag and shows it on the command; ExecTrialEnd clears the flag
    // again.
    execTable->setCancelRepeat(!execTable->cancelRepeat());
    ShowRepeat();
}

void Audition::tbtnRepeatClick() {
    // The button's click runs the same toggle as the command.
    actExecCtrlCancelRepeatExecute();
}

void Audition::ShowRepeat() {
    commands->cancelRepeat->setChecked(execTable->cancelRepeat());
}

void Audition::actViewPlayCtrlExecute() {
    // The action's own checked state is not read: controlsShown is the value that counts, and the
    // action is synced from it.
    controlsShown = !controlsShown;
    tlbPlayCtrl->setVisible(controlsShown);
    actViewPlayCtrlUpdate();
}

void Audition::actViewPlayCtrlUpdate() {
    // The sync sets the checked state with the action's signals blocked, so its listeners do not
    // react to it.
    const QSignalBlocker quiet(actViewPlayCtrl);
    actViewPlayCtrl->setChecked(controlsShown);
}
