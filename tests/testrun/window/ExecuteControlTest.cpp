// Trial selection, the announcement of a pass, Stop before Play, the options and the
// close protocol of the test-run window.
#include "ExecuteFixture.h"
#include "FindControl.h"

#include "GridInput.h"
#include "PanelStatusBar.h"
#include "TextTable.h"
#include "WaitUntil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <atomic>

using fake::FakeReply;

namespace {

// Types text into a control as key presses, one character each.
void Type(QWidget* control, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(control, &press);
    }
}

} // namespace

class ExecuteControlTest : public ExecuteTest {
protected:
    // A started window of `trials` trials with one answerer, S1.
    TfrmExecute* Ready(int trials) {
        MakeProject(trials, {2, 3});
        service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2");
        TfrmExecute* x = Start();
        EXPECT_NE(x, nullptr);
        if (x) {
            EXPECT_TRUE(PumpUntil([&] { return Ctl<QPushButton>(*x, "btnExecute")->isEnabled(); }));
        }
        return x;
    }

    // A started window that ran trial 1 as a user runs it (Execute, Play): S1's answer is
    // in and the results are not kept yet.
    TfrmExecute* WithUnsavedResults(int trials, bool saveProjectFirst = false) {
        MakeProject(trials, {2, 3});
        SetWaits(0.1, 0.1, 0.1);
        if (saveProjectFirst) {
            EXPECT_TRUE(QDir().mkpath(root->file("tests")));
            EXPECT_TRUE(SaveAsAUser(*w, [](const std::function<bool()>& done) { return PumpUntil(done); }))
                << ShownTexts().join(" | ").toStdString();
        }
        // The answers are fetched in the feedback wait after the trial.
        SetSequencerOptionsByDialog(
            {.checkRepetition = std::nullopt, .pauseEachStimulus = std::nullopt, .feedbackTenths = 2});
        service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2");
        TfrmExecute* x = Start();
        EXPECT_NE(x, nullptr);
        if (!x || !PumpUntil([&] { return Ctl<QPushButton>(*x, "btnExecute")->isEnabled(); }))
            return nullptr;
        AnswerDialog(x, [](TfrmExecDlg& d) {
            Ctl<QRadioButton>(d, "rdbRange")->click();
            Ctl<QLineEdit>(d, "edtRange")->setText(QStringLiteral("1"));
        });
        Ctl<QPushButton>(*x, "btnExecute")->click();
        EXPECT_TRUE(Answered(x));
        EXPECT_EQ(x->WindowState(), ExecWindowReady) << ShownTexts().join(" | ").toStdString();
        x->findChild<QToolButton*>("sbtnPlay")->click();
        EXPECT_TRUE(PumpUntil(
            [&] {
                return x->WindowState() == ExecWindowIdle &&
                       x->findChild<QPushButton*>("btnSave")->isEnabled();
            },
            60000))
            << ShownTexts().join(" | ").toStdString();
        EXPECT_TRUE(x->ResultsUnsaved());
        EXPECT_EQ(Cell(x, 1, 2), "2");
        ui->messages.clear();
        service->ClearRequests();
        return x;
    }
};

