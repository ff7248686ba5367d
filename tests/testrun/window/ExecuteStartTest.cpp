// The test start from the main window, the registration and the answerer poll.
#include "CountEditor.h"
#include "ExecuteFixture.h"
#include "FindControl.h"
#include "UserEdits.h"

#include "Messages.h"
#include "PanelStatusBar.h"
#include "StringGrid.h"
#include "TextFits.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

using fake::FakeReply;

TEST_F(ExecuteTest, StartRegistersTheRunAndPollsForAnswerers) {
    MakeProject(1);
    service->ClearRequests(); // what the set-up asked
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    EXPECT_TRUE(x->isVisible());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(PumpUntil([&] { return service->Count("returnTestResult") >= 2; }))
        << "the poll runs once a second";
    const std::vector<std::string> ops = Operations();
    ASSERT_GE(ops.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 6),
              (std::vector<std::string>{"getTmvInfo", "userAuth", "getTmvInfo", "startTest",
                                        "returnTestResult", "returnTestResult"}));
    const auto polls = service->Requests("returnTestResult");
    EXPECT_GE(polls[1].arrival - polls[0].arrival, std::chrono::milliseconds(800));

    EXPECT_EQ(service->Requests("getTmvInfo")[0].Field("TMV_NAME"),
              root->file("tests/a<b.tmv").toStdString());
    const fake::FakeRequest start = service->Last("startTest");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"USER_ID", "admin"},
        {"USER_PWD", "secret"},
        {"OP_KBN", "1"},
        {"PROJECT_SEQ", "1"},
        {"TEST_RUN_STATUS", "0"},
        {"SHOW_LAMP", "1"},
        {"JUDGMENT_LAMP", "0"},
        {"CORRECT_LAMP", "1"},
        {"NEAR_MISS_LAMP", "0"},
        {"AUTOMATIC_REPEAT", "0"},
        {"TEST_RUN_LIST", "QUESTION_NUM=1,QUESTION_STATUS=0,BREAK_DATETIME=,PAUSE_TIME=,FINISH_DATETIME=,"
                          "REPEAT_NUM=1,START_WAIT_TIME=1.0,LIMIT_TIME=3.0,CORRECT_QUES_ID=2,SHOW_TIME=7;"},
        {"TEST_RUN_STIM_LIST", "STIMULUS_ID=3,QUESTION_NUM=1,SOUND_NUM=1,SOUND_LONG=1.50,STOP_TIME=1.0;"
                               "STIMULUS_ID=5,QUESTION_NUM=1,SOUND_NUM=2,SOUND_LONG=2.25,STOP_TIME=0;"},
    };
    EXPECT_EQ(start.fields, expected);
    EXPECT_EQ(ExecTestRunSeq, QStringLiteral("1"));
    EXPECT_EQ(service->Last("returnTestResult").FieldNames(),
              (std::vector<std::string>{"USER_ID", "USER_PWD", "TEST_RUN_SEQ"}));

    // The window as shown: the grid before any answerer, the states, the main window locked.
    EXPECT_EQ(Answers(x)->ColCount(), 4);
    EXPECT_EQ(Answers(x)->RowCount(), 4);
    EXPECT_EQ(Cell(x, 1, 0), "Terminal1");
    EXPECT_EQ(Cell(x, 0, 1), "SubjectID");
    EXPECT_EQ(Cell(x, 0, 2), "Trial1");
    EXPECT_EQ(Cell(x, 2, 1), "Correct %");
    EXPECT_EQ(Cell(x, 3, 1), "Correct");
    EXPECT_EQ(Cell(x, 3, 2), "2");
    EXPECT_EQ(Cell(x, 0, 3), "Correct %");
    EXPECT_TRUE(Answers(x)->ColWidth(1) == 0 || Answers(x)->IsHiddenColumn(1));
    EXPECT_EQ(x->StatusText(0), "Connected Terminal:0");
    EXPECT_EQ(x->StatusText(1), "Waiting for the connection of the terminal...");
    EXPECT_EQ(x->WindowState(), ExecWaitingAnswerers);
    EXPECT_EQ(Ctl<QComboBox>(*x, "cboSchedule")->count(), 1);
    EXPECT_FALSE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled()) << "enabled when an answerer connects";
    EXPECT_FALSE(x->findChild<QAction*>("actExecCtrlPlay")->isEnabled());
    EXPECT_FALSE(x->findChild<QToolButton*>("sbtnPlay")->isEnabled());
    EXPECT_FALSE(Ctl<QAction>(*w, "actExecShow")->isEnabled());
    EXPECT_FALSE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled());
}

