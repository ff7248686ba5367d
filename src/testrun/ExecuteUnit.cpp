// The test-run window: construction, states, enabling, options and the close protocol.
#include "ExecuteUnit.h"
#include "RunWindowMessages.h"

#include "ActionLink.h"
#include "AnswerGridMath.h"
#include "Cexectable.h"
#include "Cproject.h"
#include "ExecDlgUnit.h"
#include "Messages.h"
#include "Named.h"
#include "NumberFormat.h"
#include "OptionIni.h"
#include "PanelStatusBar.h"
#include "PlayControlActions.h"
#include "QtMessageReceiver.h"
#include "ServiceClient.h"
#include "ServiceForm.h"
#include "StringGrid.h"
#include "TestRunSetup.h"
#include "TextTable.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Section key under which TextTable and UiServices find this window's texts and messages. Ids,
// ShowMessage, ShowFailure and Relabel all pass it.
const QString kWindow = QStringLiteral("TfrmExecute");

// Builds a QAction owned by parent and named so that Relabel can look up its text by object name.
// Only the option and sort items pass checkable as true.
QAction* MakeAction(QObject* parent, const char* name, bool checkable = false) {
    auto* action = Named(new QAction(parent), name);
    action->setCheckable(checkable);
    return action;
}

} // namespace

// CreateForm must run before ConnectActions and Relabel because both use its widgets and actions.
// The receiver is created first, so handle() is valid from then on. A language change later
// relabels the whole window.
TfrmExecute::TfrmExecute(QWidget* owner) : QMainWindow(owner, Qt::Window) {
    setObjectName(QStringLiteral("frmExecute"));
    receiver = new QtMessageReceiver(this, this);
    IdHTTP2 = std::make_shared<tamvik::ServiceClient>();
    CreateForm();
    ConnectActions();
    Relabel();
    connect(&TextTable::Instance(), &TextTable::languageChanged, this, [this] { Relabel(); });

    // FormCreate.
    imgCheck->setToolTip(Ids("IDS_0"));
    imgWait->setToolTip(Ids("IDS_1"));
    // The remaining lines set the initial state that the rest of the window assumes: schedule item
    // 0, not suspending, and the sub-ID editor hidden.
    execDlg = new TfrmExecDlg(this);
    scheduleItemIndex = 0;
    suspending = false;
    medtSetSubID->setVisible(false);
}

// aboutToBeDestroyed is emitted while every member is still whole. After the receiver is deleted
// and nulled, handle() returns 0. Playback stops on the players that SetPlayers last gave it.
TfrmExecute::~TfrmExecute() {
    emit aboutToBeDestroyed();
    // No message reaches a window being taken apart.
    delete receiver;
    receiver = nullptr;
    if (playback.IsActive())
        playback.Stop();
}

// Returns 0 once the destructor has removed the receiver, so nothing can be posted to a window
// that is being torn down.
WindowHandle TfrmExecute::handle() const {
    return receiver ? receiver->handle() : 0;
}

// Text for key in this window's section of the current language.
QString TfrmExecute::Ids(const char* key) {
    return TextTable::Instance().Text(kWindow, QString::fromLatin1(key));
}

UiServices::Answer TfrmExecute::ShowMessage(const char* key, UiServices::Kind kind,
                                            UiServices::Buttons buttons) {
    return UiServices::Get().Message(this, kWindow, QString::fromLatin1(key), kind, buttons);
}

// Only called for a failed step: the message keyed by end.failure is shown as a warning, with
// end.detail as its second line.
void TfrmExecute::ShowFailure(const StepEnd& end) {
    UiServices::Get().Message(this, kWindow, QString::fromLatin1(end.failure), end.detail,
                              UiServices::Kind::Warning);
}

// The message waits for the next turn of the event loop, and the timer is bound to this window, so
// it is dropped if the window goes first. Only the pointer key is captured, so it must outlive the
// wait, as a string literal does.
void TfrmExecute::ShowMessageLater(const char* key, const QString& detail) {
    QTimer::singleShot(0, this, [this, key, detail] {
        UiServices::Get().Message(this, kWindow, QString::fromLatin1(key), detail, UiServices::Kind::Warning);
    });
}

QString TfrmExecute::StatusText(int panel) const {
    return stbStatus->PanelText(panel);
}

