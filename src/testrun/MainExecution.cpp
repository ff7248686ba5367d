// The test start of the main window: the commands that open a test-run window, the
// hand-over to it, the lists it registers, and the rights of that window.
#include "TestRunLauncher.h"

#include "AsyncServiceClient.h"
#include "Cexectable.h"
#include "Cproject.h"
#include "Csch.h"
#include "ExecuteUnit.h"
#include "MainSettings.h"
#include "MainWindowTexts.h"
#include "OptionIni.h"
#include "OutputSelection.h"
#include "ReplyRecord.h"
#include "ServiceForm.h"
#include "StringGrid.h"
#include "TestRunLists.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace {

// The service's record of a project, asked with the account of Option.ini.
QStringList ProjectLookUpLines(const QString& path, QString* url) {
    // Reads the service address into *url and the account from Option.ini; the project path goes
    // through ReplacePlusForService before it is sent as TMV_NAME.
    QString folder, id, password;
    LoadOptionSettings(folder, *url, id, password, false);
    return {FormLine(QStringLiteral("USER_ID"), id), FormLine(QStringLiteral("USER_PWD"), password),
            FormLine(QStringLiteral("TMV_NAME"), ReplacePlusForService(path))};
}

void ShowWarning(QWidget* window, const char* key) {
    MainWindowTexts::ShowMessage(window, key, UiServices::Kind::Warning);
}

} // namespace

// What a start has made before it waits for the service.
struct TestRunLauncher::Start {
    // 0 for the test start of actExecShow, 1 for the questionnaire start of actExecQst;
    // StartExecution fails on any other value.
    int mode = 0;
    // names and indexes stay parallel: names[i] is the caption of tab indexes[i].
    QStringList names;
    std::vector<int> indexes;
    // A position in indexes, names and the window's schedule combo box, not a tab index.
    int chosen = 0;
    // One entry per stimulus in project order; an empty string where the wave file could not be
    // probed.
    std::vector<QString> durations;
    TestRunLists lists;
    bool training = false;
    // Called with true when the window was shown and started, with false when the start gave up.
    std::function<void(bool)> done;
};

// The main window is the connections' context, so the commands stop reaching this launcher once
// that window is destroyed.
TestRunLauncher::TestRunLauncher(Host& host, tamvik::AsyncServiceClient& client, QAction* actExecShow,
                                 QAction* actExecQst)
    : host(host), client(client) {
    QObject::connect(actExecShow, &QAction::triggered, host.Window(), [this] { actExecShowExecute(); });
    QObject::connect(actExecQst, &QAction::triggered, host.Window(), [this] { actExecQstExecute(); });
}

TestRunLauncher::~TestRunLauncher() = default;

TfrmExecute* TestRunLauncher::ExecuteWindow() const {
    return frmExecute;
}

void TestRunLauncher::BeginStart() {
    starting = true;
    host.ShowWaiting(true, true);
}

// A second call does nothing, so each failure path can end the start without turning the waiting
// display off twice.
void TestRunLauncher::EndStart() {
    if (!starting)
        return;
    starting = false;
    host.ShowWaiting(false, true);
}

void TestRunLauncher::actExecShowExecute() {
    // One start at a time: the commands are held while one waits, and a trigger that
    // slips through does nothing.
    if (starting || frmExecute)
        return;
    CProject& project = host.Project();
    // A project without a title gets the same message as a project the service does not hold.
    if (project.GetGeneral()->title.trimmed().isEmpty()) {
        ShowWarning(host.Window(), "IDS_311");
        return;
    }
    // A schedule cell that does not read is named before anything starts.
    if (!host.StoreShownSchedule())
        return;
    QString url;
    const QStringList lines = ProjectLookUpLines(project.GetFileName(), &url);
    client.Configure([](tamvik::ServiceClient& worker) {
        worker.SetConnectTimeout(30000);
        worker.SetReadTimeout(30000);
    });
    BeginStart();
    // Each reply is checked against the generation it was sent in; CancelStart increments it, so a
    // reply to a cancelled start returns without touching anything.
    const uint64_t sentIn = generation;
    client.PostForm(url + QStringLiteral("getTmvInfo"), EncodeFormBody(lines),
                    [this, sentIn](const tamvik::ServiceResult& result) {
                        if (sentIn != generation)
                            return;
                        // No connection: nothing is shown and nothing starts.
                        if (!result.ok())
                            return EndStart();
                        if (!ReplyTestC(ParseKeyValueText(ServiceReplyText(result.body)))) {
                            EndStart();
                            return ShowWarning(host.Window(), "IDS_311");
                        }
                        // starting is already set, so StartExecution does not begin the wait
                        // again; only mode 0 passes this service check first.
                        StartExecution(0, [this](bool shown) {
                            if (!shown)
                                ShowWarning(host.Window(), "IDS_311");
                        });
                    });
}

