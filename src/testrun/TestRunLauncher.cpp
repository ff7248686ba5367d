// The test start of the main window: the commands that open a test-run window, the
// hand-over to it, the lists it registers, and the rights of that window.
#include "TestRunLauncher.h"

#include "AsyncServiceClient.h"
#include "Cexectable.h"
#include "Cproject.h"
#include "Csch.h"
#include "ExecuteServiceExchange.h"
#include "ExecuteUnit.h"
#include "MainSettings.h"
#include "MainWindowTexts.h"
#include "Named.h"
#include "OptionIni.h"
#include "OutputSelection.h"
#include "OwnedWindow.h"
#include "ReplyRecord.h"
#include "ScheduleFault.h"
#include "ServiceForm.h"
#include "StimulusPlayback.h"
#include "TestRunLists.h"
#include "TestRunSetup.h"
#include "UnplayableStimulus.h"
#include "WaveHeaderBatch.h"

#include <QAction>
#include <algorithm>
#include <utility>

namespace {

// The service's record of a project, asked with the account of Option.ini.
QStringList ProjectLookUpLines(const QString& path, QString* url) {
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
    int mode = 0;
    QStringList names;
    std::vector<int> indexes;
    int chosen = 0;
    std::vector<QString> durations;
    TestRunLists lists;
    bool training = false;
    std::function<void(StartEnd)> done;
};

TestRunLauncher::TestRunLauncher(OwnerContext& context, Host& host, OperatorLogin& login,
                                 CExecTable& sequencer, const OutputSelection& output,
                                 tamvik::AsyncServiceClient& client)
    : context(context), host(host), login(login), sequencer(sequencer), output(output), client(client),
      actExecShow(Named(new QAction(context.Window()), "actExecShow")),
      actExecQst(Named(new QAction(context.Window()), "actExecQst")) {
    QObject::connect(actExecShow, &QAction::triggered, context.Window(), [this] { actExecShowExecute(); });
    QObject::connect(actExecQst, &QAction::triggered, context.Window(), [this] { actExecQstExecute(); });
}

void TestRunLauncher::Attach(RunSchedules& shownSchedules, const IndicatorSource& panel) {
    schedules = &shownSchedules;
    indicators = &panel;
}

void TestRunLauncher::WriteCorrectAnswers(const CSchedule& schedule) {
    if (TfrmExecute* w = frmExecute)
        w->WriteCorrectAnswers(schedule);
}

TestRunLauncher::~TestRunLauncher() {
    // The window may outlive the launcher (it goes with the main window's children).
    ReleaseWindow();
}

void TestRunLauncher::HoldWindow(TfrmExecute* window) {
    ReleaseWindow();
    frmExecute = window;
    windowGone =
        QObject::connect(window, &TfrmExecute::aboutToBeDestroyed, window, [this] { ReleaseWindow(); });
    actExecQstUpdate();
    host.TestRunOpened();
}

void TestRunLauncher::ReleaseWindow() {
    QObject::disconnect(windowGone);
    frmExecute = nullptr;
}

TfrmExecute* TestRunLauncher::ExecuteWindow() const {
    return frmExecute;
}

void TestRunLauncher::BeginStart() {
    starting = true;
    unreachableTold = false;
    host.ShowWaiting(true, true);
}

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
    CProject& project = context.Project();
    if (project.GetGeneral()->title.trimmed().isEmpty()) {
        MainWindowTexts::ShowMessage(context.Window(), "IDS_311",
                                     QStringLiteral("the project has no title (File > Project Information)"),
                                     UiServices::Kind::Warning);
        return;
    }
    // A schedule cell that does not read is named before anything starts.
    if (!schedules->StoreShownSchedule())
        return;
    QString url;
    const QStringList lines = ProjectLookUpLines(project.GetFileName(), &url);
    BeginStart();
    const uint64_t sentIn = generation;
    const QString address = url + QStringLiteral("getTmvInfo");
    client.PostForm(address, EncodeFormBody(lines), host.RequestOptions(),
                    [this, sentIn, address](tamvik::ServiceResult result) {
                        if (sentIn != generation)
                            return;
                        // No answer: nothing starts, and the user learns why.
                        if (!RequireServiceReply(result, address)) {
                            EndStart();
                            return TellUnreachable(address, result.error);
                        }
                        const QString reply = ServiceReplyText(result.body);
                        if (!ReplyTestC(ParseKeyValueText(reply))) {
                            EndStart();
                            return ShowWarning(context.Window(), "IDS_311");
                        }
                        // Known, but under no number: a run registered so would never reach
                        // the project.
                        QString noNumber;
                        if (!ReplyGivesNumber(reply, QStringLiteral("TMV_SEQ"), noNumber)) {
                            EndStart();
                            MainWindowTexts::ShowMessage(context.Window(), "IDS_311",
                                                         address + QStringLiteral(": ") + noNumber,
                                                         UiServices::Kind::Warning);
                            return;
                        }
                        StartExecution(0, [this](StartEnd end) {
                            if (end == StartEnd::Refused)
                                ShowRefusal("IDS_311");
                        });
                    });
    ticket = client.LastSent();
}