TEST_F(ExecuteTest, AnswerersGetColumnsNewestFirst) {
    MakeProject(2, {2, 3});
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2");
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Cell(x, 1, 1) == "S1"; }));
    EXPECT_TRUE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
    EXPECT_TRUE(Ctl<QLineEdit>(*x, "edtDelay")->isEnabled());
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2\n"
                                          "ANSWERER_ID=0,QUESTION_NUM=1,ANSWER=1\n"
                                          "ANSWERER_ID=S2,QUESTION_NUM=1,ANSWER=3\n"
                                          "ANSWERER_ID=S1,QUESTION_NUM=2,ANSWER=3");
    ASSERT_TRUE(PumpUntil([&] { return Cell(x, 1, 1) == "S2"; }));
    const size_t polls = service->Count("returnTestResult");
    ASSERT_TRUE(PumpUntil([&] { return service->Count("returnTestResult") > polls + 1; }));
    EXPECT_EQ(Answers(x)->ColCount(), 6) << "one column each; none for ANSWERER_ID 0";
    EXPECT_EQ(Cell(x, 1, 0), "Terminal2");
    EXPECT_EQ(Cell(x, 2, 0), "Terminal1");
    EXPECT_EQ(Cell(x, 2, 1), "S1");
    EXPECT_EQ(Cell(x, 3, 0), "Terminal1") << "the placeholder column";
    EXPECT_EQ(Cell(x, 3, 1), "");
    EXPECT_EQ(x->StatusText(0), "Connected Terminal:2");
    EXPECT_EQ(Cell(x, 1, 2), "") << "the poll writes no answer";
}

// A registration that brings no run number (the service's refusal, a reply that is no
// answer, a number longer than any run number) registers nothing: the message and the
// status line say which request failed and what came back, nothing is sent for the old
// run, and the window that cannot go on closes.
TEST_F(ExecuteTest, ARegistrationWithoutRunNumberFails) {
    MakeProject(1);
    const std::string address = service->OperationUrl("startTest") + ": ";
    const struct {
        const char* what;
        std::string reply;
        std::string cause; // how the line below the message goes on
    } replies[] = {
        {"no run number", "API_RESULT=0,API_MESSAGE=", "the service answered \"API_RESULT=0,API_MESSAGE=\""},
        {"a code the service does not define", "API_RESULT=2,EXEC_SEQ=5",
         "the reply's API_RESULT \"2\" is no code of the service (23 characters): "
         "\"API_RESULT=2,EXEC_SEQ=5\""},
        {"an empty run number", "API_RESULT=0,EXEC_SEQ=", "the service answered \"API_RESULT=0,EXEC_SEQ=\""},
        {"an empty reply", "", "the reply is empty"},
        {"an HTML page", "<html><body>Service Unavailable</body></html>",
         "the reply is no answer of the service"},
        {"a run number of 100 digits", "API_RESULT=0,EXEC_SEQ=" + std::string(100, '7'),
         "the reply's field EXEC_SEQ holds 100 characters"},
        {"a run number of 10 MB", "API_RESULT=0,EXEC_SEQ=" + std::string(10 * 1024 * 1024, '7'), ""},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.what);
        ExecTestRunSeq = QStringLiteral("77"); // of an earlier window
        service->ClearRequests();
        ui->messages.clear();
        service->QueueReply("startTest", FakeReply::Text(r.reply));
        TfrmExecute* x = Start();
        ASSERT_NE(x, nullptr);
        ASSERT_TRUE(Answered(x));
        EXPECT_EQ(ExecTestRunSeq, QString());
        EXPECT_EQ(ShownHeadlines(), QStringList{"Internal error occurred."});
        const QString detail = ShownTexts().join("").section(QLatin1Char('\n'), 1);
        EXPECT_TRUE(detail.startsWith(QString::fromStdString(address + r.cause))) << detail.toStdString();
        EXPECT_LT(detail.size(), 400) << "what came back, shortened";
        EXPECT_EQ(x->StatusText(1), "Internal error occurred. " + detail)
            << "the window says why it cannot go on";
        EXPECT_TRUE(StaysFalse([&] { return service->Count("returnTestResult") > 0; }, 1500))
            << "nothing reports to the old run";
        // Close: nothing unsaved; the main window takes the window back.
        ASSERT_TRUE(x->findChild<QPushButton*>("btnEnd")->isEnabled());
        x->findChild<QPushButton*>("btnEnd")->click();
        // The close logs in again; the window is back once the reply is in.
        ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr && !w->IsWaiting(); }));
        EXPECT_TRUE(Ctl<QAction>(*w, "actExecShow")->isEnabled());
        for (const fake::FakeRequest& request : service->Requests())
            EXPECT_LT(request.rawBody.size(), 1000u) << request.operation << ": nothing carries the reply";
    }
}