void TfrmExecute::CreateForm() {
    resize(640, 480);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    // The top row holds the execute button, the schedule box, a stretch, and then save and close
    // on the right.
    Panel1 = Named(new QWidget(central), "Panel1");
    Panel1->setMinimumWidth(466);
    Panel1->setFixedHeight(41);
    auto* row1 = new QHBoxLayout(Panel1);
    row1->setContentsMargins(4, 2, 4, 2);
    btnExecute = Named(new QPushButton(Panel1), "btnExecute");
    cboSchedule = Named(new QComboBox(Panel1), "cboSchedule");
    cboSchedule->setMinimumWidth(160);
    btnSave = Named(new QPushButton(Panel1), "btnSave");
    btnEnd = Named(new QPushButton(Panel1), "btnEnd");
    row1->addWidget(btnExecute);
    row1->addWidget(cboSchedule);
    row1->addStretch();
    row1->addWidget(btnSave);
    row1->addWidget(btnEnd);
    column->addWidget(Panel1);

    Panel2 = Named(new QWidget(central), "Panel2");
    Panel2->setFixedHeight(30);
    auto* row2 = new QHBoxLayout(Panel2);
    row2->setContentsMargins(4, 0, 4, 0);
    tlbPlayCtrl = Named(new QWidget(Panel2), "tlbPlayCtrl");
    auto* bar = new QHBoxLayout(tlbPlayCtrl);
    bar->setContentsMargins(0, 0, 0, 0);
    // Each button is added to tlbPlayCtrl's layout. This relies on bar having just been made that
    // layout.
    const auto toolButton = [this](const char* name) {
        auto* b = Named(new QToolButton(tlbPlayCtrl), name);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        tlbPlayCtrl->layout()->addWidget(b);
        return b;
    };
    sbtnPlay = toolButton("sbtnPlay");
    sbtnSuspend = toolButton("sbtnSuspend");
    sbtnStop = toolButton("sbtnStop");
    tbtnRepeat = toolButton("tbtnRepeat");
    tbtnRepeat->setCheckable(true);
    tbtnSoundPlayStop = toolButton("tbtnSoundPlayStop");
    row2->addWidget(tlbPlayCtrl);
    lblDelay = Named(new QLabel(Panel2), "lblDelay");
    edtDelay = Named(new QLineEdit(QStringLiteral("0"), Panel2), "edtDelay");
    edtDelay->setMaximumWidth(60);
    // Digits and a point only: the delay goes to the service as typed.
    edtDelay->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edtDelay));
    lblMsecond = Named(new QLabel(Panel2), "lblMsecond");
    // Both marks start hidden; Prepare and the option items show them according to the repetition
    // check and the wait-for-responses settings.
    imgWait = Named(new QLabel(QStringLiteral("W"), Panel2), "imgWait");
    imgCheck = Named(new QLabel(QStringLiteral("C"), Panel2), "imgCheck");
    imgWait->setVisible(false);
    imgCheck->setVisible(false);
    sbtnOption = Named(new QToolButton(Panel2), "sbtnOption");
    sbtnOption->setArrowType(Qt::DownArrow);
    sbtnOption->setAutoRaise(true);
    for (QWidget* w : std::initializer_list<QWidget*>{lblDelay, edtDelay, lblMsecond, imgWait, imgCheck})
        row2->addWidget(w);
    row2->addStretch();
    row2->addWidget(sbtnOption);
    column->addWidget(Panel2);

    // The answer grid and the question grid under it.
    column->addWidget(answers.Pages(), 1);
    // asgdResponse is the same grid that answers owns; the stretch factor of 1 above gives the
    // pages all spare height.
    asgdResponse = answers.Grid();

    // Panel 0 shows the answerer count or the registration text; panel 1 shows the status that
    // ShowStatus derives.
    stbStatus = Named(new PanelStatusBar(2, this), "stbStatus");
    // The answerer count is never cut: "Connected Terminal:12" outgrows the usual width.
    stbStatus->SetPanelLeastWidth(0, 120);
    stbStatus->SetPanelWidth(1, 50);
    setStatusBar(stbStatus);

    // Only the action pointers are kept from play; it is const and used just to create them.
    const PlayControlActions play(this, true);
    actExecCtrlPlay = play.play;
    actExecCtrlSuspend = play.suspend;
    actExecCtrlStop = play.stop;
    actExecCtrlCancelRepeat = play.cancelRepeat;
    // Added to the window so its shortcut works while the window is active, even though no visible
    // widget carries it.
    actExecCtrlSoundStop = MakeAction(this, "actExecCtrlSoundStop");
    actExecCtrlSoundStop->setShortcutContext(Qt::WindowShortcut);
    addAction(actExecCtrlSoundStop);

    popOption = Named(new QMenu(this), "popOption");
    popOptionSort = Named(popOption->addMenu(QString()), "popOptionSort");
    // The group makes the three sort items exclusive. Their data tags 0, 1 and 2 are the sortMode
    // values that Prepare checks and SortChange reads back.
    auto* sortGroup = new QActionGroup(this);
    popOptionSortConnection = MakeAction(this, "popOptionSortConnection", true);
    popOptionSortID = MakeAction(this, "popOptionSortID", true);
    popOptionSortIP = MakeAction(this, "popOptionSortIP", true);
    popOptionSortIP->setVisible(false);
    int tag = 0;
    for (QAction* a : {popOptionSortConnection, popOptionSortID, popOptionSortIP}) {
        a->setData(tag++);
        sortGroup->addAction(a);
        popOptionSort->addAction(a);
    }
    popOptionSortConnection->setChecked(true);
    popOptionCheck = MakeAction(this, "popOptionCheck", true);
    popOptionWait = MakeAction(this, "popOptionWait", true);
    popOptionFeedBack = MakeAction(this, "popOptionFeedBack");
    popOptionCloseMethod = MakeAction(this, "popOptionCloseMethod", true);
    popOptionKillZappa = MakeAction(this, "popOptionKillZappa");
    popOption->addActions(
        {popOptionCheck, popOptionWait, popOptionFeedBack, popOptionCloseMethod, popOptionKillZappa});

    popTermCtrl = Named(new QMenu(this), "popTermCtrl");
    popTermCtrlSleepOn = MakeAction(this, "popTermCtrlSleepOn");
    popTermCtrlSleepOff = MakeAction(this, "popTermCtrlSleepOff");
    popTermCtrlSetSubID = MakeAction(this, "popTermCtrlSetSubID");
    popTermCtrl->addActions({popTermCtrlSleepOn, popTermCtrlSleepOff, popTermCtrlSetSubID});
    medtSetSubID = Named(new QLineEdit(this), "medtSetSubID");
    // At most 8 characters fit in the sub-ID editor.
    medtSetSubID->setMaxLength(8);
    medtSetSubID->setFrame(false);

    // tmrAfter ticks every 500 ms, and the answerer search and completion polls every 1000 ms.
    // answersBoundTimer fires once, with its interval set where it is started.
    tmrAfter = Named(new QTimer(this), "tmrAfter");
    tmrAfter->setInterval(500);
    userSearchTimer = Named(new QTimer(this), "userSearchTimer");
    userSearchTimer->setInterval(1000);
    completeTimer = new QTimer(this);
    completeTimer->setInterval(1000);
    answersBoundTimer = new QTimer(this);
    answersBoundTimer->setSingleShot(true);
}