void TestRunLauncher::actExecQstExecute() {
    if (starting || frmExecute)
        return;
    // The questionnaire start skips the title and service checks of actExecShowExecute.
    if (!host.StoreShownSchedule())
        return;
    StartExecution(1, [this](bool shown) {
        if (!shown)
            ShowWarning(host.Window(), "IDS_275");
    });
}

void TestRunLauncher::LockForExecution(bool locked) {
    // The commands keep their own state: the test run only holds them, so the close gives
    // back exactly what the start took (menus and the tool buttons that show them included).
    host.HoldBusyCommands(locked);
    host.LockPanels(locked);
}

// Runs straight through to the window's creation, then goes on in ContinueStart once the account
// is checked and in FinishStart once the project's record is read; each failure ends the wait and
// calls done(false).
void TestRunLauncher::StartExecution(int mode, std::function<void(bool shown)> done) {
    if (!starting)
        BeginStart();
    CProject& project = host.Project();
    host.CommitEdits();

    Start start;
    start.mode = mode;
    start.done = std::move(done);
    // Captures start by reference; it is used only before start is copied into the authentication
    // callback.
    const auto fail = [this, &start] {
        EndStart();
        start.done(false);
    };
    for (const auto& [index, caption] : host.RunnableSchedules()) {
        start.names << caption;
        start.indexes.push_back(index);
    }
    const std::vector<int>& indexes = start.indexes;
    // Mode 0 needs a runnable schedule, mode 1 a questionnaire with terms; mode 1 may go on with
    // no schedule at all.
    if ((mode == 0 && indexes.empty()) || (mode == 1 && project.GetQuestionnaire()->GetTermCount() == 0) ||
        (mode != 0 && mode != 1))
        return fail();

    // The run and the main window show one schedule: when the selected tab cannot run,
    // the first that can is shown before its lists are built.
    if (!indexes.empty()) {
        const int tab = host.ShownSchedule();
        const auto it = std::find(indexes.begin(), indexes.end(), tab);
        // For example, with indexes {0, 2, 3}: tab 2 shown gives chosen 1 and nothing changes; tab
        // 1 shown gives chosen 0, and tab 0 is shown instead.
        start.chosen = it == indexes.end() ? 0 : static_cast<int>(it - indexes.begin());
        if (indexes[size_t(start.chosen)] != tab)
            host.ShowRunSchedule(indexes[size_t(start.chosen)]);
    }

    // The lists and the durations are made before any window: a stimulus that cannot be
    // measured stops the start while nothing has changed yet.
    CStimuli* stimuli = project.GetStimuli();
    for (int i = 0; i < stimuli->GetCount(); ++i) {
        int channels = 0, bits = 0, rate = 0;
        uint32_t frames = 0;
        const QString path = project.GetWorkFolder() + (*stimuli)[i].fileName;
        // ProbeWaveFile fills the format; only frames and rate reach DurationText.
        start.durations.push_back(host.ProbeWaveFile(path, &channels, &bits, &rate, &frames)
                                      ? DurationText(frames, rate)
                                      : QString());
    }
    // Method 0 counts as training: the answer grid gets its two extra columns and feedback can be
    // enabled.
    start.training = project.GetMethod() == 0;
    start.lists = {QStringLiteral("TEST_RUN_LIST="), QStringLiteral("TEST_RUN_STIM_LIST=")};
    if (!indexes.empty()) {
        // Read after ShowRunSchedule above, so the lists come from the schedule the run will show.
        const CSchedule* schedule = project.GetSchedule(host.ShownSchedule());
        const int positions = schedule->GetStimulusCount();
        std::vector<TestRunTrial> trials;
        const std::vector<std::vector<QString>> rows = host.ShownScheduleRows();
        for (size_t row = 0; row < rows.size(); ++row) {
            // Grid rows past the stored trials have no stored correct answer and pass -1.
            const int stored =
                int(row) < schedule->GetTrialCount() ? schedule->trials[row].correctAnswer : -1;
            trials.push_back(TestRunTrialFromGridRow(rows[row], positions, start.training, stored));
        }
        const std::vector<QString>& durations = start.durations;
        const auto duration = [&durations](const QString& id) {
            bool ok = false;
            // Stimulus ids count from 1: id "1" gives durations[0]; "0", a number past the stimuli
            // or a non-number gives an empty string.
            const int n = id.toInt(&ok);
            return ok && n >= 1 && size_t(n) <= durations.size() ? durations[size_t(n - 1)] : QString();
        };
        if (!WriteTestRunLists(trials, duration, start.lists))
            return fail();
    }

    // The window exists before the account check, so SetFullExecUser can set its rights; from here
    // frmExecute also holds off further triggers.
    frmExecute = new TfrmExecute(host.Window());
    const uint64_t sentIn = generation;
    // start is copied into the callback, as this local is gone by the time the service answers.
    AuthenticateExecUser([this, sentIn, start] {
        if (sentIn == generation)
            ContinueStart(start);
    });
}