TEST_F(ExecuteTest, StartsThatCannotRunLeaveTheMainWindowUnlocked) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {"blank title", [this] { w->Project().GetGeneral()->title = QStringLiteral("  "); }, {}},
        {"unknown project",
         [this] { service->QueueReply("getTmvInfo", FakeReply::Text("API_RESULT=0")); },
         {"getTmvInfo"}},
        {"stimulus without file",
         [this] { QFile::remove(w->Project().GetWorkFolder() + (*w->Project().GetStimuli())[4].fileName); },
         {"getTmvInfo"}},
        {"lookup fails at the end",
         [this] {
             service->QueueReply("getTmvInfo", FakeReply::Text("API_RESULT=0,API_MESSAGE=E00030,TMV_SEQ=1"));
             service->QueueReply("getTmvInfo", FakeReply::Text("API_RESULT=0"));
         },
         {"getTmvInfo", "userAuth", "getTmvInfo", "userAuth"}},
    };
    for (const Case& c : cases) {
        MakeProject(1);
        service->ClearRequests();
        ui->messages.clear();
        c.arrange();
        EXPECT_EQ(Start(), nullptr) << c.what;
        EXPECT_EQ(ShownHeadlines(), QStringList{"There is no project which it can execute."}) << c.what;
        EXPECT_EQ(Operations(), c.requests) << c.what;
        EXPECT_TRUE(Ctl<QAction>(*w, "actExecShow")->isEnabled()) << c.what;
        EXPECT_TRUE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled()) << c.what;
        EXPECT_EQ(w->TestRunWindow(), nullptr) << c.what;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w->findChildren<TfrmExecute*>().empty()) << c.what;
    }
}

// The service knows the project but gives no number for it (TMV_SEQ missing, empty or
// blank), at the first look-up or at the last: no run is registered, which would keep its
// results from the project, and the start is refused as for an unknown project, with what
// came back on a line of its own. The main window is the user's again.
TEST_F(ExecuteTest, ALookUpThatNamesNoProjectRegistersNoRun) {
    const std::string address = service->OperationUrl("getTmvInfo") + ": ";
    const struct {
        const char* what;
        bool last; // the last look-up answers so, the first as the service does
        std::string reply;
        std::string cause;
    } cases[] = {
        {"known, no number", false, "API_RESULT=1",
         "the reply gives no TMV_SEQ (12 characters): \"API_RESULT=1\""},
        {"known by its message, an empty number", false,
         "API_RESULT=0,API_MESSAGE=E00030,TMV_SEQ=", "the reply gives no TMV_SEQ"},
        {"the last look-up, no number", true, "API_RESULT=1,API_MESSAGE=",
         "the reply gives no TMV_SEQ (25 characters): \"API_RESULT=1,API_MESSAGE=\""},
        {"the last look-up, a blank number", true, "API_RESULT=1,TMV_SEQ= ", "the reply gives no TMV_SEQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeProject(1);
        service->ClearRequests();
        ui->messages.clear();
        if (c.last) {
            bool known = false;
            service->QueueReply("getTmvInfo", fake::FakeService::DefaultReply("getTmvInfo", known));
        }
        service->QueueReply("getTmvInfo", FakeReply::Text(c.reply));
        EXPECT_EQ(Start(), nullptr);
        EXPECT_EQ(service->Count("startTest"), 0u) << "a run registered under no project";
        EXPECT_EQ(ShownHeadlines(), QStringList{"There is no project which it can execute."});
        const QString detail = ShownTexts().join("").section(QLatin1Char('\n'), 1);
        EXPECT_TRUE(detail.startsWith(QString::fromStdString(address + c.cause))) << detail.toStdString();
        EXPECT_EQ(w->TestRunWindow(), nullptr);
        EXPECT_TRUE(Ctl<QAction>(*w, "actExecShow")->isEnabled());
        EXPECT_TRUE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled());
    }
}