TEST_F(ExecuteControlTest, ExecuteAnnouncesTheChosenTrials) {
    TfrmExecute* x = Ready(5);
    ASSERT_NE(x, nullptr);
    Ctl<QLineEdit>(*x, "edtDelay")->setText(QStringLiteral("250"));
    AnswerDialog(x, [](TfrmExecDlg& d) {
        Ctl<QRadioButton>(d, "rdbRange")->click();
        Ctl<QLineEdit>(d, "edtRange")->setText(QStringLiteral("5-2"));
    });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(service->Count("prepareTest"), 1u) << ShownTexts().join(" | ").toStdString();
    const fake::FakeRequest prepare = service->Last("prepareTest");
    EXPECT_EQ(prepare.FieldNames(),
              (std::vector<std::string>{"USER_ID", "USER_PWD", "TEST_RUN_SEQ", "TEST_RUN_STATUS",
                                        "TEST_DELAY_TIME", "QUESTION_LIST"}));
    EXPECT_EQ(prepare.Field("TEST_RUN_STATUS"), "1");
    EXPECT_EQ(prepare.Field("TEST_DELAY_TIME"), "250");
    // The service reads the status under this spelling.
    EXPECT_EQ(prepare.Field("QUESTION_LIST"),
              "QUESTION_NUM=2,QUSETION_STATUS=1;QUESTION_NUM=3,QUSETION_STATUS=1;"
              "QUESTION_NUM=4,QUSETION_STATUS=1;QUESTION_NUM=5,QUSETION_STATUS=1;");
    EXPECT_EQ(x->SelectedTrials(), (QStringList{"2", "3", "4", "5"}));
    EXPECT_EQ(x->WindowState(), ExecWindowReady);
    EXPECT_TRUE(x->findChild<QToolButton*>("sbtnPlay")->isEnabled());
    EXPECT_TRUE(x->findChild<QToolButton*>("sbtnStop")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
    EXPECT_FALSE(x->findChild<QPushButton*>("btnEnd")->isEnabled());
    EXPECT_FALSE(Ctl<QComboBox>(*x, "cboSchedule")->isEnabled());
    EXPECT_EQ(x->StatusText(1), "Completion of experiment preparation. It starts with \"Play\".");
    EXPECT_FALSE(x->PollsAnswerers());

    // Ready: the close box is refused silently.
    ui->messages.clear();
    x->close();
    EXPECT_TRUE(x->isVisible());
    EXPECT_TRUE(ShownTexts().isEmpty());

    // Stop before Play: the run ends on the service and the window is idle again.
    x->findChild<QToolButton*>("sbtnStop")->click();
    ASSERT_TRUE(Answered(x));
    EXPECT_EQ(service->Last("endTest").Field("TEST_RUN_STATUS"), "9");
    EXPECT_EQ(x->WindowState(), ExecWindowIdle);
    EXPECT_TRUE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
    EXPECT_TRUE(Ctl<QComboBox>(*x, "cboSchedule")->isEnabled());
    EXPECT_TRUE(x->findChild<QPushButton*>("btnEnd")->isEnabled());
    EXPECT_FALSE(x->findChild<QToolButton*>("sbtnPlay")->isEnabled());
    EXPECT_TRUE(x->PollsAnswerers());
}

// The service takes its time over the announcement of a pass: the window goes on serving
// its operator meanwhile, shows that it waits and holds Execute, Save and Close; Stop
// pressed then ends the pass once the announcement is in, in that order on the service.
TEST_F(ExecuteControlTest, TheWindowServesTheOperatorWhileTheServiceTakesItsTime) {
    TfrmExecute* x = Ready(2);
    ASSERT_NE(x, nullptr);
    std::atomic<bool> windowServed{false};
    service->SetHandler("prepareTest", [&](const fake::FakeRequest&) {
        // Answers only once the window's thread has handled an event: a window that waits
        // on the network gets a refusal after the hang bound instead.
        if (!tamvik_test::WaitUntil([&] { return windowServed.load(); }))
            return FakeReply::Text("API_RESULT=1,API_MESSAGE=E00031");
        return FakeReply::Text("API_RESULT=0,API_MESSAGE=");
    });
    AnswerDialog(x, nullptr);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    EXPECT_TRUE(x->IsWaiting());
    EXPECT_EQ(x->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(x->StatusText(1), "Preparing the experiment...") << "ready only once the service accepts";
    EXPECT_FALSE(x->findChild<QPushButton*>("btnEnd")->isEnabled());
    EXPECT_FALSE(x->findChild<QPushButton*>("btnSave")->isEnabled());
    ASSERT_TRUE(x->findChild<QToolButton*>("sbtnStop")->isEnabled());
    x->findChild<QToolButton*>("sbtnStop")->click();
    QTimer::singleShot(0, x, [&] { windowServed = true; });
    ASSERT_TRUE(Answered(x));
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    const std::vector<std::string> ops = Operations();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(ops.end() - 2, ops.end()),
              (std::vector<std::string>{"prepareTest", "endTest"}));
    EXPECT_EQ(service->Last("endTest").Field("TEST_RUN_STATUS"), "9");
    EXPECT_EQ(x->WindowState(), ExecWindowIdle);
    EXPECT_TRUE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
    EXPECT_TRUE(x->findChild<QPushButton*>("btnEnd")->isEnabled());
    EXPECT_FALSE(x->findChild<QToolButton*>("sbtnPlay")->isEnabled());
    EXPECT_NE(x->cursor().shape(), Qt::BusyCursor);
}

TEST_F(ExecuteControlTest, TheDialogOffersTheSelectedRows) {
    TfrmExecute* x = Ready(6);
    ASSERT_NE(x, nullptr);
    // The operator clicks the rows of the trials.
    for (int trial : {1, 2, 3, 5})
        grid_input::ClickCell(Answers(x), 1, trial + 1);
    QString offered;
    bool rangeChecked = false;
    AnswerDialog(
        x,
        [&](TfrmExecDlg& d) {
            offered = Ctl<QLineEdit>(d, "edtRange")->text();
            rangeChecked = Ctl<QRadioButton>(d, "rdbRange")->isChecked();
        },
        false);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    EXPECT_EQ(offered, "1-3,5");
    EXPECT_TRUE(rangeChecked);
    EXPECT_EQ(x->WindowState(), ExecWindowIdle) << "Cancel leaves the window idle";
    EXPECT_FALSE(x->PollsAnswerers()) << "with the poll off";
    EXPECT_EQ(service->Count("prepareTest"), 0u);

    // Esc clears the selection; nothing selected: All.
    QTest::keyClick(Answers(x), Qt::Key_Escape);
    bool allChecked = false;
    AnswerDialog(
        x, [&](TfrmExecDlg& d) { allChecked = Ctl<QRadioButton>(d, "rdbAll")->isChecked(); }, false);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    EXPECT_TRUE(allChecked);
}

TEST_F(ExecuteControlTest, BadChoicesGiveTheFormMessage) {
    TfrmExecute* x = Ready(10);
    ASSERT_NE(x, nullptr);
    const struct {
        const char* what;
        std::function<void(TfrmExecDlg&)> choose;
    } cases[] = {
        {"range beyond the trials",
         [](TfrmExecDlg& d) {
             Ctl<QRadioButton>(d, "rdbRange")->click();
             Ctl<QLineEdit>(d, "edtRange")->setText(QStringLiteral("12"));
         }},
        {"random count 0",
         [](TfrmExecDlg& d) {
             Ctl<QRadioButton>(d, "rdbRandom")->click();
             Ctl<QLineEdit>(d, "edtRandomRange")->setText(QStringLiteral("0"));
         }},
        {"random count too large for a number",
         [](TfrmExecDlg& d) {
             Ctl<QRadioButton>(d, "rdbRandom")->click();
             Ctl<QLineEdit>(d, "edtRandomRange")->setText(QStringLiteral("99999999999999999999"));
         }},
    };
    const std::vector<int> order = [&] {
        std::vector<int> o;
        for (const CTrial& t : w->Project().GetSchedule(0)->trials)
            o.push_back(t.correctAnswer);
        return o;
    }();
    for (const auto& c : cases) {
        ui->messages.clear();
        AnswerDialog(x, c.choose);
        Ctl<QPushButton>(*x, "btnExecute")->click();
        EXPECT_EQ(ShownTexts(), QStringList{"The prescribed form is illegitimate."}) << c.what;
        EXPECT_EQ(service->Count("prepareTest"), 0u) << c.what;
        EXPECT_EQ(service->Count("startTest"), 1u) << c.what << ": no new registration";
    }
}

// With results to lose the Execute dialog offers to clear the pass's answers, and they go
// when the user ticks it.
TEST_F(ExecuteControlTest, ExecuteClearsThePassesAnswersWhenTheUserTicksIt) {
    TfrmExecute* x = WithUnsavedResults(2);
    ASSERT_NE(x, nullptr);
    bool offered = false;
    AnswerDialog(x, [&](TfrmExecDlg& d) {
        offered = Ctl<QCheckBox>(d, "chkClear")->isVisible();
        Ctl<QRadioButton>(d, "rdbRange")->click();
        Ctl<QLineEdit>(d, "edtRange")->setText(QStringLiteral("1"));
        Ctl<QCheckBox>(d, "chkClear")->setChecked(true);
    });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    EXPECT_TRUE(offered);
    EXPECT_EQ(Cell(x, 1, 2), "") << "trial 1's answer is cleared";
}

TEST_F(ExecuteControlTest, RandomAsksToKeepResultsFirstAndRestoresAfterARefusal) {
    TfrmExecute* x = WithUnsavedResults(4);
    ASSERT_NE(x, nullptr);
    // Keep the results? Cancel: nothing is shuffled or cleared.
    ui->answers = {UiServices::Answer::Cancel};
    AnswerDialog(x, [](TfrmExecDlg& d) {
        Ctl<QRadioButton>(d, "rdbRandom")->click();
        Ctl<QLineEdit>(d, "edtRandomRange")->setText(QStringLiteral("2"));
    });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    EXPECT_EQ(ShownTexts(), QStringList{"Is the experimental result kept?"});
    EXPECT_EQ(Cell(x, 1, 2), "2");
    EXPECT_EQ(service->Count("startTest"), 0u);

    // No: the rows are rebuilt from the shuffled schedule and a new run is registered; the
    // service refuses the announcement, so the window is idle again.
    ui->messages.clear();
    ui->answers = {UiServices::Answer::No};
    service->SetReply("prepareTest", "API_RESULT=1,API_MESSAGE=E00031");
    AnswerDialog(x, [](TfrmExecDlg& d) {
        Ctl<QRadioButton>(d, "rdbRandom")->click();
        Ctl<QLineEdit>(d, "edtRandomRange")->setText(QStringLiteral("2"));
    });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    EXPECT_EQ(service->Count("startTest"), 1u);
    EXPECT_EQ(Cell(x, 1, 2), "") << "answers of the old order are gone";
    const CSchedule* s = w->Project().GetSchedule(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Cell(x, Answers(x)->ColCount() - 1, i + 2),
                  QString::number(s->trials[size_t(i)].correctAnswer));
    EXPECT_EQ(x->SelectedTrials(), (QStringList{"1", "2"}));
    EXPECT_EQ(ShownHeadlines().back(),
              "Could not be verified. Please double check \"Password\" and \"Administrator ID\".");
    EXPECT_EQ(x->WindowState(), ExecWindowIdle);
    EXPECT_TRUE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
    EXPECT_TRUE(x->findChild<QPushButton*>("btnEnd")->isEnabled());
    EXPECT_TRUE(Ctl<QComboBox>(*x, "cboSchedule")->isEnabled());
    EXPECT_FALSE(x->findChild<QToolButton*>("sbtnPlay")->isEnabled());
}

// Another schedule chosen between passes: the main window shows it, the service gets its
// lists under a new registration, and the next pass runs its trials.
TEST_F(ExecuteControlTest, AnotherScheduleIsShownRegisteredAndRun) {
    MakeProject(2, {2, 3});
    SetWaits(0.0, 0.0, 0.1);
    // The command is enabled as the main window shows the new project.
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actSdlCopyNew")->isEnabled(); }));
    Ctl<QAction>(*w, "actSdlCopyNew")->trigger();
    ASSERT_EQ(w->Project().GetScheduleCount(), 2);
    w->Project().GetSchedule(1)->SetTrialCount(3);
    w->Project().GetSchedule(1)->SetStimulusCount(2);
    for (CTrial& t : w->Project().GetSchedule(1)->trials)
        t = w->Project().GetSchedule(0)->trials[0];
    ReopenProject();
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2\n"
                                          "ANSWERER_ID=S1,QUESTION_NUM=2,ANSWER=2\n"
                                          "ANSWERER_ID=S1,QUESTION_NUM=3,ANSWER=2");
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QPushButton>(*x, "btnExecute")->isEnabled(); }));
    ASSERT_EQ(Ctl<QComboBox>(*x, "cboSchedule")->count(), 2);
    ASSERT_EQ(service->Count("startTest"), 1u);
    const std::string first = service->Last("startTest").Field("TEST_RUN_LIST");

    // The operator picks the second schedule with the keyboard.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(Ctl<QComboBox>(*x, "cboSchedule"), &down);
    ASSERT_EQ(Ctl<QComboBox>(*x, "cboSchedule")->currentIndex(), 1);
    EXPECT_TRUE(PumpUntil([&] { return Ctl<QTabBar>(*w, "tabSchedule")->currentIndex() == 1; }))
        << "the main window follows";
    ASSERT_TRUE(Answered(x));
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdSchedule")->RowCount() -
                  Ctl<StringGrid>(*w, "asgdSchedule")->FixedRows(),
              3);
    ASSERT_EQ(service->Count("startTest"), 2u) << ShownTexts().join(" | ").toStdString();
    EXPECT_NE(service->Last("startTest").Field("TEST_RUN_LIST"), first);
    EXPECT_EQ(Answers(x)->RowCount(), 2 + 3 + 1) << "three trials and the percentages";

    AnswerDialog(x, nullptr);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(x->SelectedTrials(), (QStringList{"1", "2", "3"}));
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return x->WindowState() == ExecWindowIdle &&
                   w->audition().Sequencer().state() != ExecTrialStimulus && service->Count("endTest") >= 1;
        },
        60000))
        << ShownTexts().join(" | ").toStdString();
    std::vector<std::string> reported;
    for (const auto& r : service->Requests("enforcementTest"))
        reported.push_back(r.Field("QUESTION_NUM"));
    EXPECT_NE(std::find(reported.begin(), reported.end(), "3"), reported.end()) << "the third trial ran";
}