void TestRunLauncher::ContinueStart(const Start& start) {
    TfrmExecute* w = frmExecute;
    // frmExecute is null once TakeBackWindow has run, as on a close reported through
    // OnExecuteMessage.
    if (!w) {
        // The window went while the service answered.
        EndStart();
        return start.done(false);
    }
    CProject& project = host.Project();
    MainSettings& settings = host.Settings();
    CExecTable& execTable = host.ExecTable();
    w->SetHideLastColumn(settings.selfTraining);
    w->mainWindow = host.handle();
    w->edtDelay->setText(QString::number(settings.delayTimes));
    w->project = &project;
    w->execTable = &execTable;
    host.SupplyOutput(w);
    w->textSubjectIds = 1;
    w->imgCheck->setVisible(execTable.checkRepetition());
    w->imgWait->setVisible(execTable.waitResponses());
    (settings.sortMode == 1   ? w->popOptionSortID
     : settings.sortMode == 2 ? w->popOptionSortIP
                              : w->popOptionSortConnection)
        ->setChecked(true);
    // isVisible reflects SetFullExecUser, which hides the action from a user without full rights,
    // so feedback needs both training and those rights.
    w->popOptionFeedBack->setEnabled(start.training && w->popOptionFeedBack->isVisible());
    w->btnExecute->setEnabled(false);
    w->setDelayTimes = [this](int value) { host.SetDelayTimes(value); };
    w->randomizeTrials = [this] { host.RandomizeTrials(); };
    // Without a schedule, as in a questionnaire start, the sequencer's options have nothing to act
    // on.
    if (start.indexes.empty()) {
        for (QAction* a : {w->popOptionCheck, w->popOptionWait, w->popOptionFeedBack})
            a->setEnabled(false);
    } else {
        for (size_t i = 0; i < start.indexes.size(); ++i)
            w->cboSchedule->addItem(start.names.at(qsizetype(i)), start.indexes[i]);
        w->cboSchedule->setCurrentIndex(start.chosen);
        w->scheduleItemIndex = start.chosen;
        BuildAnswerGrid(*w, *project.GetSchedule(start.indexes[size_t(start.chosen)]), start.training);
    }

    // The main window is held before either start button of the run window is clicked;
    // OnExecuteMessage or CancelStart gives it back.
    LockForExecution(true);
    host.HideOtherWindows();

    if (start.mode == 0)
        w->sbtnExecClick();
    else
        w->sbtnQuestionClick();
    w->ProjectTitle->setText(project.GetGeneral()->title);
    w->ProjectFileName->setText(project.GetFileName());
    const Host::Indicators indicators = host.IndicatorChoices();
    // The indicators reach the run window as "1" or "0" texts on its radio buttons, and the same
    // texts are saved under the project's file name.
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    w->rdbPlay->setText(flag(indicators.play));
    w->rdbCorrect->setText(flag(indicators.correct));
    w->rdbJudge->setText(flag(indicators.judge));
    w->rdbYellow->setText(flag(indicators.yellow));
    w->chkCheck->setText(flag(execTable.checkRepetition()));
    const QString archive = project.GetFileName();
    // Only the file name is the key: "/data/a.tmv" gives "a.tmv", and a name with no '/' gives
    // lastIndexOf -1, so mid(0) keeps it whole.
    SaveRdbSettings(archive.mid(archive.lastIndexOf(QLatin1Char('/')) + 1), w->rdbPlay->text(),
                    w->rdbJudge->text(), w->rdbCorrect->text(), w->rdbYellow->text());
    w->testRunList = start.lists.testRunList;
    w->testRunStimList = start.lists.testRunStimList;
    FinishStart(start, archive);
}