// A start whose request gets no reply (no connection, a time-out, an HTTP error) starts
// nothing and says so once, with the connection message and what failed; the commands are
// the user's again.
TEST_F(ExecuteTest, AStartWhoseRequestGetsNoReplySaysSo) {
    struct Case {
        const char* what;
        int mode; // 0 the test command, 1 the questionnaire run
        std::function<void()> arrange;
    };
    const auto slowSecondLookUp = [this] {
        bool known = false;
        service->QueueReply("getTmvInfo", fake::FakeService::DefaultReply("getTmvInfo", known));
        service->SetReply("getTmvInfo", FakeReply::Delayed(std::chrono::milliseconds(3000),
                                                           "API_RESULT=0,API_MESSAGE=E00030,TMV_SEQ=1"));
    };
    const Case cases[] = {
        {"the service stopped", 0, [this] { service->Stop(); }},
        {"the first look-up timed out", 0,
         [this] {
             service->SetReply("getTmvInfo", FakeReply::Delayed(std::chrono::milliseconds(3000),
                                                                "API_RESULT=0,API_MESSAGE=E00030,TMV_SEQ=1"));
         }},
        {"the last look-up timed out", 0, slowSecondLookUp},
        {"the first look-up answered an HTML page", 0,
         [this] { service->SetReply("getTmvInfo", "<html><body>Service Unavailable</body></html>"); }},
        {"the last look-up answered junk", 0,
         [this] {
             bool known = false;
             service->QueueReply("getTmvInfo", fake::FakeService::DefaultReply("getTmvInfo", known));
             service->SetReply("getTmvInfo", "nothing of ours");
         }},
        {"the last look-up answered an HTTP error", 0,
         [this] {
             bool known = false;
             service->QueueReply("getTmvInfo", fake::FakeService::DefaultReply("getTmvInfo", known));
             service->SetReply("getTmvInfo", FakeReply::Status(500, "internal error"));
         }},
        // Its log-in and its look-up fail: told once.
        {"the questionnaire run, its requests answered HTTP errors", 1,
         [this] {
             service->QueueReply("userAuth", FakeReply::Status(500, "internal error"));
             service->SetReply("getTmvInfo", FakeReply::Status(500, "internal error"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        service.reset();
        service = StartAnswerService(*root);
        MakeWindow();
        MakeProject(1);
        if (c.mode == 1) {
            // One questionnaire item, as the user sets the count.
            auto* count = Ctl<CountEdit>(*w, "edtQstNum");
            count->selectAll();
            QTest::keyClick(count, Qt::Key_1);
            QTest::keyClick(count, Qt::Key_Return);
        }
        w->SetRequestBound(1000);
        c.arrange();
        ui->messages.clear();
        Ctl<QAction>(*w, c.mode == 0 ? "actExecShow" : "actExecQst")->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
        EXPECT_EQ(ShownHeadlines().join(" | ").toStdString(),
                  "Unable to connect the server, please double check the URL.");
        EXPECT_TRUE(!ui->messages.empty() && ui->messages.front().text.contains(QStringLiteral("/W0001/")))
            << "what failed";
        EXPECT_EQ(w->TestRunWindow(), nullptr);
        EXPECT_TRUE(Ctl<QAction>(*w, "actExecShow")->isEnabled());
        EXPECT_TRUE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled());
    }
}

// The service restricts the user, or its log-in reply is no answer (an HTML page sent with
// status 200): the test-run window opens without the options; a reply that is no answer is
// told once, with the connection message and what came back.
TEST_F(ExecuteTest, RestrictedUserLosesTheOptions) {
    const struct {
        const char* what;
        const char* reply;
        QStringList headlines;
    } cases[] = {
        {"restricted by the service", "API_RESULT=0,USER_AUTH=1", {}},
        {"a log-in reply that is no answer",
         "<html><body>Welcome</body></html>",
         {"Unable to connect the server, please double check the URL."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        MakeWindow();
        MakeProject(1);
        ui->messages.clear();
        service->SetReply("userAuth", c.reply);
        TfrmExecute* x = Start();
        ASSERT_NE(x, nullptr);
        EXPECT_FALSE(Ctl<QToolButton>(*x, "sbtnOption")->isVisible());
        EXPECT_FALSE(Ctl<QAction>(*x, "popOptionCheck")->isEnabled());
        EXPECT_FALSE(Ctl<QAction>(*x, "popOptionFeedBack")->isVisible());
        EXPECT_EQ(ShownHeadlines(), c.headlines);
        EXPECT_EQ(
            ShownTexts().join("").contains(QString::fromStdString(service->OperationUrl("userAuth") + ": ")),
            !c.headlines.isEmpty())
            << "what came back, below the connection message";
    }
}

TEST_F(ExecuteTest, ClosingTheTestRunWindowUnlocksWhatTheStartLocked) {
    MakeProject(1);
    // Saved first: the save command then shows what a saved project has.
    ASSERT_TRUE(QDir().mkpath(root->file("tests")));
    ui->fileNames = {root->file("tests/saved.tmv")};
    Ctl<QAction>(*w, "actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_FALSE(w->IsModified()) << ShownTexts().join(" | ").toStdString();
    // Shown, as the program has it: the log-in has set the rights.
    w->show();
    ASSERT_TRUE(PumpUntil([&] {
        return service->Count("userAuth") >= 1 && !w->IsWaiting() &&
               !Ctl<QAction>(*w, "actFileSavePrj")->isEnabled();
    }));
    const auto snapshot = [this] {
        std::map<QString, bool> enabled;
        for (QMenu* m : w->findChildren<QMenu*>())
            enabled[m->objectName()] = m->isEnabled() && m->menuAction()->isEnabled();
        for (QToolButton* b : w->findChildren<QToolButton*>())
            enabled[b->objectName()] = b->isEnabled();
        for (QAction* a : w->findChildren<QAction*>())
            enabled[a->objectName()] = a->isEnabled();
        enabled.erase(QString());
        return enabled;
    };
    const auto before = snapshot();
    ASSERT_TRUE(before.at("mnuFileNewPrj") && before.at("tbtnFileNewPrj"));
    ASSERT_TRUE(before.at("mnuFilePrint") && before.at("tbtnFilePrint"));
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(Answered(x));
    EXPECT_FALSE(Find<QMenu>("mnuFileNewPrj")->menuAction()->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("tbtnFilePrint")->isEnabled());
    x->findChild<QPushButton*>("btnEnd")->click();
    ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr && !w->IsWaiting(); }));
    QStringList changed;
    const auto unchanged = [&] {
        changed.clear();
        for (const auto& [name, on] : snapshot())
            if (before.count(name) && before.at(name) != on)
                changed << name + (on ? " on" : " off");
        return changed.isEmpty();
    };
    EXPECT_TRUE(PumpUntil(unchanged)) << changed.join(", ").toStdString();
}

// While a test-run window is open the questionnaire run starts nothing, so it is not
// offered, nor is the language; once the window is closed both are offered again and the
// stimulus list, which kept the keyboard, takes its commands again, with no menu opened.
TEST_F(ExecuteTest, AQuestionnaireRunIsOfferedOnlyWithoutATestRunWindow) {
    MakeProject(1);
    ShowWindow();
    w->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == w.get(); }));
    // One questionnaire item, as the user sets the count.
    auto* count = Ctl<CountEdit>(*w, "edtQstNum");
    count->selectAll();
    QTest::keyClick(count, Qt::Key_1);
    QTest::keyClick(count, Qt::Key_Return);
    StringGrid* stimuli = Ctl<StringGrid>(*w, "asgdStimulus");
    stimuli->setFocus();
    auto* question = Ctl<QAction>(*w, "actExecQst");
    auto* selectAll = Ctl<QAction>(*w, "actStmListSelectAll");
    auto* language = Ctl<QMenu>(*w, "mnuViewLanguage");
    ASSERT_TRUE(PumpUntil([&] { return question->isEnabled() && selectAll->isEnabled(); }));

    question->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    TfrmExecute* x = w->TestRunWindow();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(Answered(x));
    EXPECT_FALSE(question->isEnabled()) << "a second questionnaire run while the window is open";
    EXPECT_FALSE(language->isEnabled()) << "the language while a test-run window is open";

    x->findChild<QPushButton*>("btnEnd")->click();
    ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr && !w->IsWaiting(); }));
    EXPECT_TRUE(PumpUntil([&] { return question->isEnabled(); })) << "the questionnaire run after the close";
    EXPECT_TRUE(language->isEnabled()) << "the language after the close";
    // The user is back in the main window.
    w->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == w.get(); }));
    EXPECT_TRUE(PumpUntil([&] { return selectAll->isEnabled(); }))
        << "the stimulus list's commands after the close";
}