void TfrmExecute::ConnectActions() {
    LinkToAction(sbtnPlay, actExecCtrlPlay);
    LinkToAction(sbtnSuspend, actExecCtrlSuspend);
    LinkToAction(sbtnStop, actExecCtrlStop);
    LinkToAction(tbtnSoundPlayStop, actExecCtrlSoundStop);
    // The sound stop has no place on the tool bar: the link shows its view, which stays
    // hidden from here on as the action's visibility never changes.
    tbtnSoundPlayStop->setVisible(false);
    // Each action's trigger goes to its handler. The buttons linked above only mirror the actions
    // and trigger them.
    connect(actExecCtrlPlay, &QAction::triggered, this, &TfrmExecute::actExecCtrlPlayExecute);
    connect(actExecCtrlSuspend, &QAction::triggered, this, &TfrmExecute::actExecCtrlSuspendExecute);
    connect(actExecCtrlStop, &QAction::triggered, this, &TfrmExecute::actExecCtrlStopExecute);
    connect(actExecCtrlCancelRepeat, &QAction::triggered, this, &TfrmExecute::actExecCtrlCancelRepeatExecute);
    connect(actExecCtrlSoundStop, &QAction::triggered, this, &TfrmExecute::actExecCtrlSoundStopExecute);
    // The repeat button shows its command's state but runs its own click handler.
    FollowAction(tbtnRepeat, actExecCtrlCancelRepeat);
    connect(tbtnRepeat, &QToolButton::clicked, this, &TfrmExecute::tbtnRepeatClick);

    connect(btnExecute, &QPushButton::clicked, this, &TfrmExecute::btnExecuteClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmExecute::btnSaveClick);
    // Closing goes through close(), so closeEvent and the CanClose protocol apply to the button
    // too.
    connect(btnEnd, &QPushButton::clicked, this, &QWidget::close);
    // cboScheduleClick may ask about unsaved results and queue its own AfterWaits step. Because
    // AfterWaits runs steps in the order they are asked for, that step sets
    // scheduleChangeCancelled before cboScheduleChange runs.
    connect(cboSchedule, &QComboBox::activated, this, [this] {
        cboScheduleClick();
        // A save that the keep-results question started is waited for first.
        exchange.AfterWaits([this] { cboScheduleChange(); });
    });
    // The check marks are synced from the sequencer before the menu opens at the button's corner.
    connect(sbtnOption, &QToolButton::clicked, this, [this] {
        popOptionPopup();
        popOption->popup(sbtnOption->mapToGlobal(QPoint(0, 0)));
    });
    connect(popOptionCheck, &QAction::triggered, this, &TfrmExecute::popOptionCheckClick);
    connect(popOptionWait, &QAction::triggered, this, &TfrmExecute::popOptionWaitClick);
    connect(popOptionFeedBack, &QAction::triggered, this, &TfrmExecute::popOptionFeedBackClick);
    connect(popOptionCloseMethod, &QAction::triggered, this, &TfrmExecute::popOptionCloseMethodClick);
    connect(popOptionKillZappa, &QAction::triggered, this, &TfrmExecute::popOptionKillZappaClick);
    for (QAction* a : {popOptionSortConnection, popOptionSortID, popOptionSortIP})
        connect(a, &QAction::triggered, this, [this, a] { SortChange(a); });
    connect(tmrAfter, &QTimer::timeout, this, &TfrmExecute::tmrAfterTimer);
    connect(userSearchTimer, &QTimer::timeout, this, &TfrmExecute::userSearchTimerTimer);
    // This bounds the wait for late answers: when it fires, the pass is finished only if it is
    // still awaiting them, since answers that came in time may already have ended it.
    connect(answersBoundTimer, &QTimer::timeout, this, [this] {
        if (facts.phase == PassPhase::AwaitingAnswers)
            FinishPass();
    });
    // Each second this either asks for a pass's late answers, or, while the sequencer waits after
    // a trial, fetches answers until the current trial is complete and then lets the sequencer
    // proceed.
    connect(completeTimer, &QTimer::timeout, this, [this] {
        if (facts.phase == PassPhase::AwaitingAnswers) {
            FetchLateAnswers();
            return;
        }
        // The trial's answers may still come in while the sequencer waits after it.
        if (!execTable || execTable->state() != ExecAfterTrialWait) {
            completeTimer->stop();
            return;
        }
        // One fetch at a time: a tick while one is under way asks nothing.
        if (exchange.Pending() > 0)
            return;
        FetchAnswers(FetchKind::Fetch, [this](FetchOutcome outcome) {
            // A refusal stays a refusal: one box, and no more asking.
            if (outcome == FetchOutcome::Refused) {
                completeTimer->stop();
                return;
            }
            // The operator may have stopped the run while the answers came.
            if (!completeTimer->isActive() || !execTable || execTable->state() != ExecAfterTrialWait)
                return;
            // For example, once every answerer in the grid has answered the current trial, polling
            // stops and the sequencer proceeds. If Proceed refuses, the failure shows in the
            // status bar.
            if (answers.IsTrialComplete(answers.CurrentTrial())) {
                completeTimer->stop();
                if (!execTable->Proceed())
                    ShowRunFailure();
            }
        });
    });
}