TEST_F(ExecuteControlTest, StopWithTheServiceUnreachableStopsLocally) {
    TfrmExecute* x = Ready(2);
    ASSERT_NE(x, nullptr);
    AnswerDialog(x, nullptr);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady);
    service->Stop();
    ui->messages.clear();
    x->findChild<QToolButton*>("sbtnStop")->click();
    ASSERT_TRUE(Answered(x));
    EXPECT_EQ(ShownHeadlines(), QStringList{"Internal error occurred."});
    EXPECT_TRUE(
        ShownTexts().join("").contains(QString::fromStdString(service->OperationUrl("endTest") + ": ")))
        << "the operation and why it failed";
    EXPECT_EQ(x->WindowState(), ExecWindowIdle);
    EXPECT_TRUE(x->findChild<QPushButton*>("btnEnd")->isEnabled());
}

TEST_F(ExecuteControlTest, FeedbackSecondsAreAskedAndChecked) {
    TfrmExecute* x = Ready(1);
    ASSERT_NE(x, nullptr);
    const struct {
        const char* input;
        double seconds;
        const char* message;
    } cases[] = {
        {"10", 10.0, nullptr},
        {"0.1", 0.1, nullptr},
        {"10.01", 0.1, "range"},
        {"0.09", 0.1, "range"},
        {"x", 0.1, "Please input numerical value."},
    };
    for (const auto& c : cases) {
        ui->messages.clear();
        ui->inputs = {QString::fromLatin1(c.input)};
        Ctl<QAction>(*x, "popOptionFeedBack")->trigger();
        EXPECT_DOUBLE_EQ(w->audition().Sequencer().feedbackSeconds(), c.seconds) << c.input;
        if (!c.message) {
            EXPECT_TRUE(ShownTexts().isEmpty()) << c.input;
        } else if (std::string(c.message) == "range") {
            // The warning repeats the prompt, which names the range.
            EXPECT_EQ(ShownTexts(), QStringList{"Please input a number of seconds from 0.1 to 10.0."})
                << c.input;
        } else {
            EXPECT_EQ(ShownTexts(), QStringList{c.message}) << c.input;
        }
    }
    // The same range in the other language.
    ui->messages.clear();
    ui->inputs = {QStringLiteral("11")};
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    Ctl<QAction>(*x, "popOptionFeedBack")->trigger();
    TextTable::Instance().setLanguage(TextTable::Language::English);
    EXPECT_EQ(ShownTexts(), QStringList{QString::fromUtf8("秒数を0.1から10.0の範囲で入力してください。")});
    // Options follow the sequencer: the marks and the indicator images.
    Ctl<QAction>(*x, "popOptionCheck")->trigger();
    EXPECT_TRUE(w->audition().Sequencer().checkRepetition());
    EXPECT_FALSE(Ctl<QLabel>(*x, "imgCheck")->isHidden());
    Ctl<QAction>(*x, "popOptionWait")->trigger();
    EXPECT_TRUE(w->audition().Sequencer().waitResponses());
    EXPECT_FALSE(Ctl<QLabel>(*x, "imgWait")->isHidden());
    Ctl<QAction>(*x, "popOptionCheck")->trigger();
    EXPECT_FALSE(w->audition().Sequencer().checkRepetition());
    EXPECT_TRUE(Ctl<QLabel>(*x, "imgCheck")->isHidden());
    // The delay takes digits and a point only.
    Ctl<QLineEdit>(*x, "edtDelay")->clear();
    Type(Ctl<QLineEdit>(*x, "edtDelay"), QStringLiteral("1a-,2.5"));
    EXPECT_EQ(Ctl<QLineEdit>(*x, "edtDelay")->text(), "12.5");
}