// The main window does not close while a test-run window is open; the test-run window,
// which holds the close, comes to the front, from behind the main window or minimized.
TEST_F(ExecuteTest, ARefusedCloseBringsTheTestRunWindowToTheFront) {
    MakeProject(1);
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the log-in at the start";
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(x));
    for (const bool minimized : {false, true}) {
        SCOPED_TRACE(minimized ? "minimized" : "behind the main window");
        if (minimized)
            x->showMinimized();
        w->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == w.get(); }));
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == x; }))
            << "the test-run window is not in front";
        EXPECT_FALSE(x->isMinimized());
    }
}

// A long cause in the status bar (here what a failing service sent back) stays within the
// window: the window keeps the size it has, and the text can be read in its tip.
TEST_F(ExecuteTest, ALongStatusTextLeavesTheWindowItsSize) {
    MakeProject(1);
    const std::string host = "maintenance" + std::string(200, 'x') + ".invalid";
    service->SetReply("returnTestResult", FakeReply::Redirect("http://" + host + "/answers"));
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(x));
    const QSize size = x->size();
    ASSERT_TRUE(PumpUntil([x] { return x->StatusText(1).contains("maintenance"); }))
        << x->StatusText(1).toStdString();
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(x->width(), size.width()) << "the window widened for its status text";
    EXPECT_EQ(x->height(), size.height());
    EXPECT_LE(x->minimumSizeHint().width(), size.width());
    auto* panel = Ctl<QWidget>(*x, "stbStatus")->findChild<QLabel*>("panel1");
    EXPECT_TRUE(panel->toolTip() == x->StatusText(1)) << panel->toolTip().toStdString();
}

