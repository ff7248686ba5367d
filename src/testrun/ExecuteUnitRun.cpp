// The test-run window's passes: the choice of trials (Execute), the run controls and
// what the window does on the sequencer's and the players' messages.
#include "ExecuteUnit.h"
#include "RunWindowMessages.h"

#include "AnswerGridMath.h"
#include "Cexectable.h"
#include "Cproject.h"
#include "Csch.h"
#include "Csound.h"
#include "Cwaveread.h"
#include "ExecDlgUnit.h"
#include "Messages.h"
#include "NumberFormat.h"
#include "OptionIni.h"
#include "PanelStatusBar.h"
#include "ReplyRecord.h"
#include "ServiceClient.h"
#include "ServiceForm.h"
#include "StringGrid.h"
#include "TrialRange.h"
#include "UnplayableStimulus.h"
#include "vantrel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <utility>

void TfrmExecute::btnExecuteClick() {
    userSearchTimer->stop();
    // Nothing asks for answers until the pass does: an outage so far is not known to last.
    EndServiceOutage();
    if (!answers.ShowsAnswers())
        return;
    CSchedule* schedule = ChosenSchedule();
    if (!schedule) {
        ShowMessage("IDS_27");
        return;
    }
    SetState(ExecWindowIdle);
    // Shown with the dialog only when there are results to lose.
    clearOffered = facts.resultsUnsaved;
    // Offered with commas in every locale: the range box takes no other separator.
    const QStringList offered = answers.SelectedRows();
    execDlg->SetOffer({CompressTrialRange(offered.join(QLatin1Char(','))), clearOffered});
    if (execDlg->exec() != QDialog::Accepted)
        return;
    const TrialChoice choice = execDlg->Choice();

    const int count = schedule->GetTrialCount();
    answers.ClearRowSelection();
    QString expanded;
    if (choice.kind == TrialChoice::All) {
        expanded = ExpandTrialRange(QStringLiteral("1-"), count);
    } else if (choice.kind == TrialChoice::Random) {
        const QString text = choice.randomCount.trimmed();
        int n = count;
        if (!text.isEmpty() && !tamvik::ParseInt(text, n)) {
            // Too many digits for a count: the form is wrong, nothing is shuffled.
            ShowMessage("IDS_28");
            return;
        }
        if (n >= 1 && n <= count) {
            if (n == count && ShowMessage("IDS_58", UiServices::Kind::Confirmation,
                                          UiServices::Buttons::YesNo) != UiServices::Answer::Yes)
                return;
            // The keep-results question comes before any row is cleared; a save it starts
            // and the new registration are waited for before the pass goes on.
            cboScheduleClick();
            exchange.AfterWaits([this, text, count] {
                if (scheduleChangeCancelled)
                    return;
                if (randomizeTrials)
                    randomizeTrials();
                const QString chosen = ExpandTrialRange(QStringLiteral("1-") + text, count);
                cboScheduleChange();
                exchange.AfterWaits([this, chosen] {
                    if (!closing && !closeAccepted)
                        ContinueExecute(chosen);
                });
            });
            return;
        }
    } else {
        expanded = ExpandTrialRange(choice.range, count);
    }
    ContinueExecute(expanded);
}

void TfrmExecute::ContinueExecute(const QString& expanded) {
    answers.SetPassTrials(expanded.isEmpty() ? QStringList() : expanded.split(QLatin1Char(',')));
    if (answers.PassTrials().isEmpty()) {
        ShowMessage("IDS_28");
        return;
    }
    if (execDlg->Choice().clearAnswers)
        answers.ClearPassAnswers();
    for (TERMDATA& t : terminals)
        t.prepared = false;
    // Without a registered run there is nothing to announce, and the window stays as it is.
    if (ExecTestRunSeq.isEmpty())
        return;
    // Ready only once the service has accepted the pass.
    answers.SetShowSelection(false);
    ChangeFacts([](RunWindowFacts& f) { f.phase = PassPhase::Announcing; });
    exchange.PrepareTest(edtDelay->text(), answers.SelectedRows(), [this](const StepEnd& end) {
        // A Stop pressed meanwhile keeps the pass stopping.
        ChangeFacts([&end](RunWindowFacts& f) {
            if (f.phase == PassPhase::Announcing)
                f.phase = PassPhase::None;
            if (!end.failure)
                f.windowState = ExecWindowReady;
        });
        if (end.failure) {
            ShowFailure(end);
            // The pass was not announced: the window is idle again.
            SetState(ExecWindowIdle);
        }
    });
}