// Texts are looked up by each widget's or action's object name, so renaming an object changes
// which text it gets. The two repeat and sound-stop actions take their ".Hint" text as both
// tooltip and text.
void TfrmExecute::Relabel() {
    TextTable& table = TextTable::Instance();
    setWindowTitle(table.Text(kWindow, QStringLiteral("Caption")));
    for (QPushButton* b : {btnExecute, btnSave, btnEnd})
        b->setText(table.Text(kWindow, b->objectName()));
    for (QLabel* l : {lblDelay, lblMsecond})
        l->setText(table.Text(kWindow, l->objectName()));
    for (QAction* a : {actExecCtrlPlay, actExecCtrlSuspend, actExecCtrlStop})
        a->setText(table.Text(kWindow, a->objectName()));
    for (QAction* a : {actExecCtrlCancelRepeat, actExecCtrlSoundStop}) {
        const QString hint = table.Text(kWindow, a->objectName() + QStringLiteral(".Hint"));
        a->setToolTip(hint);
        a->setText(hint);
    }
    // Copied only after the action's tooltip has been set just above.
    tbtnRepeat->setToolTip(actExecCtrlCancelRepeat->toolTip());
    for (QAction* a : {popOptionCheck, popOptionWait, popOptionFeedBack, popOptionCloseMethod,
                       popOptionKillZappa, popOptionSortConnection, popOptionSortID, popOptionSortIP,
                       popTermCtrlSleepOn, popTermCtrlSleepOff, popTermCtrlSetSubID})
        a->setText(table.Text(kWindow, a->objectName()));
    popOptionSort->setTitle(table.Text(kWindow, popOptionSort->objectName()));
    imgCheck->setToolTip(Ids("IDS_0"));
    imgWait->setToolTip(Ids("IDS_1"));
    answers.RelabelAnswerGrid();
    ShowStatus();
    // The answerer count, once shown, in the new language.
    if (answererCountShown)
        stbStatus->SetPanelText(0, Ids("IDS_19") + QString::number(answers.GridShape().AnswererCount()));
}

// Posted run messages are handled first; anything else goes to the main window's usual handling.
bool TfrmExecute::event(QEvent* e) {
    return HandlePostedMessage(*this, e) || QMainWindow::event(e);
}

// WM_EXECUTE_IGNORED counts as handled even when nothing dispatches it.
bool TfrmExecute::Dispatch(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    // The sequencer's states are handled in order, each after the replies the window
    // waited for at the one before.
    if (msg == WM_EXECTABLE && exchange.HoldRunMessage(wParam, lParam))
        return true;
    return DispatchRunMessage(*this, msg, wParam, lParam) || msg == WM_EXECUTE_IGNORED;
}