// The answerer poll goes on through an outage of the service (failed replies, refused
// connections), shows it in the status bar while it lasts, and picks up the answerers
// once the service is back.
// A list of answers holding an answerer ID or an answer longer than any the grid shows (a
// 3 MB answer stalls the window that sizes its columns to it), or that is no list of
// answers, is refused: the status line says what came back, no column is made for it, and
// the poll takes the next list that is an answer.
TEST_F(ExecuteTest, TheAnswerPollRefusesRepliesThatAreNoAnswers) {
    MakeProject(1);
    const struct {
        const char* what;
        std::string reply;
        const char* cause;
    } replies[] = {
        // Refused by its size, or by the size of its answer.
        {"an answer of 3 MB", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=" + std::string(3 * 1024 * 1024, '2'),
         "the reply"},
        {"an answer of 2000 characters", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=" + std::string(2000, '2'),
         "the reply's field ANSWER holds 2000 characters"},
        {"an answerer ID of 100 characters",
         "ANSWERER_ID=" + std::string(100, 'S') + ",QUESTION_NUM=1,ANSWER=2",
         "the reply's field ANSWERER_ID holds 100 characters"},
        {"an HTML page", "<html><body>Service Unavailable</body></html>",
         "the reply is no answer of the service"},
    };
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    const int columns = Answers(x)->ColCount(); // before any answerer
    for (const auto& r : replies) {
        SCOPED_TRACE(r.what);
        service->SetReply("returnTestResult", r.reply);
        ASSERT_TRUE(PumpUntil([&] { return x->StatusText(1).contains(QString::fromLatin1(r.cause)); }))
            << x->StatusText(1).left(200).toStdString();
        EXPECT_TRUE(x->StatusText(1).startsWith("Internal error occurred. "));
        EXPECT_LT(x->StatusText(1).size(), 400) << "what came back, shortened";
        EXPECT_EQ(Answers(x)->ColCount(), columns) << "no answerer column";
        EXPECT_FALSE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
    }
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2");
    ASSERT_TRUE(PumpUntil([&] { return Cell(x, 1, 1) == "S1"; }));
    EXPECT_EQ(x->StatusText(1), "");
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").left(300).toStdString();
}

TEST_F(ExecuteTest, ThePollOutlastsAnOutageAndShowsIt) {
    MakeProject(1);
    for (int i = 0; i < 2; ++i)
        service->QueueReply("returnTestResult", FakeReply::Status(500, "down"));
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    const QString waiting = QStringLiteral("Waiting for the connection of the terminal...");
    const auto outage = [x] { return x->StatusText(1).startsWith("Internal error occurred. "); };
    ASSERT_TRUE(PumpUntil(outage));
    EXPECT_TRUE(x->StatusText(1).contains("500")) << x->StatusText(1).toStdString();
    EXPECT_TRUE(PumpUntil([&] { return x->StatusText(1) == waiting; })) << "the service answers again";
    EXPECT_GE(service->Count("returnTestResult"), 3u);

    // The service goes away altogether and comes back on its address with an answerer.
    const int port = service->Port();
    service->Stop();
    ASSERT_TRUE(PumpUntil(outage));
    EXPECT_FALSE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
    service = std::make_unique<fake::FakeService>(port);
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2");
    ASSERT_TRUE(PumpUntil([&] { return Cell(x, 1, 1) == "S1"; }));
    EXPECT_TRUE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
    EXPECT_EQ(x->StatusText(1), "") << "neither the outage nor a wait for answerers once one joined";
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    EXPECT_TRUE(x->PollsAnswerers());
}

// Headings, the status bar and the status line as two answerers have joined, in either
// language: every text shown whole, and none that says the window still waits for them.
TEST_F(ExecuteTest, AnswererColumnsAndStatusBarShowTheirTextsWhole) {
    MakeProject(10);
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the log-in at the start";
    for (const char* language : {"mnuViewLanguageEnglish", "mnuViewLanguageJapanese"}) {
        SCOPED_TRACE(language);
        Find<QAction>(language)->trigger();
        service->SetReply("returnTestResult", "");
        TfrmExecute* x = Start();
        ASSERT_NE(x, nullptr);
        // The registration's reply comes in on its own time; then the window waits for answerers.
        ASSERT_TRUE(PumpUntil([&] { return !x->IsWaiting() && !x->StatusText(1).isEmpty(); }))
            << "waiting for answerers";
        const std::string waiting = x->StatusText(1).toStdString();
        ASSERT_TRUE(DrainPosted()) << "the window laid out";
        EXPECT_TRUE(TextsThatDoNotFit(x).isEmpty()) << TextsThatDoNotFit(x).join(" | ").toStdString();
        service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2\n"
                                              "ANSWERER_ID=subject2,QUESTION_NUM=1,ANSWER=3");
        ASSERT_TRUE(PumpUntil([&] { return Cell(x, 2, 1) == "S1"; }));
        EXPECT_EQ(Cell(x, 1, 0), x->Ids("IDS_3") + "2");
        EXPECT_NE(x->StatusText(1).toStdString(), waiting) << "two answerers have joined";
        ASSERT_TRUE(DrainPosted());
        const QStringList cut = TextsThatDoNotFit(x);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
        x->findChild<QPushButton*>("btnEnd")->click();
        ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr; }));
    }
}