void TfrmExecute::actExecCtrlPlayExecute() {
    if (!execTable)
        return;
    // The operator goes on: an earlier refusal, or the end of the last pass, is no news.
    ChangeFacts([](RunWindowFacts& f) {
        f.runFailure = false;
        f.passEnd = PassEnd::None;
    });
    answers.SetShowSelection(false);
    if (facts.windowState == ExecWindowReady) {
        CSchedule* schedule = ChosenSchedule();
        ExecReportSettings reports;
        reports.userId = ExecUserId;
        reports.userPassword = ExecUserPassword;
        reports.serviceUrl = ExecServiceUrl;
        reports.testRunSeq = ExecTestRunSeq;
        // The sequencer reports through the second client. One that an earlier run still
        // holds (its end report under way) is left to it: a client has one user at a time.
        if (IdHTTP2.use_count() > 1)
            IdHTTP2 = std::make_shared<tamvik::ServiceClient>();
        ApplyProxySettings(*IdHTTP2); // a proxy without a usable port: none
        reports.webClient = IdHTTP2;
        execTable->setNotifyWindow(handle());
        // A new pass: only its own failures count at its end. What the service holds as it
        // begins (late answers of the last pass among it) tells the answers given in it from
        // the earlier ones, which the wait after it needs.
        passOutage = {};
        answers.BeginPassAnswers();
        FetchAnswers(FetchKind::Background);
        execTable->TakeReportTrouble();
        if (schedule &&
            execTable->StartSchedule(schedule, answers.PassTrials().join(QLatin1Char(',')), reports)) {
            // Nothing more of the pass is offered until the sequencer begins it.
            ChangeFacts([](RunWindowFacts& f) { f.phase = PassPhase::Starting; });
            SetState(ExecWindowRunning);
        } else {
            ShowRunFailure();
        }
        return;
    }
    if (!ContinueHeldRun(*execTable))
        ShowRunFailure();
}

void TfrmExecute::StopSound(bool* stopped) {
    const int state = execTable->state();
    if (state != ExecListStimulus && state != ExecTrialStimulus)
        return;
    const bool ok = playback.Stop();
    if (!ok) {
        // A file whose reads stopped is named once this handler is done: its drive failed,
        // not the program.
        if (const QString path = playback.SilentFile(); path.isEmpty()) {
            ShowRunFailure();
        } else {
            const QString name = ShownStimulusName(ShownFileOf(project, path));
            const StimulusPlayback::ReadFailure cause = playback.SilentCause();
            const ReadRates rates = playback.SilentRates();
            QTimer::singleShot(0, this, [this, name, cause, rates] {
                ShowReadFailure(this, playback.output, name, cause, rates);
            });
        }
    }
    if (stopped)
        *stopped = ok;
}

void TfrmExecute::actExecCtrlSuspendExecute() {
    if (!execTable)
        return;
    if (NothingRuns(execTable->state()))
        return;
    suspending = true;
    StopSound();
    if (!execTable->Pause())
        ShowRunFailure();
    suspending = false;
}