TEST_F(ExecuteControlTest, CloseSavesOnYesAndEndsTheRun) {
    TfrmExecute* x = WithUnsavedResults(1);
    ASSERT_NE(x, nullptr);
    Ctl<QLineEdit>(*x, "edtDelay")->setText(QStringLiteral("40"));
    ui->answers = {UiServices::Answer::Yes};
    service->ClearRequests();
    x->findChild<QPushButton*>("btnEnd")->click();
    // The close logs in again; the commands are back once its reply is in.
    ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr && !w->IsWaiting(); }));
    const fake::FakeRequest save = service->Last("saveTestResult");
    EXPECT_EQ(save.FieldNames(), (std::vector<std::string>{"USER_ID", "USER_PWD"}));
    const fake::FakeRequest end = service->Last("endTest");
    EXPECT_EQ(end.FieldNames(),
              (std::vector<std::string>{"USER_ID", "USER_PWD", "TEST_RUN_SEQ", "TEST_RUN_STATUS"}));
    EXPECT_EQ(end.Field("TEST_RUN_STATUS"), "10");
    EXPECT_TRUE(w->IsModified()) << "WM_EXECUTE_EVENT -1 with lParam 1";
    EXPECT_EQ(w->Settings().delayTimes, 40);
    EXPECT_TRUE(Ctl<QAction>(*w, "actExecShow")->isEnabled());
}

