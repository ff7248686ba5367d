#pragma once

#include "ExecuteAnswerGrid.h"
#include "ExecuteServiceExchange.h"
#include "OutputSelection.h"
#include "Post.h"
#include "RunWindowCommands.h"
#include "ServiceClient.h"
#include "StimulusPlayback.h"
#include "UiServices.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CExecTable;
class CProject;
class CSchedule;
class CSound;
class CWaveRead;
class PanelStatusBar;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class QtMessageReceiver;
class StringGrid;
class TfrmExecDlg;
struct TestRunSetup;

// A terminal of the answer-terminal features; the list stays empty in this system.
struct TERMDATA {
    int32_t number = 0;
    QString subjectId;
    QString address;
    QString sortText;
    bool prepared = false;
    bool responding = false;
    bool sleeping = false;
};

// The test-run window: registers a run of one schedule with the answer service, lets the
// operator choose the trials of each pass, drives the sequencer over them, plays what it
// names on the selected output and collects the subjects' answers into the answer grid.
// The main window makes one per test (StartExecution), prepares it, shows it and calls Start;
// it frees the window when the window posts WM_EXECUTE_EVENT -1. The project, sequencer
// and audio objects belong to the main window.
//
// The window composes its parts: the exchange with the answer service (the requests, their
// waits and order) and the answer grid (trials, answerers, the pass). It keeps the run
// control (play controls, the sequencer's and the players' messages), the top panel and
// the options.
class TfrmExecute : public QMainWindow,
                    private ExecuteServiceExchange::Host,
                    private ExecuteAnswerGrid::Host {
    Q_OBJECT
public:
    explicit TfrmExecute(QWidget* owner);
    ~TfrmExecute() override;

    WindowHandle handle() const;

    // The show-time work (FormShow): settings, timers and the registration. Called once
    // by whoever shows the window, after show().
    void Start();
    // The message hub's messages of the window (the sequencer's, the players').
    bool Dispatch(uint32_t msg, intptr_t wParam, intptr_t lParam);
    // The close protocol. It may wait for the service (saving the results, ending the
    // run): it then answers false and closes the window itself once the replies allow.
    bool CanClose();
    // The window waits for a reply the operator waits for (everything but the answerer
    // poll): the cursor shows it, and the buttons of the top panel are held until it is in.
    bool IsWaiting() const { return exchange.IsWaiting(); }
    // The answers given so far, fetched from the service into the answer grid.
    void answerRequest();

    // --- what the window shows ---------------------------------------------------------------
    ExecuteWindowState WindowState() const { return facts.windowState; }
    // The trials of the pass; those of a finished pass that still lack answers.
    const QStringList& SelectedTrials() const { return answers.PassTrials(); }
    // A run's answers that the service has not been asked to keep.
    bool ResultsUnsaved() const { return facts.resultsUnsaved; }
    // The window asks the service every second for answerers joining.
    bool PollsAnswerers() const;
    // A stimulus plays.
    bool Playing() const { return playback.IsActive(); }
    // A stimulus is being made ready to play (its file read, the device prepared).
    bool StartingPlay() const { return playback.IsStarting(); }
    QString StatusText(int panel) const;
    // A text of this window's table in the active language.
    static QString Ids(const char* key);

    // --- the main window's test start ------------------------------------------------------
    // The window made ready for its start: the project, the settings, the schedules to
    // choose from with the answer grid of the chosen one, the options and the lists it
    // registers. Called once, before show() and Start().
    void Prepare(const TestRunSetup& setup);
    // The options and the terminal commands are offered to a user with full rights only.
    void SetFullUser(bool full);
    // The service's number of the project, which the registration names.
    void SetProjectSeq(const QString& seq) { projectSeq = seq; }
    // The players of the main window's output (either may be null) and its selection,
    // which follows every later change of the output.
    void SetPlayers(CSound* sound, CWaveRead* waveRead);
    void SetOutput(const OutputSelection& selection) { output = selection; }
    const OutputSelection& Output() const { return output; }
    // The answerer columns' order the operator chose: 0 by connection, 1 by ID, 2 by address.
    int SortMode() const;
    // Writes the trials' correct buttons into the last column (after a shuffle).
    void WriteCorrectAnswers(const CSchedule& schedule) { answers.WriteCorrectAnswers(schedule); }

signals:
    // The window's destruction begins, however it came (its close, its owner's end, the
    // program's exit): whoever keeps a pointer to it drops it now. QObject::destroyed comes
    // too late, after the children (and the focus they held) have gone from a window that
    // is no longer a TfrmExecute.
    void aboutToBeDestroyed();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    template <typename Window> friend bool DispatchRunMessage(Window&, uint32_t, intptr_t, intptr_t);
    using StepEnd = ExecuteServiceExchange::StepEnd;
    using Outcome = ExecuteServiceExchange::Outcome;

    void CreateForm();
    void ConnectActions();
    // Both runs show the schedule's answer grid: nothing fills the question grid, so a
    // questionnaire run presents its schedule, and Execute chooses its pass, as an
    // experiment run does.
    void sbtnExecClick() { answers.ShowAnswers(true); }
    void sbtnQuestionClick() { answers.ShowAnswers(true); }
    void SetHideLastColumn(bool hide);
    void Relabel();
    UiServices::Answer ShowMessage(const char* key, UiServices::Kind kind = UiServices::Kind::Warning,
                                   UiServices::Buttons buttons = UiServices::Buttons::Ok);
    // A step that failed: its message, with what failed on a line of its own below it.
    void ShowFailure(const StepEnd& end);
    // Shows a message after the handler at hand has returned, with the detail (what failed)
    // on lines of its own below the text when there is one.
    void ShowMessageLater(const char* key, const QString& detail = QString());

    // --- set-up, states, options, close ----------------------------------------------------
    void SetState(ExecuteWindowState state);
    // The one way the window's facts change: each change offers the commands and options
    // they give at once.
    void ChangeFacts(const std::function<void(RunWindowFacts&)>& change);
    // Offers each command and option as the facts say: the one place that enables them.
    // The status line follows with them.
    void UpdateControls();
    // Status panel 1 as the facts say: the one place that writes it.
    void ShowStatus();
    // A step of the run was refused: the status line says so until the window moves on.
    void ShowRunFailure();
    // The repeat command shows the sequencer's cancel flag.
    void ShowRepeat();
    void btnSaveClick();
    void cboScheduleClick();
    void popOptionPopup();
    void popOptionCheckClick();
    void popOptionWaitClick();
    void popOptionFeedBackClick();
    void popOptionCloseMethodClick();
    void popOptionKillZappaClick();
    void SortChange(QAction* item);
    void tmrAfterTimer();
    void tbtnRepeatClick();
    void btnRegistIDClick() {}
    // The close protocol from its questions on, and its end once the service has answered.
    bool CloseAfterResults();
    void FinishClose();

    // --- the service's steps of the run ----------------------------------------------------
    void StartTest(Outcome done);
    void BuildTestRunLists(Outcome done);
    void cboScheduleChange();
    void userSearchTimerTimer();
    void SaveTestResult(Outcome done = nullptr);
    // The answer poll and the fetches share this: adds answerer columns, and a fetch puts
    // each answer into its cell. A pass's fetches as it begins and as each of its trials
    // begins (Background) only look: they tell what the service holds then, which the
    // answers given in the pass differ from, and a failure of theirs is not the pass's. The
    // fetch before a save (BeforeSave) writes what the save keeps and holds the window.
    enum class FetchKind { Poll, Fetch, Background, BeforeSave };
    enum class FetchOutcome { Done, Failed, Refused };
    void FetchAnswers(FetchKind kind, std::function<void(FetchOutcome)> done = nullptr);
    FetchOutcome TakeAnswers(FetchKind kind, uint64_t request, const ExecuteServiceExchange::AnswersEnd& end);
    void InsertAnswererColumn(const QString& answererId);
    // The poll and the run go on through an outage of the service, which the status bar
    // shows from a failed answer request until one is answered again or the window stops
    // asking.
    void ShowServiceOutage(const QString& error);
    void EndServiceOutage();
    // A pass that ended with trials lacking answers, or without its own answers shown
    // (`unconfirmed`: the grid may hold earlier ones), while its answers could not be
    // fetched, or whose reports the service did not answer in time: the operator is told
    // once, with the cause.
    void TellPassOutage(bool answersMissing, bool unconfirmed);
    // Stop once the service has answered its endTest.
    void StopAfterEndTest(const StepEnd& end, bool refused);

    // --- the pass and the run control ------------------------------------------------------
    void btnExecuteClick();
    // Execute from the chosen trials on: their rows, the clearing, the announcement.
    void ContinueExecute(const QString& expanded);
    void actExecCtrlPlayExecute();
    void actExecCtrlSuspendExecute();
    void actExecCtrlStopExecute();
    void actExecCtrlCancelRepeatExecute();
    void actExecCtrlSoundStopExecute();
    void OnExecTableMessage(intptr_t wParam, intptr_t lParam);
    void OnSoundMessage(intptr_t wParam, intptr_t lParam);
    void OnAsioStatus(intptr_t wParam, intptr_t lParam);
    void OnAsioBufferDone(intptr_t wParam, intptr_t lParam);
    // Starts stimulus number (1-based); it begins once its file is read (OnPlayReady).
    bool PlayStimulus(int number);
    void OnPlayReady(intptr_t wParam, intptr_t lParam);
    // A trial whose stimulus did not play whole fails the pass: the run stops as by Stop,
    // and once this handler is done the user learns why: the file whose reads did not
    // return or were too slow, or the stimulus file's fault (path, the trial's stimulus),
    // else an internal error.
    void FailPass(const QString& path);
    void StopSound(bool* stoppedForGood = nullptr);
    // The sequencer ended the pass: its figures follow once the answers still on their way
    // have come, or their time is up.
    void EndOfRun();
    // How long the answers of the pass's last trials are awaited after its end.
    int LateAnswersBoundMs() const;
    void FetchLateAnswers();
    // Every trial whose answers the ended pass awaits has them: all of a pass played to its
    // end, those a stopped pass reached.
    bool AwaitedAnswersIn() const;
    // The pass's final figures and its incomplete trials; every fetch of its answers still
    // under way is given up.
    void FinishPass();
    // The pass's failure of a stimulus play: the trial at hand was not presented, and the run
    // stops as by Stop, so that the trials it never reached stay offered. StopNotPresented
    // shows the failure as the program's; EndNotPresented leaves the telling to the caller.
    void StopNotPresented();
    void EndNotPresented();
    // The schedule chosen in cboSchedule, or null.
    CSchedule* ChosenSchedule() const;

    // ExecuteServiceExchange::Host
    void ShowWaiting(bool waiting) override;
    void ReplayRunMessage(intptr_t wParam, intptr_t lParam) override;
    // ExecuteAnswerGrid::Host
    bool Training() const override;
    bool RunGoing() const override;

    // ===== what the test start handed over =================================================
    bool hideLastColumn = false;
    WindowHandle mainWindow = 0;
    int32_t scheduleItemIndex = 0;
    CProject* project = nullptr;
    CSound* sound = nullptr;
    CExecTable* execTable = nullptr;
    CWaveRead* waveRead = nullptr;
    // Where stimuli play, as the main window selected it.
    OutputSelection output;
    QString testRunList;
    QString testRunStimList;
    QString projectSeq;
    // The project's title and archive path, which the registration looks up, and the
    // indicator choices and repetition check it registers.
    QString ProjectTitle;
    QString ProjectFileName;
    bool rdbPlay = false;
    bool rdbCorrect = false;
    bool rdbJudge = false;
    bool rdbYellow = false;
    bool chkCheck = false;
    std::vector<QString> stimulusDurations;
    int requestBoundMs = tamvik::kWindowRequestBoundMs; // of every request of the window
    // The main window's side: its delay setting after a close, and the shuffle of the
    // shown schedule for a random pass.
    std::function<void(int)> setDelayTimes;
    std::function<void()> randomizeTrials;

    // ===== state ============================================================================
    // The window's state, windowState and resultsUnsaved among it, and the pass's phase:
    // written through ChangeFacts only.
    RunWindowFacts facts;
    bool questionnaireUnsaved = false;
    int32_t resultsSaved = 0;
    QDeadlineTimer answersDeadline; // of the late answers awaited after the pass
    bool closeAfterAnswers = false; // a close asked for meanwhile
    std::vector<TERMDATA> terminals;
    bool suspending = false;
    // Plays the stimuli the sequencer names; holds the per-play channel flags.
    StimulusPlayback playback;
    QtMessageReceiver* receiver = nullptr;
    bool started = false;
    bool soundStopAsked = false; // the sound-stop command ended the stimulus
    QString startingPath;        // the stimulus whose play starts
    bool scheduleChangeCancelled = false;
    bool closing = false;            // the close protocol waits for the service
    bool closePending = false;       // a close asked for while the window waited
    bool closeAccepted = false;      // the service has answered the close: the window goes
    bool clearOffered = false;       // the run dialog offered to clear the answers of the pass
    int sortMode = 0;                // the order of the answerers: connection 0, ID 1, IP 2
    bool answererCountShown = false; // status panel 0 counts the answerers
    // The pass's last failed answer fetch ("<url>: <cause>"), or empty, and whether the
    // service was never reached by it.
    struct PassOutage {
        QString detail;
        bool unreachable = false;
    };
    PassOutage passOutage;

    // ===== parts ============================================================================
    // The window's own requests, one at a time in the order sent, off the window's thread.
    ExecuteServiceExchange exchange{*this};
    ExecuteAnswerGrid answers{*this, new QWidget(this)};
    // The sequencer's reports of a run go through this client (shared with the run).
    std::shared_ptr<tamvik::ServiceClient> IdHTTP2;
    TfrmExecDlg* execDlg = nullptr;

    // ===== controls (objectName = member name) ==============================================
    QWidget* Panel1 = nullptr;
    QPushButton* btnExecute = nullptr;
    QComboBox* cboSchedule = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnEnd = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* tlbPlayCtrl = nullptr;
    QToolButton* sbtnPlay = nullptr;
    QToolButton* sbtnSuspend = nullptr;
    QToolButton* sbtnStop = nullptr;
    QToolButton* tbtnRepeat = nullptr;
    QToolButton* tbtnSoundPlayStop = nullptr;
    QLabel* lblDelay = nullptr;
    QLabel* lblMsecond = nullptr;
    QLineEdit* edtDelay = nullptr;
    QLabel* imgWait = nullptr;
    QLabel* imgCheck = nullptr;
    QToolButton* sbtnOption = nullptr;
    StringGrid* asgdResponse = nullptr; // the answer grid's
    PanelStatusBar* stbStatus = nullptr;
    QAction* actExecCtrlPlay = nullptr;
    QAction* actExecCtrlSuspend = nullptr;
    QAction* actExecCtrlStop = nullptr;
    QAction* actExecCtrlCancelRepeat = nullptr;
    QAction* actExecCtrlSoundStop = nullptr;
    QMenu* popOption = nullptr;
    QMenu* popOptionSort = nullptr;
    QAction* popOptionSortConnection = nullptr;
    QAction* popOptionSortID = nullptr;
    QAction* popOptionSortIP = nullptr;
    QAction* popOptionCheck = nullptr;
    QAction* popOptionWait = nullptr;
    QAction* popOptionFeedBack = nullptr;
    QAction* popOptionCloseMethod = nullptr;
    QAction* popOptionKillZappa = nullptr;
    QMenu* popTermCtrl = nullptr;
    QAction* popTermCtrlSleepOn = nullptr;
    QAction* popTermCtrlSleepOff = nullptr;
    QAction* popTermCtrlSetSubID = nullptr;
    QLineEdit* medtSetSubID = nullptr;
    QTimer* tmrAfter = nullptr;
    QTimer* userSearchTimer = nullptr;
    // Fetches the answers awaited: at state 16 until the trial is complete, and after the
    // pass's end until the pass is complete or its time is up.
    QTimer* completeTimer = nullptr;
    // The one bound of the wait after a pass.
    QTimer* answersBoundTimer = nullptr;
};