// Runs once per window. It reloads the service settings and resets counters and results before
// registering the run. requestBoundMs comes from Prepare, so Prepare must come first for the
// setup's bound to apply.
void TfrmExecute::Start() {
    if (started)
        return;
    started = true;
    LoadOptionSettings(ExecProjectFolder, ExecServiceUrl, ExecUserId, ExecUserPassword, false);
    // Every request of the window is bounded.
    exchange.Configure(requestBoundMs);
    ExecAnswererCount = 0;
    questionnaireUnsaved = false;
    resultsSaved = 0;
    answers.SetPassTrials({});
    ChangeFacts([](RunWindowFacts& f) { f.resultsUnsaved = false; });
    tmrAfter->stop();
    // Only a registered run starts the answerer search, enters ExecWaitingAnswerers and writes
    // panel 0. Relabel rewrites that panel from then on.
    StartTest([this](const StepEnd& end) {
        if (end.failure) {
            // Without a registered run nothing can be announced, played or answered: the
            // window says why until it is closed or another schedule registers a run.
            ShowFailure(end);
            ChangeFacts([&end](RunWindowFacts& f) { f.unregistered = {end.failure, end.detail}; });
            return;
        }
        userSearchTimer->start();
        SetState(ExecWaitingAnswerers);
        answererCountShown = true;
        stbStatus->SetPanelText(0, Ids("IDS_33"));
        soundStopAsked = false;
    });
}

void TfrmExecute::SetState(ExecuteWindowState state) {
    // The run is marked on the answer grid only in the four states listed next.
    stbStatus->SetSimplePanel(false);
    // The pass's trials stay marked while it is prepared, announced, played or ended.
    const bool show = state == ExecWaitingAnswerers || state == ExecWindowIdle ||
                      state == ExecPreparingQuestionnaire || state == ExecReceivingQuestionnaire;
    answers.SetShowSelection(show);
    // The window moves on: how the last pass ended, or a refused step, is no longer news.
    ChangeFacts([state](RunWindowFacts& f) {
        f.windowState = state;
        f.passEnd = PassEnd::None;
        f.runFailure = false;
    });
}

// Every change to facts that should be seen comes through here, so the controls and status are
// derived again after each one; writing facts directly would leave them stale.
void TfrmExecute::ChangeFacts(const std::function<void(RunWindowFacts&)>& change) {
    change(facts);
    UpdateControls();
}

void TfrmExecute::UpdateControls() {
    // Every enabled and visible flag comes from DeriveRunWindowCommands alone, so the rules for
    // which control is usable live there, not here.
    const RunWindowCommands on = DeriveRunWindowCommands(facts);
    actExecCtrlPlay->setEnabled(on.play);
    actExecCtrlSuspend->setEnabled(on.suspend);
    actExecCtrlStop->setEnabled(on.stop);
    actExecCtrlCancelRepeat->setEnabled(on.cancelRepeat);
    actExecCtrlSoundStop->setEnabled(on.soundStop);
    btnSave->setEnabled(on.save);
    edtDelay->setEnabled(on.delay);
    btnExecute->setEnabled(on.execute);
    cboSchedule->setEnabled(on.schedule);
    btnEnd->setEnabled(on.close);
    sbtnOption->setVisible(on.optionsShown);
    sbtnOption->setEnabled(on.option);
    popOptionSort->menuAction()->setVisible(on.optionsShown);
    popOptionSort->setEnabled(on.optionSort);
    // The three terminal commands share one flag, and every option item is hidden together with
    // the option button.
    const std::pair<QAction*, bool> options[] = {
        {popOptionCheck, on.optionCheck},           {popOptionWait, on.optionWait},
        {popOptionFeedBack, on.optionFeedBack},     {popOptionCloseMethod, on.optionCloseMethod},
        {popOptionKillZappa, on.optionKillZappa},   {popTermCtrlSleepOn, on.terminalCommands},
        {popTermCtrlSleepOff, on.terminalCommands}, {popTermCtrlSetSubID, on.terminalCommands},
    };
    for (const auto& [item, enabled] : options) {
        item->setVisible(on.optionsShown);
        item->setEnabled(enabled);
    }
    ShowRepeat();
    ShowStatus();
}

// Panel 1 shows the status key's text, followed by the detail after a space when there is one.
void TfrmExecute::ShowStatus() {
    const RunWindowStatus status = DeriveRunWindowStatus(facts);
    QString text = status.key ? Ids(status.key) : QString();
    if (!status.detail.isEmpty())
        text += QLatin1Char(' ') + status.detail;
    stbStatus->SetPanelText(1, text);
}

// The flag lasts until the next SetState clears it.
void TfrmExecute::ShowRunFailure() {
    ChangeFacts([](RunWindowFacts& f) { f.runFailure = true; });
}