void TfrmExecute::actExecCtrlStopExecute() {
    if (ExecTestRunSeq.isEmpty() || !execTable)
        return;
    // A Stop that waits for the service already: a second press asks nothing more.
    if (facts.phase == PassPhase::Stopping)
        return;
    answers.SetShowSelection(false);
    // Play would start or resume the pass that Stop is ending, and a second Stop would ask
    // nothing more: both wait for the service's answer, which gives them back when the
    // service refuses and the run goes on.
    ChangeFacts([](RunWindowFacts& f) {
        f.phase = PassPhase::Stopping;
        f.runFailure = false;
    });
    exchange.EndTest(QStringLiteral("9"), [this](const StepEnd& end, bool refused) {
        ChangeFacts([](RunWindowFacts& f) {
            if (f.phase == PassPhase::Stopping)
                f.phase = PassPhase::None;
        });
        StopAfterEndTest(end, refused);
    });
}

void TfrmExecute::StopAfterEndTest(const StepEnd& end, bool refused) {
    if (end.failure) {
        ShowFailure(end);
        userSearchTimer->stop();
        // Refused by the service: the run goes on. Unreachable: the run stops here anyway,
        // since the operator cannot end it otherwise.
        if (refused)
            return;
    } else {
        userSearchTimer->start();
    }
    // Nothing plays yet: the pass is dropped and the window is idle again.
    if (facts.windowState == ExecPreparingExperiment || facts.windowState == ExecWindowReady) {
        SetState(ExecWindowIdle);
        return;
    }
    if (NothingRuns(execTable->state()))
        return;
    suspending = true;
    StopSound();
    if (execTable->Stop())
        ChangeFacts([](RunWindowFacts& f) { f.stopOrdered = true; });
    else
        ShowRunFailure();
    suspending = false;
}

void TfrmExecute::actExecCtrlCancelRepeatExecute() {
    // Offered only while a run goes on, which has its table.
    if (!execTable)
        return;
    execTable->setCancelRepeat(!execTable->cancelRepeat());
    ShowRepeat();
}

void TfrmExecute::actExecCtrlSoundStopExecute() {
    if (soundStopAsked || !execTable)
        return;
    if (NothingRuns(execTable->state()))
        return;
    suspending = true;
    // A stimulus still starting never plays: the run goes on at once, as no end will come.
    const bool starting = playback.IsStarting();
    bool stopped = false;
    StopSound(&stopped);
    if (stopped && starting && !execTable->Proceed())
        ShowRunFailure();
    else if (stopped && !starting)
        soundStopAsked = true;
    suspending = false;
}

void TfrmExecute::OnSoundMessage(intptr_t wParam, intptr_t lParam) {
    if (!execTable)
        return;
    if (playback.OnSoundStatus(wParam, lParam)) {
        // Its reads did not keep the device fed (stuck or too slow), or the device did not
        // open or went away: the stimulus was not heard.
        if (!suspending)
            FailPass(QString());
        return;
    }
    switch (wParam) {
    case SoundFinished:
        execTable->Proceed();
        break;
    case SoundStopped:
        if (soundStopAsked) {
            execTable->Proceed();
            soundStopAsked = false;
        }
        break;
    case SoundRefused: // device or format refused
        StopNotPresented();
        break;
    default:
        break;
    }
}

void TfrmExecute::OnAsioStatus(intptr_t wParam, intptr_t lParam) {
    if (VANTREL_MESSAGE_KIND(wParam) != VANTREL_OUTPUT_STOPPED || !execTable)
        return;
    // The stop of a play that Abort or Stop ended is stale by the time it arrives: only
    // the natural end, or the end the sound-stop command asked for, lets the run go on.
    const bool natural = playback.OnOutputEvent(wParam, lParam);
    const bool asked = soundStopAsked;
    soundStopAsked = false;
    const QString silent = natural ? playback.SilentFile() : QString();
    // A reader stuck in a read is not waited for again; one a start is at is the start's.
    if (waveRead && silent.isEmpty() && !playback.IsStarting())
        waveRead->Stop();
    if (!silent.isEmpty()) {
        // Ran dry before its last frame (its reads stopped or were too slow): the stimulus
        // was not heard whole.
        FailPass(QString());
        return;
    }
    if ((natural || asked) && !suspending)
        execTable->Proceed();
}