// The test-run window's close notice: the main window takes back the sort order chosen in
// the window, marks the project when the run changed it, gives its commands back and frees
// the window.
TEST_F(ExecuteTest, TheCloseNoticeTakesTheSortOrderAndFreesTheWindow) {
    struct Case {
        intptr_t lParam;
        const char* sortItem;
        int sortMode;
    };
    for (const Case& c : {Case{0, "popOptionSortIP", 2}, Case{1, "popOptionSortID", 1},
                          Case{0, "popOptionSortConnection", 0}}) {
        SCOPED_TRACE(c.sortItem);
        MakeProject(1);
        // Saved, so that only the run can mark the project.
        ASSERT_TRUE(QDir().mkpath(root->file("tests")));
        ui->fileNames = {root->file(QStringLiteral("tests/saved%1.tmv").arg(c.sortMode))};
        Ctl<QAction>(*w, "actFileSaveAsPrj")->trigger();
        ASSERT_TRUE(SaveEnded(*w));
        ASSERT_FALSE(w->IsModified()) << ShownTexts().join(" | ").toStdString();
        TfrmExecute* x = Start();
        ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
        ASSERT_TRUE(Answered(x));
        x->findChild<QAction*>(c.sortItem)->trigger(); // as the sort menu does
        EXPECT_FALSE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled()) << "held by the run";
        QPointer<TfrmExecute> gone(x);
        // The notice the window posts as it closes.
        ASSERT_EQ(PostMessage(w->handle(), WM_EXECUTE_EVENT, -1, c.lParam), 1);
        // The notice also logs in again; the commands are back once its reply is in.
        ASSERT_TRUE(
            PumpUntil([&] { return w->TestRunWindow() == nullptr && gone.isNull() && !w->IsWaiting(); }));
        EXPECT_EQ(w->Settings().sortMode, c.sortMode);
        EXPECT_EQ(w->IsModified(), c.lParam == 1);
        EXPECT_EQ(Ctl<QAction>(*w, "actFileSavePrj")->isEnabled(), c.lParam == 1);
        EXPECT_TRUE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled());
        EXPECT_FALSE(Ctl<QAction>(*w, "actExecCtrlStop")->isEnabled());
        EXPECT_TRUE(Ctl<QAction>(*w, "actExecShow")->isEnabled());
    }
}

// However the test-run window goes, the main window lets go of it as the window's
// destruction begins: its controls give up the keyboard on their way out, and the main
// window that follows the keyboard must not find a window half taken apart. The main
// window taken down with the test-run window open takes that window along.
TEST_F(ExecuteTest, TheMainWindowLetsGoOfATestRunWindowAsItIsTakenApart) {
    for (const bool withMainWindow : {false, true}) {
        SCOPED_TRACE(withMainWindow ? "the main window taken down" : "the window deleted");
        MakeProject(1);
        TfrmExecute* x = Start();
        ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
        ASSERT_TRUE(Answered(x));
        // The operator left the keyboard in the answer grid.
        x->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(x));
        Answers(x)->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), Answers(x));
        bool gridGone = false;
        const TfrmExecute* named = x;
        QObject::connect(Answers(x), &QObject::destroyed, [&] {
            gridGone = true;
            if (!withMainWindow)
                named = w->TestRunWindow();
        });
        if (withMainWindow) {
            w.reset();
        } else {
            delete x;
            EXPECT_EQ(named, nullptr) << "the main window named the window while its controls went";
            EXPECT_EQ(w->TestRunWindow(), nullptr);
            // A fresh main window for the next case: this one still holds what the run took.
            w.reset();
            MakeWindow();
        }
        EXPECT_TRUE(gridGone);
    }
}

// While a test-run window is open the main window refuses to close, without a word, and
// only follows the run: it moves its highlight, plays nothing and leaves its commands alone.
TEST_F(ExecuteTest, TheMainWindowOnlyFollowsWhileATestRunWindowIsOpen) {
    MakeProject(1);
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(Answered(x));
    ui->messages.clear();
    bool closed = false;
    QObject::connect(w.get(), &TfrmMain::closed, [&] { closed = true; });
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(closed);
    EXPECT_EQ(w->TestRunWindow(), x);

    const bool openEnabled = Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled();
    PostMessage(w->handle(), WM_EXECTABLE, ExecTrialStimulus, ExecTableLParam(1, 1));
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(w->Run().playColumn, Ctl<StringGrid>(*w, "asgdSchedule")->FixedCols() + 2);
    EXPECT_EQ(w->Run().playRow, 1);
    EXPECT_EQ(w->Run().playStimulusRow, 3);
    EXPECT_FALSE(w->audition().Playback().IsActive()) << "the main window played during a test run";
    EXPECT_EQ(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled(), openEnabled);
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

namespace {

// Holds the service's answers to an operation from its (skip+1)-th request on, until the
// test lets them go; the earlier ones are answered at once.
class HeldReplies {
public:
    HeldReplies(fake::FakeService& service, const std::string& operation, int skip)
        : service(service), operation(operation) {
        service.SetHandler(operation, [this, operation, skip](const fake::FakeRequest&) {
            std::unique_lock<std::mutex> lock(mutex);
            ++inside;
            if (seen++ >= skip) {
                ++held;
                released.wait(lock, [this] { return open; });
            }
            --inside;
            released.notify_all();
            bool known = false;
            return fake::FakeService::DefaultReply(operation, known);
        });
    }
    ~HeldReplies() {
        service.SetHandler(operation, nullptr);
        Release();
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [this] { return inside == 0; });
    }
    void Release() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        released.notify_all();
    }
    std::atomic<int> held{0};

private:
    fake::FakeService& service;
    std::string operation;
    int seen = 0;   // under mutex
    int inside = 0; // handlers running

    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
};

} // namespace