void TestRunLauncher::actExecQstExecute() {
    if (starting || frmExecute)
        return;
    if (!schedules->StoreShownSchedule())
        return;
    StartExecution(1, [this](StartEnd end) {
        if (end == StartEnd::Refused)
            ShowRefusal("IDS_275");
    });
}

void TestRunLauncher::actExecQstUpdate() {
    actExecQst->setEnabled(context.Project().GetQuestionnaire()->GetTermCount() > 0 && frmExecute == nullptr);
}

void TestRunLauncher::LockForExecution(bool locked) {
    // The commands keep their own state: the test run only holds them, so the close gives
    // back exactly what the start took (menus and the tool buttons that show them included).
    host.HoldBusyCommands(locked);
    host.LockPanels(locked);
}

void TestRunLauncher::StartExecution(int mode, std::function<void(StartEnd end)> done) {
    if (!starting)
        BeginStart();
    CProject& project = context.Project();
    host.CommitEdits();
    refusedBecause.clear();

    Start start;
    start.mode = mode;
    start.done = std::move(done);
    const auto fail = [this, &start] {
        EndStart();
        start.done(StartEnd::Refused);
    };
    for (const auto& [index, caption] : schedules->RunnableSchedules()) {
        start.names << caption;
        start.indexes.push_back(index);
    }
    const std::vector<int>& indexes = start.indexes;
    if (mode == 0 && indexes.empty()) {
        // Which schedule cannot run, and why: each one's first fault on a line of its own.
        QStringList faults;
        for (int i = 0; i < project.GetScheduleCount(); ++i)
            faults << project.GetSchedule(i)->name + QStringLiteral(": ") + ScheduleFault(project, i);
        refusedBecause =
            faults.isEmpty() ? QStringLiteral("the project has no schedule") : faults.join(QLatin1Char('\n'));
        return fail();
    }
    if ((mode == 1 && project.GetQuestionnaire()->GetTermCount() == 0) || (mode != 0 && mode != 1))
        return fail();

    // The run and the main window show one schedule: when the selected tab cannot run,
    // the first that can is shown before its lists are built.
    if (!indexes.empty()) {
        const int tab = schedules->ShownTab();
        const auto it = std::find(indexes.begin(), indexes.end(), tab);
        start.chosen = it == indexes.end() ? 0 : static_cast<int>(it - indexes.begin());
        if (indexes[size_t(start.chosen)] != tab)
            schedules->ShowChosenSchedule(indexes[size_t(start.chosen)]);
    }

    // The lists and the durations are made before any window: a stimulus that cannot be
    // measured stops the start while nothing has changed yet. The stimuli are checked off
    // the window thread, all under one bound, so a drive that stops answering costs the
    // start that bound once while the window answers.
    CStimuli* stimuli = project.GetStimuli();
    QStringList paths;
    for (int i = 0; i < stimuli->GetCount(); ++i)
        if (!(*stimuli)[i].fileName.isEmpty())
            paths << project.GetWorkFolder() + (*stimuli)[i].fileName;
    WaveHeaderBatch::Start(stimulusChecks, paths,
                           [this, start](const std::vector<WaveHeaderBatch::Result>& results) mutable {
                               StimuliChecked(std::move(start), results);
                           });
}