// Save gets a reply that is no answer of the service (empty, an HTML page sent with status
// 200, junk, 10 MB of it, records that disagree, a code the service does not define), or
// the service's own refusal after it lost the run: nothing was kept. The message says so
// with the operation and what came back on a line of its own; Save stays offered, and
// Close still asks to keep the results.
TEST_F(ExecuteControlTest, ASaveTheServiceDidNotAnswerKeepsNothing) {
    TfrmExecute* x = WithUnsavedResults(1);
    ASSERT_NE(x, nullptr);
    const std::string address = service->OperationUrl("saveTestResult") + ": ";
    const struct {
        const char* what;
        FakeReply reply;
        std::string cause; // how the line below the message goes on
    } replies[] = {
        {"empty", FakeReply::Text(""), "the reply is empty"},
        {"an HTML page", FakeReply::Text("<html><body><h1>Service Unavailable</h1></body></html>"),
         "the reply is no answer of the service"},
        {"junk", FakeReply::Text("\x01\x02 nothing of ours"), "the reply is no answer of the service"},
        {"10 MB of it", FakeReply::Text(std::string(10 * 1024 * 1024, 'x')), ""},
        {"the run lost", FakeReply::Text("API_RESULT=1,API_MESSAGE=E00001"),
         "the service answered \"API_RESULT=1,API_MESSAGE=E00001\""},
        // Two records that disagree, or a code the service does not define: no word that
        // anything was kept.
        {"records that disagree", FakeReply::Text("API_RESULT=1\r\nAPI_RESULT=0"),
         "the reply holds 2 records that disagree (API_RESULT 1, 0)"},
        {"a code given twice, differently", FakeReply::Text("API_RESULT=0,API_RESULT=1"),
         "the reply's API_RESULT is both 0 and 1"},
        {"a code of no meaning", FakeReply::Text("API_RESULT=9,API_MESSAGE=E00099"),
         "the reply's API_RESULT \"9\" is no code of the service (31 characters): "
         "\"API_RESULT=9,API_MESSAGE=E00099\""},
    };
    for (const auto& r : replies) {
        ui->messages.clear();
        ui->answers = {UiServices::Answer::Yes};
        service->QueueReply("saveTestResult", r.reply);
        x->findChild<QPushButton*>("btnSave")->click();
        ASSERT_TRUE(Answered(x)) << r.what;
        ASSERT_EQ(ShownHeadlines(),
                  (QStringList{"Is the experimental result kept?", "Internal error occurred."}))
            << r.what;
        const std::string detail = ShownTexts().back().section(QLatin1Char('\n'), 1).toStdString();
        EXPECT_EQ(detail.substr(0, address.size() + r.cause.size()), address + r.cause) << r.what;
        EXPECT_LT(detail.size(), 400u) << r.what << ": what came back, shortened";
        EXPECT_TRUE(x->ResultsUnsaved()) << r.what;
        EXPECT_TRUE(x->findChild<QPushButton*>("btnSave")->isEnabled()) << r.what;
    }
    ui->messages.clear();
    ui->answers = {UiServices::Answer::Cancel};
    x->findChild<QPushButton*>("btnEnd")->click();
    ASSERT_TRUE(Answered(x));
    EXPECT_EQ(ShownHeadlines(), QStringList{"Is the experimental result kept?"});
    EXPECT_EQ(w->TestRunWindow(), x);
}

// The announcement of a pass that the service never answers, or answers with no answer:
// the message says which request failed and why, and the window is idle again.
TEST_F(ExecuteControlTest, AnAnnouncementWithoutAnswerSaysWhy) {
    w->SetRequestBound(1000);
    TfrmExecute* x = Ready(2);
    ASSERT_NE(x, nullptr);
    const std::string address = service->OperationUrl("prepareTest") + ": ";
    const struct {
        const char* what;
        FakeReply reply;
    } replies[] = {
        {"never answered", FakeReply::Delayed(std::chrono::minutes(10), "API_RESULT=0")},
        {"empty", FakeReply::Text("")},
        {"an HTML page", FakeReply::Text("<html><body>Bad Gateway</body></html>")},
    };
    for (const auto& r : replies) {
        ui->messages.clear();
        service->QueueReply("prepareTest", r.reply);
        AnswerDialog(x, nullptr);
        Ctl<QPushButton>(*x, "btnExecute")->click();
        ASSERT_TRUE(Answered(x)) << r.what;
        EXPECT_EQ(ShownHeadlines(), QStringList{"Internal error occurred."}) << r.what;
        EXPECT_TRUE(
            ShownTexts().join("").section(QLatin1Char('\n'), 1).startsWith(QString::fromStdString(address)))
            << r.what << ": " << ShownTexts().join(" | ").toStdString();
        EXPECT_EQ(x->WindowState(), ExecWindowIdle) << r.what;
        EXPECT_TRUE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled()) << r.what;
        EXPECT_TRUE(Ctl<QPushButton>(*x, "btnEnd")->isEnabled()) << r.what;
    }
    service->ReleaseHeld();
}