// The record is asked for again after the window is filled; its TMV_SEQ goes to the window, and
// only then is the window shown and started.
void TestRunLauncher::FinishStart(const Start& start, const QString& archive) {
    // The service's record of the project; the start ends when the service does not hold
    // it or cannot be reached.
    QString url;
    const QStringList lines = ProjectLookUpLines(archive, &url);
    client.Configure([](tamvik::ServiceClient& worker) {
        worker.SetConnectTimeout(30000);
        worker.SetReadTimeout(30000);
    });
    const uint64_t sentIn = generation;
    client.PostForm(url + QStringLiteral("getTmvInfo"), EncodeFormBody(lines),
                    [this, sentIn, start](const tamvik::ServiceResult& result) {
                        if (sentIn != generation)
                            return;
                        const ReplyRecord record =
                            ParseKeyValueText(result.ok() ? ServiceReplyText(result.body) : QString());
                        // The close path of OnExecuteMessage runs with lParam 0, so the main
                        // window is given back without marking the project modified.
                        if (!result.ok() || !ReplyTestC(record)) {
                            // A half-made start is undone as a close would: nothing stays locked.
                            OnExecuteMessage(-1, 0);
                            EndStart();
                            start.done(false);
                            return;
                        }
                        TfrmExecute* w = frmExecute;
                        if (!w) {
                            EndStart();
                            return start.done(false);
                        }
                        w->projectSeq = ReplyValue(record, QStringLiteral("TMV_SEQ"));
                        w->stimulusDurations = start.durations;
                        // The wait ends before show and Start, so the waiting display is gone when
                        // the run window appears.
                        EndStart();
                        w->show();
                        w->Start();
                        start.done(true);
                    });
}

// Only a start still waiting is cancelled; the generation step makes every pending reply or
// callback of it return unheard, so its done is not called.
void TestRunLauncher::CancelStart() {
    if (!starting)
        return;
    ++generation;
    if (frmExecute) {
        LockForExecution(false);
        host.TestRunClosed();
        TakeBackWindow();
    }
    EndStart();
}

void TestRunLauncher::BuildAnswerGrid(TfrmExecute& w, const CSchedule& schedule, bool training) {
    StringGrid* grid = w.asgdResponse;
    // Training grids get four columns, others two; column 0 and, in training, columns 2 and 3 are
    // fitted to their widest cell plus 12 pixels.
    grid->SetColCount(training ? 4 : 2);
    grid->SetFixedCols(1);
    grid->SetFixedRows(2);
    w.RebuildTrialRows(schedule); // with the headings
    // Measured after RebuildTrialRows, so the headings and every trial row count toward each
    // width.
    const QFontMetrics metrics(grid->font());
    const auto fit = [&](int col) {
        int width = 0;
        for (int row = 0; row < grid->RowCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(grid->Cell(col, row)));
        grid->SetColWidth(col, width + 12);
    };
    fit(0);
    if (training) {
        fit(2);
        fit(3);
    }
    grid->verticalHeader()->setDefaultSectionSize(metrics.height() + 5);
    // Column 1 is kept but hidden at width 0.
    grid->SetColWidth(1, 0);
    grid->HideColumn(1);
    // The columns were just rebuilt, so the window's own hideLastColumn choice is applied again.
    w.SetHideLastColumn(w.hideLastColumn);
}