uint64_t TestRunLauncher::ProjectIdentity() const {
    return context.Project().Identity();
}

void TestRunLauncher::StimuliChecked(Start start, const std::vector<WaveHeaderBatch::Result>& results) {
    CProject& project = context.Project();
    const auto fail = [this, &start] {
        EndStart();
        start.done(StartEnd::Refused);
    };
    // What each stimulus's check found, under the name the list shows it by.
    CStimuli* stimuli = project.GetStimuli();
    std::vector<CheckedFile> checked;
    for (int i = 0; i < stimuli->GetCount(); ++i) {
        const CStimulus& stimulus = (*stimuli)[i];
        const QString path = project.GetWorkFolder() + stimulus.fileName;
        CheckedFile file{ShownStimulusName({i + 1, stimulus.orgFileName}), WaveFileFit::Unreadable, {}};
        const auto found = std::find_if(results.begin(), results.end(),
                                        [&](const WaveHeaderBatch::Result& r) { return r.path == path; });
        if (!stimulus.fileName.isEmpty() && found != results.end()) {
            file.fit = found->fit;
            file.facts = found->facts;
        }
        const bool plays = file.fit == WaveFileFit::Playable &&
                           FitWaveFactsToDevice(output, file.facts) == WaveFileFit::Playable;
        start.durations.push_back(plays ? DurationText(file.facts.frames, file.facts.rate) : QString());
        checked.push_back(file);
    }
    start.training = project.GetMethod() == 0;
    start.lists = {QStringLiteral("TEST_RUN_LIST="), QStringLiteral("TEST_RUN_STIM_LIST=")};
    if (!start.indexes.empty()) {
        const CSchedule* schedule = project.GetSchedule(schedules->ShownTab());
        const int positions = schedule->GetStimulusCount();
        std::vector<TestRunTrial> trials;
        const std::vector<std::vector<QString>> rows = schedules->ShownRows();
        for (size_t row = 0; row < rows.size(); ++row) {
            const int stored =
                int(row) < schedule->GetTrialCount() ? schedule->trials[row].correctAnswer : -1;
            trials.push_back(TestRunTrialFromGridRow(rows[row], positions, start.training, stored));
        }
        const std::vector<QString>& durations = start.durations;
        // The stimulus a number text names, from 1; 0 for none.
        const auto number = [&durations](const QString& id) {
            bool ok = false;
            const int n = id.toInt(&ok);
            return ok && n >= 1 && size_t(n) <= durations.size() ? n : 0;
        };
        const auto duration = [&](const QString& id) {
            const int n = number(id);
            return n > 0 ? durations[size_t(n - 1)] : QString();
        };
        QString failed;
        if (!WriteTestRunLists(trials, duration, start.lists, &failed)) {
            // Every stimulus the trials present that the output does not play, or whose
            // check got no answer: say which and why.
            std::vector<bool> presented(checked.size() + 1);
            for (const TestRunTrial& trial : trials)
                for (const QString& id : trial.stimuli)
                    presented[size_t(number(id))] = true;
            std::vector<CheckedFile> unplayable;
            for (size_t n = 1; n < presented.size(); ++n)
                if (presented[n] && durations[n - 1].isEmpty())
                    unplayable.push_back(checked[n - 1]);
            refusedBecause = UnplayableTexts(output, unplayable).join(QLatin1Char('\n'));
            return fail();
        }
    }

    HoldWindow(OwnedWindow(new TfrmExecute(context.Window())));
    const uint64_t sentIn = generation;
    AuthenticateExecUser([this, sentIn, start] {
        if (sentIn == generation)
            ContinueStart(start);
    });
}