void TfrmExecute::ShowRepeat() {
    // Checked only when a sequencer exists and has repeats cancelled.
    actExecCtrlCancelRepeat->setChecked(execTable && execTable->cancelRepeat());
}

// SetHideLastColumn comes first so that the grid below is built with it. The facts are changed
// last so the controls are derived once everything is set.
void TfrmExecute::Prepare(const TestRunSetup& setup) {
    SetHideLastColumn(setup.hideLastColumn);
    mainWindow = setup.mainWindow;
    edtDelay->setText(QString::number(setup.delayTimes));
    project = setup.project;
    execTable = setup.execTable;
    imgCheck->setVisible(setup.checkRepetition);
    imgWait->setVisible(setup.waitResponses);
    // Any value other than 1 or 2 becomes 0; for example, 3 sorts by connection.
    sortMode = setup.sortMode == 1 || setup.sortMode == 2 ? setup.sortMode : 0;
    (sortMode == 1   ? popOptionSortID
     : sortMode == 2 ? popOptionSortIP
                     : popOptionSortConnection)
        ->setChecked(true);
    setDelayTimes = setup.setDelayTimes;
    randomizeTrials = setup.randomizeTrials;
    const std::vector<int>& indexes = setup.scheduleIndexes;
    // scheduleNames runs in step with scheduleIndexes, and each item keeps its project schedule
    // index as data for ChosenSchedule. setup.chosen must be a valid position in both.
    if (!indexes.empty()) {
        for (size_t i = 0; i < indexes.size(); ++i)
            cboSchedule->addItem(setup.scheduleNames.at(qsizetype(i)), indexes[i]);
        cboSchedule->setCurrentIndex(setup.chosen);
        scheduleItemIndex = setup.chosen;
    }
    // Without a schedule that can run the grid has no trials, but answerers still join: they
    // get their columns beside the hidden placeholder as in any run.
    const CSchedule noTrials;
    // The chosen schedule is looked up by its project index, not by its position in the box.
    answers.BuildForSchedule(indexes.empty() ? noTrials
                                             : *project->GetSchedule(indexes[size_t(setup.chosen)]),
                             setup.training, hideLastColumn);

    // Mode 0 opens the window for execution; any other mode opens it for the questionnaire.
    if (setup.mode == 0)
        sbtnExecClick();
    else
        sbtnQuestionClick();
    ProjectTitle = setup.title;
    ProjectFileName = setup.fileName;
    rdbPlay = setup.indicators.play;
    rdbCorrect = setup.indicators.correct;
    rdbJudge = setup.indicators.judge;
    rdbYellow = setup.indicators.yellow;
    chkCheck = setup.checkRepetition;
    testRunList = setup.lists.testRunList;
    testRunStimList = setup.lists.testRunStimList;
    stimulusDurations = setup.stimulusDurations;
    requestBoundMs = setup.requestBoundMs;
    ChangeFacts([&setup](RunWindowFacts& f) {
        f.schedules = !setup.scheduleIndexes.empty();
        f.training = setup.training;
    });
}

void TfrmExecute::SetFullUser(bool full) {
    ChangeFacts([full](RunWindowFacts& f) { f.fullUser = full; });
}

// A stimulus is stopped only when a player actually changes and playback is active or starting.
// Handing over the same players leaves it running.
void TfrmExecute::SetPlayers(CSound* soundPlayer, CWaveRead* waveReader) {
    // A stimulus still playing stops on the players it began on, before they go.
    if ((soundPlayer != sound || waveReader != waveRead) && (playback.IsActive() || playback.IsStarting()))
        playback.Stop();
    sound = soundPlayer;
    waveRead = waveReader;
    // Nothing of the window may reach players that are gone, its destructor's stop included.
    playback.sound = soundPlayer;
    playback.waveRead = waveReader;
}

int TfrmExecute::SortMode() const {
    return sortMode;
}

// Kept for later rebuilds of the grid in BuildForSchedule, and passed to the grid at once.
void TfrmExecute::SetHideLastColumn(bool hide) {
    hideLastColumn = hide;
    answers.SetHideLastColumn(hide);
}

// An application that is shutting down closes without the protocol.
void TfrmExecute::closeEvent(QCloseEvent* e) {
    if (QCoreApplication::closingDown() || CanClose()) {
        e->accept();
        return;
    }
    e->ignore();
}