void TfrmExecute::OnAsioBufferDone(intptr_t wParam, intptr_t lParam) {
    if (playback.OnBufferDone(wParam, lParam))
        return;
    StopNotPresented();
}

void TfrmExecute::StopNotPresented() {
    ShowRunFailure();
    EndNotPresented();
}

void TfrmExecute::EndNotPresented() {
    // Nothing of the trial was heard whole: it is no trial presented.
    answers.TrialNotPresented(answers.CurrentTrial());
    // As a Stop: the trials the pass never reached were not played, whatever the grid holds.
    if (execTable && execTable->Stop())
        ChangeFacts([](RunWindowFacts& f) { f.stopOrdered = true; });
}

void TfrmExecute::FailPass(const QString& path) {
    // A stimulus named with its cause (its drive, its file) is no failure of the program: the
    // status line says only that the pass stops.
    EndNotPresented();
    const QString silent = playback.SilentFile();
    if (!silent.isEmpty()) {
        const QString name = ShownStimulusName(ShownFileOf(project, silent));
        const StimulusPlayback::ReadFailure cause = playback.SilentCause();
        const ReadRates rates = playback.SilentRates();
        QTimer::singleShot(0, this, [this, name, cause, rates] {
            ShowReadFailure(this, playback.output, name, cause, rates);
        });
    } else if (const CheckedFile file{ShownStimulusName(ShownFileOf(project, path)), playback.StartFit(),
                                      playback.StartFacts()};
               !path.isEmpty() && !UnplayableText(output, file).isEmpty()) {
        // A stimulus file damaged since the start is named with its cause, as its start
        // found it.
        QTimer::singleShot(0, this,
                           [this, file] { ShowUnplayable(this, output, std::vector<CheckedFile>{file}); });
    } else {
        ShowRunFailure();
        ShowMessageLater("IDS_17");
    }
}

bool TfrmExecute::PlayStimulus(int number) {
    if (!project)
        return false;
    CStimuli* stimuli = project->GetStimuli();
    if (number < 1 || number > stimuli->GetCount())
        return false;
    playback.output = output;
    playback.sound = sound;
    playback.waveRead = waveRead;
    playback.busyWaitTries = StimulusPlayback::kRunBusyWaitTries;
    startingPath = project->GetWorkFolder() + (*stimuli)[number - 1].fileName;
    return playback.Play(startingPath, handle());
}

void TfrmExecute::OnPlayReady(intptr_t wParam, intptr_t) {
    if (playback.OnPlayReady(wParam) == StimulusPlayback::PlayStart::Failed)
        FailPass(startingPath);
}

void TfrmExecute::EndOfRun() {
    completeTimer->stop();
    execTable->setCancelRepeat(false);
    answers.RepaintAll();
    // Answers still on their way for the last trials are fetched for as long as a trial's
    // answers may take; the pass's figures and its incomplete trials come from what arrived.
    // However the pass ended (to its end, by Stop, by a stimulus that did not play), every
    // answer the service holds for the trials it reached is shown: at least one fetch follows
    // the end. A stopped pass waits the same way for the trials it reached: what its subjects
    // answered there is kept by a save, and shown before it. The wait ends early only once
    // the service's lists show every answer given in this pass: an earlier pass's answer in
    // the grid says nothing of this one's, which may still be on its way. The whole wait has
    // one bound, whatever the fetches under way.
    answers.PassEnded();
    ChangeFacts([](RunWindowFacts& f) {
        f.phase = PassPhase::AwaitingAnswers;
        f.runFailure = false;
    });
    // Once the answers' time is up, one more list is asked for and taken; the one bound of
    // the whole wait leaves room for that and no more, whatever is under way then.
    const int bound = LateAnswersBoundMs();
    answersDeadline.setRemainingTime(bound);
    answersBoundTimer->start(bound + std::min(bound, requestBoundMs));
    completeTimer->start();
    FetchLateAnswers();
}