TEST_F(ExecuteControlTest, CloseKeepsTheWindowWhenResultsAreNotSaved) {
    TfrmExecute* x = WithUnsavedResults(1, true);
    ASSERT_NE(x, nullptr);
    ASSERT_FALSE(w->IsModified()) << "saved before the run";
    const int delayBefore = w->Settings().delayTimes;
    const struct {
        const char* what;
        const char* reply;
        const char* message;
    } refusals[] = {
        {"internal error", "API_RESULT=1,API_MESSAGE=E00001", "Internal error occurred."},
        {"another refusal", "API_RESULT=1,API_MESSAGE=E00099", "Internal error occurred."},
        {"authentication", "API_RESULT=1,API_MESSAGE=E00031",
         "Could not be verified. Please double check \"Password\" and \"Administrator ID\"."},
    };
    for (const auto& r : refusals) {
        ui->messages.clear();
        ui->answers = {UiServices::Answer::Yes};
        service->SetReply("saveTestResult", r.reply);
        x->findChild<QPushButton*>("btnEnd")->click();
        ASSERT_TRUE(Answered(x)) << r.what;
        ASSERT_EQ(w->TestRunWindow(), x) << r.what;
        EXPECT_TRUE(x->isVisible()) << r.what;
        EXPECT_TRUE(x->ResultsUnsaved()) << r.what;
        EXPECT_EQ(ShownHeadlines().back(), r.message) << r.what;
        // What the service answered, on a line of its own.
        EXPECT_EQ(ShownTexts().back().section(QLatin1Char('\n'), 1).toStdString(),
                  service->OperationUrl("saveTestResult") + ": the service answered \"" + r.reply + "\"")
            << r.what;
        EXPECT_EQ(service->Count("endTest"), 0u) << r.what;
    }
    // Cancel keeps it too; No closes without saving, with a delay that is no integer.
    ui->answers = {UiServices::Answer::Cancel};
    x->findChild<QPushButton*>("btnEnd")->click();
    EXPECT_TRUE(x->isVisible());
    const size_t saves = service->Count("saveTestResult");
    Ctl<QLineEdit>(*x, "edtDelay")->setText(QStringLiteral("2.5"));
    ui->answers = {UiServices::Answer::No};
    x->findChild<QPushButton*>("btnEnd")->click();
    ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr; }));
    EXPECT_EQ(service->Count("saveTestResult"), saves);
    EXPECT_FALSE(w->IsModified()) << "lParam 0";
    EXPECT_EQ(w->Settings().delayTimes, delayBefore) << "the previous delay stays";
}

TEST_F(ExecuteControlTest, RangeEditTakesSeparatorsOnlyBetweenNumbers) {
    TfrmExecute* x = Ready(3);
    ASSERT_NE(x, nullptr);
    QLineEdit* range = Ctl<QLineEdit>(*x->findChild<TfrmExecDlg*>(), "edtRange");
    const struct {
        const char* before;
        int caret;
        const char* typed;
        const char* after;
    } cases[] = {
        {"", 0, "-", ""},      {"", 0, "1", "1"},     {"1", 1, "-", "1-"},    {"1,", 2, "-", "1,"},
        {"1,", 2, "2", "1,2"}, {"12", 0, ",", "12"},  {"1-2", 1, ",", "1-2"}, {"1", 1, "a", "1"},
        {"1", 1, " ", "1"},    {"12", 1, ",", "1,2"},
    };
    for (const auto& c : cases) {
        range->setText(QString::fromLatin1(c.before));
        range->setCursorPosition(c.caret);
        Type(range, QString::fromLatin1(c.typed));
        EXPECT_EQ(range->text(), QString::fromLatin1(c.after)) << c.before << " + " << c.typed;
    }
    // Backspace and Delete always work, also where they leave a separator first or two
    // side by side; the rule holds for what is typed next.
    const struct {
        const char* before;
        int caret;
        Qt::Key key;
        const char* after;
    } deletions[] = {
        {"1-", 2, Qt::Key_Backspace, "1"},       {"1-3", 1, Qt::Key_Backspace, "-3"},
        {"1,2-3", 3, Qt::Key_Backspace, "1,-3"}, {"1-3", 0, Qt::Key_Delete, "-3"},
        {"1,2-3", 2, Qt::Key_Delete, "1,-3"},
    };
    for (const auto& d : deletions) {
        range->setText(QString::fromLatin1(d.before));
        range->setCursorPosition(d.caret);
        QKeyEvent press(QEvent::KeyPress, d.key, Qt::NoModifier);
        QCoreApplication::sendEvent(range, &press);
        EXPECT_EQ(range->text(), QString::fromLatin1(d.after)) << d.before << " at " << d.caret;
    }
    range->setCursorPosition(1);
    Type(range, QStringLiteral(","));
    EXPECT_EQ(range->text(), "1,-3") << "a comma typed next to the dash";
    range->setCursorPosition(2);
    Type(range, QStringLiteral("2"));
    EXPECT_EQ(range->text(), "1,2-3");
}

// In the Execute dialog the range box answers the standard edit keys itself, and a paste
// is held to the rule that typing keeps.
TEST_F(ExecuteControlTest, RangeEditTakesTheEditKeysAndHoldsPastesToItsRule) {
    TfrmExecute* x = Ready(3);
    ASSERT_NE(x, nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    QString selected, copied;
    QStringList pasted;
    AnswerDialog(
        x,
        [&](TfrmExecDlg& d) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            Ctl<QRadioButton>(d, "rdbRange")->click();
            QLineEdit* range = Ctl<QLineEdit>(d, "edtRange");
            range->setFocus();
            range->setText(QStringLiteral("1,3"));
            QTest::keyClick(range, Qt::Key_A, Qt::ControlModifier);
            selected = range->selectedText();
            clipboard->clear();
            QTest::keyClick(range, Qt::Key_C, Qt::ControlModifier);
            copied = clipboard->text();
            // Over the selection, at the end, at the start: only what typing would let in.
            const struct {
                const char* clip;
                int caret; // -1: over the whole text
            } pastes[] = {{"2-3", -1}, {",5", 3}, {",1", 0}, {"4 x", 5}, {"6--7", 5}};
            for (const auto& p : pastes) {
                clipboard->setText(QString::fromLatin1(p.clip));
                if (p.caret < 0)
                    range->selectAll();
                else
                    range->setCursorPosition(p.caret);
                QTest::keyClick(range, Qt::Key_V, Qt::ControlModifier);
                pasted << range->text();
            }
        },
        false);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    EXPECT_EQ(selected, "1,3") << "Ctrl+A selects the box's text";
    EXPECT_EQ(copied, "1,3") << "Ctrl+C copies it";
    EXPECT_EQ(pasted, (QStringList{"2-3", "2-3,5", "2-3,5", "2-3,5", "2-3,5"}));
}