// Returns true only once FinishClose has set closeAccepted. Every other path refuses, and then
// either stays open or arranges a later close() through AfterWaits or a save reply.
bool TfrmExecute::CanClose() {
    if (closeAccepted)
        return true;
    // The protocol is already under way and waits for the service.
    if (closing)
        return false;
    // Asked while the window waits for a reply: the close, questions and all, follows it.
    if (exchange.IsWaiting()) {
        // closePending ensures that repeated close attempts while waiting queue only one deferred
        // close.
        if (!closePending) {
            closePending = true;
            exchange.AfterWaits([this] {
                closePending = false;
                close();
            });
        }
        return false;
    }
    // The window refuses the close in this state without saying why.
    if (facts.windowState == ExecWindowReady)
        return false;
    // The pass's late answers are awaited, for a bounded time: the close follows.
    if (facts.phase == PassPhase::AwaitingAnswers) {
        closeAfterAnswers = true;
        return false;
    }
    if (execTable && !NothingRuns(execTable->state()))
        return false;
    if (facts.resultsUnsaved) {
        switch (ShowMessage("IDS_46", UiServices::Kind::Confirmation, UiServices::Buttons::YesNoCancel)) {
        case UiServices::Answer::Yes:
            // closing blocks a second close attempt until the save reply clears it.
            closing = true;
            SaveTestResult([this](const StepEnd& end) {
                closing = false;
                // Results that could not be kept stay in the window instead of being lost.
                if (!end.failure)
                    CloseAfterResults();
            });
            return false;
        case UiServices::Answer::No:
            ChangeFacts([](RunWindowFacts& f) { f.resultsUnsaved = false; });
            break;
        default:
            return false;
        }
    }
    return CloseAfterResults();
}

// Always returns false: the real close follows in FinishClose once every reply waited for is in,
// so a questionnaire save started here is finished first.
bool TfrmExecute::CloseAfterResults() {
    if (questionnaireUnsaved) {
        switch (ShowMessage("IDS_47", UiServices::Kind::Confirmation, UiServices::Buttons::YesNoCancel)) {
        case UiServices::Answer::Yes:
            // btnSaveClick asks its own confirmation before saving.
            btnSaveClick();
            break;
        case UiServices::Answer::No:
            questionnaireUnsaved = false;
            break;
        default:
            return false;
        }
    }
    closing = true;
    exchange.AfterWaits([this] { FinishClose(); });
    return false;
}

// Non-responding terminals are dropped first. If any terminal still answers, the close stops here
// and the window enters ExecWindowEnding.
void TfrmExecute::FinishClose() {
    popOptionKillZappaClick();
    if (!terminals.empty()) {
        closing = false;
        SetState(ExecWindowEnding);
        return;
    }
    userSearchTimer->stop();
    completeTimer->stop();
    answersBoundTimer->stop();
    ChangeFacts([](RunWindowFacts& f) {
        if (f.phase == PassPhase::AwaitingAnswers)
            f.phase = PassPhase::None;
    });
    // Nothing under way or planned for the window has anything to add once it closes.
    exchange.Abandon();
    // The count is taken before endTest, so the notice reports what had been saved when the run
    // ended.
    const int saved = resultsSaved;
    // Status "10" is sent with endTest; the refused flag is not used here.
    exchange.EndTest(QStringLiteral("10"), [this, saved](const StepEnd& end, bool) {
        closing = false;
        const bool ended = !end.failure;
        if (ended) {
            // A delay that is not a whole number keeps the main window's previous one.
            int delay = 0;
            // For example, "250" passes 250 to the main window, while "2.5" fails ParseInt and
            // passes nothing.
            if (setDelayTimes && tamvik::ParseInt(edtDelay->text(), delay))
                setDelayTimes(delay);
        } else {
            ShowFailure(end);
        }
        // The main window takes the window down on this notice, also when the service did
        // not end the run. Posted only now: the window's client must live until the reply.
        if (mainWindow)
            PostMessage(mainWindow, WM_EXECUTE_EVENT, -1, saved);
        if (ended) {
            // closeAccepted lets this close() pass CanClose.
            closeAccepted = true;
            close();
        }
    });
}

// Saves only after the operator confirms.
void TfrmExecute::btnSaveClick() {
    if (ShowMessage("IDS_46", UiServices::Kind::Confirmation, UiServices::Buttons::YesNo) ==
        UiServices::Answer::Yes)
        SaveTestResult();
}

void TfrmExecute::cboScheduleClick() {
    // Reset at every activation, so only this choice's answer can cancel the change.
    scheduleChangeCancelled = false;
    if (!facts.resultsUnsaved)
        return;
    switch (ShowMessage("IDS_46", UiServices::Kind::Confirmation, UiServices::Buttons::YesNoCancel)) {
    case UiServices::Answer::Yes:
        // A disabled button ignores click(), and btnSaveClick asks for confirmation again before
        // saving.
        btnSave->click();
        // Results the service did not keep stay in the window, and so does their run.
        exchange.AfterWaits([this] {
            if (facts.resultsUnsaved)
                scheduleChangeCancelled = true;
        });
        break;
    case UiServices::Answer::No:
        ChangeFacts([](RunWindowFacts& f) { f.resultsUnsaved = false; });
        break;
    default:
        scheduleChangeCancelled = true;
        break;
    }
}