int TfrmExecute::LateAnswersBoundMs() const {
    // The longest time the pass's trials give for an answer, within bounds that leave
    // room for the service's own delay and never keep the operator long.
    constexpr int floorMs = 3000;
    constexpr int ceilingMs = 60000;
    double longest = 0.0;
    if (const CSchedule* schedule = ChosenSchedule()) {
        for (const QString& trial : answers.PassTrials()) {
            const int n = trial.toInt();
            if (n >= 1 && n <= schedule->GetTrialCount())
                longest = std::max(longest, schedule->trials[size_t(n - 1)].responseWait);
        }
    }
    return std::clamp(static_cast<int>(std::min(longest * 1000.0, double(ceilingMs))), floorMs, ceilingMs);
}

void TfrmExecute::FetchLateAnswers() {
    // One fetch at a time: a tick while one is under way asks nothing; the wait's bound
    // gives up one that takes too long.
    if (exchange.Pending() > 0)
        return;
    FetchAnswers(FetchKind::Fetch, [this](FetchOutcome outcome) {
        if (facts.phase != PassPhase::AwaitingAnswers)
            return;
        // A refusal stays a refusal: one box, and no more asking. Only a list that came
        // shows what the service holds now.
        if (outcome == FetchOutcome::Refused || (outcome == FetchOutcome::Done && AwaitedAnswersIn()) ||
            answersDeadline.hasExpired())
            FinishPass();
    });
}

bool TfrmExecute::AwaitedAnswersIn() const {
    return answers.PassAnswersIn(facts.stopOrdered);
}

void TfrmExecute::FinishPass() {
    completeTimer->stop();
    answersBoundTimer->stop();
    // The wait is over: a fetch still under way has nothing more to say to this pass.
    exchange.GiveUpAnswers();
    tmrAfter->start();
    // Asked before the selection drops the complete trials from the pass.
    const bool notAllIn = !AwaitedAnswersIn();
    // The trials whose answers no list of this pass confirmed count in no share of it.
    const bool unconfirmed = answers.SettleUnconfirmedTrials();
    if (Training())
        answers.WriteMeanPercent();
    answers.RepaintAll();
    const bool stopped = facts.stopOrdered;
    // The trials that lack answers, or whose answers are not confirmed, are selected, which
    // Execute offers next; after a Stop, of those the pass reached.
    const bool answersMissing =
        stopped ? answers.SelectIncompleteTrialsSoFar() : answers.KeepIncompleteTrials();
    // A trial whose stimulus did not play is offered again, and the status says why.
    const bool notPresented = answers.HasTrialsNotPresented();
    // Only the answerer poll, which a Stop resumes, asks for answers after the pass.
    const bool asking = userSearchTimer->isActive();
    ChangeFacts([stopped, answersMissing, unconfirmed, notPresented, asking](RunWindowFacts& f) {
        if (f.phase == PassPhase::AwaitingAnswers)
            f.phase = PassPhase::None;
        f.stopOrdered = false;
        if (notPresented)
            f.passEnd = PassEnd::NotPresented;
        else if (stopped)
            f.passEnd = answersMissing ? PassEnd::StoppedIncomplete
                        : unconfirmed  ? PassEnd::StoppedUnconfirmed
                                       : PassEnd::Stopped;
        else
            f.passEnd = answersMissing ? PassEnd::Incomplete
                        : unconfirmed  ? PassEnd::Unconfirmed
                                       : PassEnd::Complete;
        f.runFailure = false;
        if (!asking) {
            f.serviceOutage = false;
            f.outageCause.clear();
        }
    });
    TellPassOutage(answersMissing, unconfirmed || notAllIn);
    // A close asked for while the answers were awaited follows the pass's messages.
    if (std::exchange(closeAfterAnswers, false))
        QTimer::singleShot(0, this, [this] { close(); });
}