void TestRunLauncher::ContinueStart(const Start& start) {
    TfrmExecute* w = frmExecute;
    if (!w) {
        // The window went while the service answered.
        EndStart();
        return start.done(StartEnd::Refused);
    }
    CProject& project = context.Project();
    MainSettings& settings = context.Settings();
    CExecTable& execTable = sequencer;
    host.SupplyOutput(w);
    TestRunSetup setup;
    setup.project = &project;
    setup.execTable = &execTable;
    setup.mainWindow = context.handle();
    setup.delayTimes = settings.delayTimes;
    setup.sortMode = settings.sortMode;
    setup.training = start.training;
    setup.hideLastColumn = settings.selfTraining;
    setup.mode = start.mode;
    setup.scheduleNames = start.names;
    setup.scheduleIndexes = start.indexes;
    setup.chosen = start.chosen;
    setup.title = project.GetGeneral()->title;
    setup.fileName = project.GetFileName();
    setup.indicators = indicators->IndicatorChoices();
    setup.checkRepetition = execTable.checkRepetition();
    setup.waitResponses = execTable.waitResponses();
    setup.lists = start.lists;
    setup.stimulusDurations = start.durations;
    if (const int bound = host.RequestOptions().totalMs; bound > 0)
        setup.requestBoundMs = bound;
    setup.setDelayTimes = [this](int value) { context.Settings().delayTimes = value; };
    setup.randomizeTrials = [this] { schedules->RandomizeTrials(); };
    w->Prepare(setup);

    LockForExecution(true);
    host.HideOtherWindows();

    const QString archive = project.GetFileName();
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    SaveRdbSettings(archive.mid(archive.lastIndexOf(QLatin1Char('/')) + 1), flag(setup.indicators.play),
                    flag(setup.indicators.judge), flag(setup.indicators.correct),
                    flag(setup.indicators.yellow));
    FinishStart(start, archive);
}

void TestRunLauncher::FinishStart(const Start& start, const QString& archive) {
    // The service's record of the project; the start ends when the service does not hold
    // it or cannot be reached.
    QString url;
    const QStringList lines = ProjectLookUpLines(archive, &url);
    const uint64_t sentIn = generation;
    const QString address = url + QStringLiteral("getTmvInfo");
    client.PostForm(address, EncodeFormBody(lines), host.RequestOptions(),
                    [this, sentIn, start, address](tamvik::ServiceResult result) {
                        if (sentIn != generation)
                            return;
                        RequireServiceReply(result, address);
                        const QString reply = result.ok() ? ServiceReplyText(result.body) : QString();
                        const ReplyRecord record = ParseKeyValueText(reply);
                        // The project's number goes with the registration: never one longer
                        // than a number can be.
                        if (result.ok() &&
                            !ReplyFieldFits(record, QStringLiteral("TMV_SEQ"), kRunNumberLimit, result.error))
                            result.status = tamvik::ServiceResult::Status::Failed;
                        // A project known under no number is refused as an unknown one, saying
                        // what came back: the run's results would never reach it.
                        QString noNumber;
                        if (result.ok() && ReplyTestC(record) &&
                            !ReplyGivesNumber(reply, QStringLiteral("TMV_SEQ"), noNumber))
                            refusedBecause = address + QStringLiteral(": ") + noNumber;
                        if (!result.ok() || !ReplyTestC(record) || !noNumber.isEmpty()) {
                            // A half-made start is undone as a close would: nothing stays locked.
                            OnExecuteMessage(-1, 0);
                            EndStart();
                            if (result.ok())
                                return start.done(StartEnd::Refused);
                            TellUnreachable(address, result.error);
                            return start.done(StartEnd::Unreachable);
                        }
                        TfrmExecute* w = frmExecute;
                        if (!w) {
                            EndStart();
                            return start.done(StartEnd::Refused);
                        }
                        w->SetProjectSeq(ReplyValue(record, QStringLiteral("TMV_SEQ")));
                        EndStart();
                        w->show();
                        w->Start();
                        start.done(StartEnd::Shown);
                    });
    ticket = client.LastSent();
}