void TfrmExecute::popOptionPopup() {
    // Without a sequencer the items keep whatever marks they had.
    if (execTable) {
        popOptionCheck->setChecked(execTable->checkRepetition());
        popOptionWait->setChecked(execTable->waitResponses());
    }
}

// The mark follows the menu item even without a sequencer to receive it.
void TfrmExecute::popOptionCheckClick() {
    const bool on = popOptionCheck->isChecked();
    if (execTable)
        execTable->setCheckRepetition(on);
    imgCheck->setVisible(on);
}

void TfrmExecute::popOptionWaitClick() {
    const bool on = popOptionWait->isChecked();
    if (execTable)
        execTable->setWaitResponses(on);
    imgWait->setVisible(on);
}

// The prompt uses the locale's decimal point, and values from 0.1 to 10 inclusive are accepted.
// For example, "2,5" in a comma locale sets 2.5 seconds, "12" shows the prompt again as a warning,
// and text that cannot be read shows IDS_36.
void TfrmExecute::popOptionFeedBackClick() {
    const QChar d = QLocale().decimalPoint().at(0);
    const QString prompt = Ids("IDS_2") + QStringLiteral("0") + d + Ids("IDS_5") + d + Ids("IDS_6");
    QString text;
    if (!UiServices::Get().InputBox(this, Ids("IDS_34"), prompt, text))
        return;
    double value = 0.0;
    if (!tamvik::ParseReal(text, value, d)) {
        ShowMessage("IDS_36");
        return;
    }
    if (value >= 0.1 && value <= 10.0) {
        if (execTable)
            execTable->setFeedbackSeconds(value);
        return;
    }
    UiServices::Get().MessageText(this, prompt, windowTitle(), UiServices::Kind::Warning,
                                  UiServices::Buttons::Ok);
}

void TfrmExecute::popOptionCloseMethodClick() {
    // A mark nothing reads: the terminals it would shut down do not exist here.
}

void TfrmExecute::popOptionKillZappaClick() {
    // Erasing from the back keeps the indexes of the items not yet visited valid. The survivors
    // are then renumbered from 0; for example, of three terminals with the middle one silent, two
    // remain, numbered 0 and 1.
    for (size_t i = terminals.size(); i-- > 0;) {
        if (!terminals[i].responding)
            terminals.erase(terminals.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (size_t i = 0; i < terminals.size(); ++i)
        terminals[i].number = static_cast<int32_t>(i);
    ChangeFacts([this](RunWindowFacts& f) { f.terminals = !terminals.empty(); });
}

// The grid is reordered only when it already has a display order. Otherwise only the mode is kept
// for later.
void TfrmExecute::SortChange(QAction* item) {
    item->setChecked(true);
    sortMode = item->data().toInt();
    if (!answers.HasDisplayOrder())
        return;
    answers.RebuildDisplayOrder(item->data().toInt(), terminals);
}

// Stopping makes the timer fire once. Trials left unconfirmed stay news even after the move to
// idle.
void TfrmExecute::tmrAfterTimer() {
    tmrAfter->stop();
    // Trials whose answers could not be confirmed stay news until the operator acts.
    const PassEnd end = facts.passEnd;
    SetState(ExecWindowIdle);
    if (end == PassEnd::Unconfirmed || end == PassEnd::StoppedUnconfirmed)
        ChangeFacts([end](RunWindowFacts& f) { f.passEnd = end; });
}

void TfrmExecute::tbtnRepeatClick() {
    // Same as triggering the cancel-repeat action.
    actExecCtrlCancelRepeatExecute();
}

bool TfrmExecute::PollsAnswerers() const {
    // Active from a successful registration in Start until the close stops it.
    return userSearchTimer->isActive();
}

// Called by the exchange as its Host; the busy cursor and the waiting fact follow the operator's
// waits.
void TfrmExecute::ShowWaiting(bool waiting) {
    if (waiting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    ChangeFacts([waiting](RunWindowFacts& f) { f.waiting = waiting; });
}

void TfrmExecute::ReplayRunMessage(intptr_t wParam, intptr_t lParam) {
    // Held sequencer messages are replayed through the same handler as live ones, in their
    // original order.
    OnExecTableMessage(wParam, lParam);
}

bool TfrmExecute::Training() const {
    // Method 0 of the project counts as training; with no project, it does not.
    return project && project->GetMethod() == 0;
}

bool TfrmExecute::RunGoing() const {
    // True only while a sequencer exists and its state is not one where nothing runs.
    return execTable && !NothingRuns(execTable->state());
}

// Returns null when there is no project, no item is chosen, or the item's data falls outside the
// project's schedule count.
CSchedule* TfrmExecute::ChosenSchedule() const {
    if (!project || cboSchedule->currentIndex() < 0)
        return nullptr;
    const int index = cboSchedule->currentData().toInt();
    return index >= 0 && index < project->GetScheduleCount() ? project->GetSchedule(index) : nullptr;
}