// The main window never waits on the service with its event loop stopped: while the log-in
// at the start or a request of the test start is unanswered, it shows that it waits, holds
// the commands whose order the reply decides (a second start does nothing), and still
// serves the user, down to a close with its question; a reply that comes after that close
// starts nothing and tells nothing.
TEST_F(ExecuteTest, TheMainWindowServesTheUserWhileTheServiceHoldsItsReply) {
    struct Case {
        const char* what;
        const char* operation;
        int skip; // requests of the operation answered before the one held
    };
    for (const Case& c : {Case{"the log-in at the start", "userAuth", 0},
                          Case{"the test start's first look-up", "getTmvInfo", 0},
                          Case{"the test-run window's log-in", "userAuth", 1},
                          Case{"the test start's last look-up", "getTmvInfo", 1}}) {
        SCOPED_TRACE(c.what);
        const bool atStart = c.skip == 0 && std::string(c.operation) == "userAuth";
        w.reset();
        MakeWindow();
        MakeProject(1);
        // A window that has not logged in yet, with the project as the command line hands
        // it over.
        const QString project = w->Project().GetFileName();
        w.reset();
        MakeWindow();
        ASSERT_TRUE(w->LoadProject(project));
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the open";
        EditTheProject(*w); // changes to keep
        ui->messages.clear();
        service->ClearRequests();
        HeldReplies replies(*service, c.operation, c.skip);
        w->show();
        if (!atStart) {
            ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the log-in at the start";
            Ctl<QAction>(*w, "actExecShow")->trigger();
        }
        ASSERT_TRUE(PumpUntil([&] { return replies.held > 0; })) << "the request reached the service";

        // The event loop runs, and the window shows that it waits.
        bool ticked = false;
        QTimer::singleShot(0, w.get(), [&] { ticked = true; });
        EXPECT_TRUE(PumpUntil([&] { return ticked; }));
        EXPECT_TRUE(w->IsWaiting());
        EXPECT_EQ(w->cursor().shape(), Qt::BusyCursor);
        // What the reply decides waits for it: the rights' commands, a second start.
        EXPECT_FALSE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled());
        EXPECT_FALSE(Ctl<QAction>(*w, "actExecShow")->isEnabled());
        Ctl<QAction>(*w, "actExecShow")->trigger();
        // Other commands are the user's.
        QWidget* toolBar = Find<QWidget>("tlbToolBar");
        const bool toolBarShown = toolBar->isVisible();
        Ctl<QAction>(*w, "actViewTlb")->trigger();
        EXPECT_NE(toolBar->isVisible(), toolBarShown);

        // Close asks its question and closes.
        bool closed = false;
        QObject::connect(w.get(), &TfrmMain::closed, [&] { closed = true; });
        ui->answers.push_back(UiServices::Answer::No);
        EXPECT_TRUE(w->close());
        EXPECT_TRUE(closed);
        EXPECT_EQ(ShownTexts(), QStringList{"Project is changed.\r\nSave changes?"});
        EXPECT_FALSE(w->IsWaiting());

        // The reply comes late: nothing starts, nothing is said.
        replies.Release();
        EXPECT_TRUE(
            StaysFalse([&] { return w->TestRunWindow() != nullptr || ui->messages.size() > 1; }, 1000));
        EXPECT_EQ(service->Count("startTest"), 0u);
        EXPECT_EQ(service->Count(c.operation), size_t(c.skip) + 1) << "one start, one request";
        EXPECT_TRUE(w->findChildren<TfrmExecute*>().empty() ||
                    !w->findChildren<TfrmExecute*>().front()->isVisible());
    }
}

// A start refused because nothing can run says which schedule and trial and why, on a line
// of its own below the message.
TEST_F(ExecuteTest, ARefusedStartNamesTheScheduleTrialAndCause) {
    struct Case {
        const char* what;
        std::function<void(CProject&)> arrange;
        QString cause; // %1: the schedule's name
    };
    const Case cases[] = {
        {"blank title", [](CProject& p) { p.GetGeneral()->title = QStringLiteral(" "); },
         QStringLiteral("the project has no title (File > Project Information)")},
        {"stimulus beyond the list",
         [](CProject& p) {
             p.GetSchedule(0)->trials[1].stimuli = {3, 9};
         },
         QStringLiteral("%1: trial 2: stimulus 9 of 5")},
        {"correct button beyond the buttons",
         [](CProject& p) { p.GetSchedule(0)->trials[2].correctAnswer = 7; },
         QStringLiteral("%1: trial 3: correct button 7 of 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeProject(3);
        c.arrange(w->Project());
        ReopenProject();
        ShowWindow();
        ui->messages.clear();
        EXPECT_EQ(Start(), nullptr);
        EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("There is no project which it can execute.\n") +
                                            c.cause.arg(w->Project().GetSchedule(0)->name)});
    }
}