void TfrmExecute::OnExecTableMessage(intptr_t wParam, intptr_t lParam) {
    const auto state = static_cast<ExecTableState>(wParam);
    // The pass has begun, or its start ended at once; the states between those that decide
    // the commands keep what the one before decided.
    ChangeFacts([state](RunWindowFacts& f) {
        if (f.phase == PassPhase::Starting)
            f.phase = PassPhase::None;
        if (PhaseOf(state) != RunPhase::Unchanged)
            f.sequencerState = state;
    });
    const int a = ExecTableA(lParam);
    const int b = ExecTableB(lParam);
    if (execTable) {
        switch (state) {
        case ExecScheduleBegin:
            ChangeFacts([](RunWindowFacts& f) { f.resultsUnsaved = true; });
            break;
        case ExecTrialStimulus: {
            // Only a stimulus of this window's run, still waiting to be played; it starts
            // before the grid follows, which costs the listener no time.
            if (execTable->IsAwaited(lParam) && facts.windowState == ExecWindowRunning) {
                const int number = TrialStimulus(ChosenSchedule(), a, b);
                if (!PlayStimulus(number)) {
                    CStimuli* stimuli = project ? project->GetStimuli() : nullptr;
                    FailPass(stimuli && number >= 1 && number <= stimuli->GetCount()
                                 ? project->GetWorkFolder() + (*stimuli)[number - 1].fileName
                                 : QString());
                }
            }
            answers.SetCurrentTrial(a);
            answers.RepaintAll();
            break;
        }
        case ExecTrialBegin:
            // A service that takes the trial's answers anew drops the earlier ones now: a
            // subject who gives the same answer again is then told from one who has not.
            answers.TrialBegun(a);
            FetchAnswers(FetchKind::Background);
            answers.SetCurrentTrial(a);
            answers.RepaintAll();
            break;
        case ExecTimedWait:
        case ExecOperatorWait:
        case ExecTrialPaused:
            answers.SetCurrentTrial(a);
            answers.RepaintAll();
            break;
        case ExecRepetitionWait:
            // A wait the run has left (a Stop or Pause came while this window held it) is
            // over already.
            if (!execTable->IsAwaited(lParam))
                break;
            // Every answerer has answered: the trial is not repeated.
            if (!execTable->cancelRepeat() && answers.IsTrialComplete(answers.CurrentTrial()))
                execTable->setCancelRepeat(true);
            // The sequencer looks at the repeat flag again after this wait.
            if (!execTable->Proceed())
                ShowRunFailure();
            break;
        case ExecAfterTrialWait:
            answers.AnswerTimeOver(a);
            if (!execTable->IsAwaited(lParam))
                break;
            if (answers.IsTrialComplete(answers.CurrentTrial())) {
                if (!execTable->Proceed())
                    ShowRunFailure();
            } else {
                completeTimer->start();
            }
            break;
        case ExecFeedbackWait:
            answers.AnswerTimeOver(a);
            answers.SetCurrentTrial(a);
            answers.RepaintAll();
            answerRequest();
            break;
        case ExecTrialEnd:
            answers.AnswerTimeOver(a);
            answers.SetCurrentTrial(a);
            answers.RepaintAll();
            if (Training())
                answers.TrainingPercentages();
            execTable->setCancelRepeat(false);
            break;
        case ExecScheduleEnded:
            EndOfRun();
            break;
        default:
            break;
        }
    }
    if (mainWindow)
        PostMessage(mainWindow, WM_EXECTABLE, wParam, lParam);
    // The repeat command shows the sequencer's cancel flag, which its states reset.
    ShowRepeat();
}