void TestRunLauncher::ShowRefusal(const char* key) {
    MainWindowTexts::ShowMessage(context.Window(), key, refusedBecause, UiServices::Kind::Warning);
}

void TestRunLauncher::TellUnreachable(const QString& address, const QString& error) {
    if (std::exchange(unreachableTold, true))
        return;
    MainWindowTexts::ShowMessage(context.Window(), "IDS_546", address + QStringLiteral(": ") + error,
                                 UiServices::Kind::Error);
}

void TestRunLauncher::CancelStart() {
    if (!starting)
        return;
    ++generation;
    // Nobody waits for the reply: the worker is free for the next request at once.
    client.Cancel(std::exchange(ticket, 0));
    if (frmExecute) {
        TakeBackWindow();
        LockForExecution(false);
        host.TestRunClosed();
    }
    EndStart();
}

void TestRunLauncher::AuthenticateExecUser(std::function<void()> then) {
    QString folder, url, id, password;
    LoadOptionSettings(folder, url, id, password, false);
    SetFullExecUser(true);
    if (id.isEmpty() || password.isEmpty() || id == QStringLiteral("0") || password == QStringLiteral("0")) {
        SetFullExecUser(false);
        then();
        return;
    }
    const QStringList lines{FormLine(QStringLiteral("USER_ID"), id),
                            FormLine(QStringLiteral("USER_PWD"), password)};
    const QString address = url + QStringLiteral("userAuth");
    const uint64_t sentIn = generation;
    client.PostForm(address, EncodeFormBody(lines), host.RequestOptions(),
                    [this, sentIn, address, then = std::move(then)](tamvik::ServiceResult result) {
                        if (sentIn != generation)
                            return;
                        // No answer (a reply without its record too): restricted rights.
                        if (!RequireServiceReply(result, address)) {
                            SetFullExecUser(false);
                            TellUnreachable(address, result.error);
                            // The box may have outlasted the start (the window closed meanwhile).
                            if (sentIn != generation)
                                return;
                            then();
                            return;
                        }
                        const ReplyRecord record = ParseKeyValueText(ServiceReplyText(result.body));
                        const QString answer = ReplyValue(record, QStringLiteral("API_RESULT"));
                        if ((answer == QStringLiteral("0") &&
                             ReplyValue(record, QStringLiteral("USER_AUTH")) != QStringLiteral("0")) ||
                            answer == QStringLiteral("1"))
                            SetFullExecUser(false);
                        then();
                    });
    ticket = client.LastSent();
}

void TestRunLauncher::SetFullExecUser(bool full) {
    if (TfrmExecute* w = frmExecute)
        w->SetFullUser(full);
}

void TestRunLauncher::OnExecuteMessage(intptr_t wParam, intptr_t lParam) {
    if (wParam == 1 && lParam >= 0) {
        schedules->ShowChosenSchedule(static_cast<int>(lParam));
        return;
    }
    if (wParam != -1)
        return;
    // The window is let go first: what the window's commands and editors offer again
    // is decided without it.
    TakeBackWindow();
    if (lParam == 1)
        context.SetModified(true);
    LockForExecution(false);
    host.TestRunClosed();
    login.AuthenticateUser();
}

void TestRunLauncher::TakeBackWindow() {
    if (frmExecute) {
        context.Settings().sortMode = frmExecute->SortMode();
        // Later: the window may still be inside the handler that asked for its close.
        frmExecute->deleteLater();
        ReleaseWindow();
    }
    // Also when the window went before its close notice arrived.
    actExecQstUpdate();
}