TEST_F(ExecuteControlTest, TextsFollowTheLanguage) {
    TfrmExecute* x = Ready(1);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->windowTitle(), "Experiment");
    EXPECT_EQ(Ctl<QPushButton>(*x, "btnExecute")->text(), "Execute");
    EXPECT_EQ(x->findChild<QToolButton*>("sbtnPlay")->text(), "Play");
    ASSERT_TRUE(PumpUntil([&] { return Cell(x, 1, 1) == "S1"; }));
    // The answer grid's headings: answerer, subject, trial, the correct answers.
    const int cols = Answers(x)->ColCount();
    const int last = Answers(x)->RowCount() - 1;
    const auto headings = [&] {
        return QStringList{Cell(x, 1, 0),    Cell(x, 0, 1),        Cell(x, 0, 2),
                           Cell(x, 0, last), Cell(x, cols - 2, 1), Cell(x, cols - 1, 1)};
    };
    EXPECT_EQ(headings(),
              (QStringList{"Terminal1", "SubjectID", "Trial1", "Correct %", "Correct %", "Correct"}));
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    EXPECT_EQ(x->windowTitle(), QString::fromUtf8("実行"));
    EXPECT_EQ(x->findChild<QPushButton*>("btnEnd")->text(), QString::fromUtf8("閉じる"));
    EXPECT_EQ(x->findChild<QToolButton*>("sbtnStop")->text(), QString::fromUtf8("終了"));
    EXPECT_EQ(Ctl<QRadioButton>(*x->findChild<TfrmExecDlg*>(), "rdbRange")->text(),
              QString::fromUtf8("試行指定"));
    EXPECT_EQ(x->StatusText(0), QString::fromUtf8("接続端末台数:1"));
    EXPECT_EQ(x->StatusText(1), "") << "an answerer has joined: no wait is shown, in either language";
    EXPECT_EQ(headings(), (QStringList{QString::fromUtf8("端末1"), QString::fromUtf8("被験者ID"),
                                       QString::fromUtf8("試行1"), QString::fromUtf8("正答率"),
                                       QString::fromUtf8("正答率"), QString::fromUtf8("正答ボタン")}));
    EXPECT_EQ(Cell(x, 1, 1), "S1") << "the answers stay";
    TextTable::Instance().setLanguage(TextTable::Language::English);
    EXPECT_EQ(headings()[0], "Terminal1");
}

// Another schedule chosen, and the look-up before its registration gives no project number:
// no run is registered under no project; the window says why and closes, as after any
// failed change of schedule.
TEST_F(ExecuteControlTest, AScheduleChangeWhoseLookUpNamesNoProjectRegistersNoRun) {
    MakeProject(1);
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actSdlCopyNew")->isEnabled(); }));
    Ctl<QAction>(*w, "actSdlCopyNew")->trigger();
    ASSERT_EQ(w->Project().GetScheduleCount(), 2);
    ReopenProject();
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(service->Count("startTest"), 1u);
    ui->messages.clear();
    service->QueueReply("getTmvInfo", FakeReply::Text("API_RESULT=1,API_MESSAGE=E00030"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(Ctl<QComboBox>(*x, "cboSchedule"), &down);
    ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr && !w->IsWaiting(); }));
    EXPECT_EQ(service->Count("startTest"), 1u) << "a run registered under no project";
    EXPECT_EQ(ShownHeadlines(), QStringList{"Internal error occurred."});
    EXPECT_EQ(ShownTexts().join("").section(QLatin1Char('\n'), 1).toStdString(),
              service->OperationUrl("getTmvInfo") +
                  ": the reply gives no TMV_SEQ (31 characters): \"API_RESULT=1,API_MESSAGE=E00030\"");
}