void TestRunLauncher::AuthenticateExecUser(std::function<void()> then) {
    QString folder, url, id, password;
    LoadOptionSettings(folder, url, id, password, false);
    // Rights start full; an empty id or password, or one that is "0", makes them limited without
    // asking the service, and then runs straight away.
    SetFullExecUser(true);
    if (id.isEmpty() || password.isEmpty() || id == QStringLiteral("0") || password == QStringLiteral("0")) {
        SetFullExecUser(false);
        then();
        return;
    }
    client.Configure([](tamvik::ServiceClient& worker) {
        worker.SetConnectTimeout(30000);
        worker.SetReadTimeout(30000);
    });
    const QStringList lines{FormLine(QStringLiteral("USER_ID"), id),
                            FormLine(QStringLiteral("USER_PWD"), password)};
    const QString address = url + QStringLiteral("userAuth");
    const uint64_t sentIn = generation;
    client.PostForm(address, EncodeFormBody(lines),
                    [this, sentIn, address, then = std::move(then)](const tamvik::ServiceResult& result) {
                        if (sentIn != generation)
                            return;
                        // A failed request also limits the rights and shows the address with the
                        // error, and the start still goes on.
                        if (!result.ok()) {
                            SetFullExecUser(false);
                            MainWindowTexts::ShowMessage(host.Window(), "IDS_546",
                                                         address + QStringLiteral(": ") + result.error,
                                                         UiServices::Kind::Error);
                            // The box may have outlasted the start (the window closed meanwhile).
                            if (sentIn != generation)
                                return;
                            then();
                            return;
                        }
                        const ReplyRecord record = ParseKeyValueText(ServiceReplyText(result.body));
                        const QString answer = ReplyValue(record, QStringLiteral("API_RESULT"));
                        // Limited when API_RESULT is "1", or "0" with USER_AUTH other than "0";
                        // API_RESULT "0" with USER_AUTH "0" keeps full rights, as does any other
                        // API_RESULT.
                        if ((answer == QStringLiteral("0") &&
                             ReplyValue(record, QStringLiteral("USER_AUTH")) != QStringLiteral("0")) ||
                            answer == QStringLiteral("1"))
                            SetFullExecUser(false);
                        then();
                    });
}

void TestRunLauncher::SetFullExecUser(bool full) {
    // Does nothing without a window; otherwise each terminal and option command is shown and
    // enabled together, following full.
    TfrmExecute* w = frmExecute;
    if (!w)
        return;
    for (QAction* a : {w->popTermCtrlSleepOn, w->popTermCtrlSleepOff, w->popTermCtrlSetSubID}) {
        a->setVisible(full);
        a->setEnabled(full);
    }
    w->sbtnOption->setVisible(full);
    w->sbtnOption->setEnabled(full);
    w->popOptionSort->menuAction()->setVisible(full);
    w->popOptionSort->setEnabled(full);
    for (QAction* a : {w->popOptionCheck, w->popOptionWait, w->popOptionFeedBack, w->popOptionCloseMethod,
                       w->popOptionKillZappa}) {
        a->setVisible(full);
        a->setEnabled(full);
    }
}

void TestRunLauncher::OnExecuteMessage(intptr_t wParam, intptr_t lParam) {
    // wParam 1 with a non-negative lParam shows tab lParam in the main window; wParam -1 is the
    // window's close, with lParam 1 marking the project modified; any other message is ignored.
    if (wParam == 1 && lParam >= 0) {
        host.ShowRunSchedule(static_cast<int>(lParam));
        return;
    }
    if (wParam != -1)
        return;
    if (lParam == 1)
        host.SetModified(true);
    // The close gives back the main window's commands and panels, reports the close, checks the
    // user's account again and then takes the window back.
    LockForExecution(false);
    host.TestRunClosed();
    host.AuthenticateUser();
    TakeBackWindow();
}

void TestRunLauncher::TakeBackWindow() {
    if (!frmExecute)
        return;
    MainSettings& settings = host.Settings();
    // The checked sort goes back into the settings, so the next start checks the same item.
    if (frmExecute->popOptionSortID->isChecked())
        settings.sortMode = 1;
    else if (frmExecute->popOptionSortIP->isChecked())
        settings.sortMode = 2;
    else
        settings.sortMode = 0;
    // Later: the window may still be inside the handler that asked for its close.
    frmExecute->deleteLater();
    // Cleared now rather than at deletion, so a new start and every pending callback see no window
    // at once.
    frmExecute = nullptr;
}