// Answers of a pass that the service then fails to keep stay in the window with their run,
// whether the operator chose another schedule or a random pass and said Yes to keeping
// them: as when the window closes.
TEST_F(ExecuteControlTest, AnswersTheServiceDidNotKeepStayWithTheirRun) {
    MakeProject(2, {2, 3});
    SetWaits(0.0, 0.0, 0.1);
    SetSequencerOptionsByDialog({.checkRepetition = std::nullopt,
                                 .pauseEachStimulus = std::nullopt,
                                 .feedbackTenths = 2}); // the answers are fetched at the feedback
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actSdlCopyNew")->isEnabled(); }));
    Ctl<QAction>(*w, "actSdlCopyNew")->trigger();
    ASSERT_EQ(w->Project().GetScheduleCount(), 2);
    ReopenProject();
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=3");
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QPushButton>(*x, "btnExecute")->isEnabled(); }));
    AnswerDialog(x, [](TfrmExecDlg& d) {
        Ctl<QRadioButton>(d, "rdbRange")->click();
        Ctl<QLineEdit>(d, "edtRange")->setText(QStringLiteral("1"));
    });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady) << ShownTexts().join(" | ").toStdString();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return x->WindowState() == ExecWindowIdle && x->findChild<QPushButton*>("btnSave")->isEnabled();
        },
        60000))
        << ShownTexts().join(" | ").toStdString();
    ASSERT_EQ(Cell(x, 1, 2), "3");
    const QString run = ExecTestRunSeq;
    const std::vector<int> order{w->Project().GetSchedule(0)->trials[0].correctAnswer,
                                 w->Project().GetSchedule(0)->trials[1].correctAnswer};

    const QString keep = QStringLiteral("Is the experimental result kept?");
    struct Path {
        const char* what;
        std::function<void()> take;
    };
    const Path paths[] = {
        {"another schedule",
         [x] {
             QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
             QCoreApplication::sendEvent(Ctl<QComboBox>(*x, "cboSchedule"), &down);
         }},
        {"random pass",
         [this, x] {
             AnswerDialog(x, [](TfrmExecDlg& d) {
                 Ctl<QRadioButton>(d, "rdbRandom")->click();
                 Ctl<QLineEdit>(d, "edtRandomRange")->setText(QStringLiteral("1"));
             });
             Ctl<QPushButton>(*x, "btnExecute")->click();
         }},
    };
    const struct {
        const char* what;
        std::function<void()> fail;
    } failures[] = {
        {"refused", [this] { service->SetReply("saveTestResult", "API_RESULT=1,API_MESSAGE=E00099"); }},
        {"service down", [this] { service->Stop(); }},
    };
    for (const auto& failure : failures) {
        failure.fail();
        for (const Path& path : paths) {
            const std::string what = std::string(failure.what) + ", " + path.what;
            ui->messages.clear();
            ui->answers = {UiServices::Answer::Yes, UiServices::Answer::Yes};
            const size_t starts = service->Count("startTest");
            path.take();
            ASSERT_TRUE(Answered(x)) << what;
            ASSERT_TRUE(DrainPosted());
            EXPECT_EQ(ShownHeadlines(), (QStringList{keep, keep, "Internal error occurred."})) << what;
            EXPECT_EQ(Cell(x, 1, 2), "3") << what;
            EXPECT_EQ(Ctl<QComboBox>(*x, "cboSchedule")->currentIndex(), 0) << what;
            EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 0) << what;
            EXPECT_EQ(service->Count("startTest"), starts) << what << ": no new run";
            EXPECT_EQ(ExecTestRunSeq, run) << what;
            EXPECT_EQ(w->Project().GetSchedule(0)->trials[0].correctAnswer, order[0])
                << what << ": not shuffled";
            EXPECT_EQ(w->Project().GetSchedule(0)->trials[1].correctAnswer, order[1]) << what;
            EXPECT_TRUE(x->findChild<QPushButton*>("btnSave")->isEnabled()) << what << ": still to be kept";
        }
    }
}

// During a pass the run's tool bar offers Play, Abort, Stop and Cancel Repeat, and no
// button beside them that does nothing: the sound stop has no button of its own.
TEST_F(ExecuteControlTest, ThePlayBarShowsOnlyTheRunControls) {
    TfrmExecute* x = Ready(2);
    ASSERT_NE(x, nullptr);
    SetWaits(60.0, 0.1, 0.1);
    AnswerDialog(x, nullptr);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady) << ShownTexts().join(" | ").toStdString();
    QTest::mouseClick(Ctl<QToolButton>(*x, "sbtnPlay"), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecTimedWait; }));
    ASSERT_TRUE(DrainPosted());
    QStringList shown;
    for (QToolButton* b : Ctl<QWidget>(*x, "tlbPlayCtrl")->findChildren<QToolButton*>())
        if (b->isVisible())
            shown << b->objectName();
    EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(), "sbtnPlay sbtnSuspend sbtnStop tbtnRepeat");
}

// Stop before Play while the service takes its time to end the run: Play would start the
// pass that is being ended, so Play and Stop wait for the service's answer. When the
// service refuses, the pass stays ready and both are offered again.
TEST_F(ExecuteControlTest, PlayWaitsForTheAnswerToStop) {
    TfrmExecute* x = Ready(2);
    ASSERT_NE(x, nullptr);
    const auto announce = [&] {
        AnswerDialog(x, nullptr);
        Ctl<QPushButton>(*x, "btnExecute")->click();
        ASSERT_TRUE(Answered(x));
        ASSERT_EQ(x->WindowState(), ExecWindowReady) << ShownTexts().join(" | ").toStdString();
    };
    announce();
    // Shared with the service's thread, which may still read it while this frame goes.
    const auto answer = std::make_shared<std::atomic<bool>>(false);
    service->SetHandler("endTest", [answer](const fake::FakeRequest&) {
        tamvik_test::WaitUntil([&] { return answer->load(); });
        return FakeReply::Text("API_RESULT=0,API_MESSAGE=");
    });
    auto* play = Ctl<QToolButton>(*x, "sbtnPlay");
    auto* stop = Ctl<QToolButton>(*x, "sbtnStop");
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(x->IsWaiting());
    EXPECT_FALSE(play->isEnabled()) << "Play would start the pass that Stop ends";
    EXPECT_FALSE(stop->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    *answer = true;
    ASSERT_TRUE(Answered(x));
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(w->audition().Sequencer().state(), ExecIdle) << "no pass started";
    EXPECT_EQ(service->Count("enforcementTest"), 0u);
    EXPECT_EQ(x->WindowState(), ExecWindowIdle);
    EXPECT_FALSE(play->isEnabled());

    // Refused: the pass is still ready.
    announce();
    service->ResetOperation("endTest");
    service->SetReply("endTest", "API_RESULT=1,API_MESSAGE=E00031");
    ui->messages.clear();
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(Answered(x));
    EXPECT_EQ(ShownTexts().size(), 1u);
    EXPECT_EQ(x->WindowState(), ExecWindowReady);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
}
