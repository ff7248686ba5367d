// Whole test runs: registration, a pass over every trial on the selected output, the
// subjects' answers arriving while the stimuli play, and the percentages at the end.
#include "AlsaTestHome.h"
#include "AuditionFixture.h"
#include "BeforeState.h"
#include "CardUnit.h"
#include "ExecuteFixture.h"
#include "FindControl.h"
#include "JackServer.h"
#include "LoopWatch.h"
#include "OnJackServer.h"
#include "SlowDrives.h"

#include "ExecDlgUnit.h"
#include "ExecuteUnit.h"
#include "FakeService.h"
#include "ModalScript.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "PanelStatusBar.h"
#include "ScriptedUiServices.h"
#include "StringGrid.h"
#include "TextFits.h"
#include "UnplayableStimulus.h"
#include "WaitUntil.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

// Answers of two subjects to a training schedule whose correct buttons are 2 and 3:
// S1 answers 2, 3 and S2 answers 2, 1. The service hands out a trial's answers once the
// run has reported that trial as under way.
class AnsweringService {
public:
    explicit AnsweringService(fake::FakeService& service) {
        service.SetHandler("enforcementTest", [this](const fake::FakeRequest& r) {
            const int n = std::atoi(r.Field("QUESTION_NUM").c_str());
            if (n > reported.load())
                reported = n;
            return fake::FakeReply::Text("API_RESULT=0,API_MESSAGE=");
        });
        service.SetHandler("returnTestResult", [this](const fake::FakeRequest&) {
            std::string body =
                "ANSWERER_ID=S1,QUESTION_NUM=0,ANSWER=\nANSWERER_ID=S2,QUESTION_NUM=0,ANSWER=\n";
            const char* s1[] = {"2", "3"};
            const char* s2[] = {"2", "1"};
            for (int n = 1; n <= std::min(reported.load(), 2); ++n) {
                body += "ANSWERER_ID=S1,QUESTION_NUM=" + std::to_string(n) + ",ANSWER=" + s1[n - 1] + "\n";
                body += "ANSWERER_ID=S2,QUESTION_NUM=" + std::to_string(n) + ",ANSWER=" + s2[n - 1] + "\n";
            }
            // Beyond the trials: never written, not even over the "Correct %" row.
            body += "ANSWERER_ID=S1,QUESTION_NUM=3,ANSWER=9";
            fake::FakeReply reply = fake::FakeReply::Text(body);
            reply.delay = std::chrono::milliseconds(delayMs.load());
            return reply;
        });
    }
    std::atomic<int> reported{0};
    std::atomic<int> delayMs{0}; // before each list of answers
};

} // namespace

class ExecuteRunTest : public AuditionTest {
protected:
    void SetUp() override {
        AuditionTest::SetUp();
        service = StartAnswerService(*root);
        answers = std::make_unique<AnsweringService>(*service);
    }
    void TearDown() override {
        if (w)
            CloseTestRunWindow(*w);
        AuditionTest::TearDown();
        // The service first: its threads may still be answering from the handlers.
        service.reset();
        answers.reset();
    }

    // Trials of stimuli 1 and 2 (short; or the stimuli given), no waits, correct buttons 2
    // and 3 by turns.
    void MakeRunProject(const WavLayout& layout, uint32_t frames, int trials = 2,
                        const std::vector<int>& stimuli = {1, 2}) {
        const size_t bytes = size_t(frames) * layout.channels * layout.bitsPerSample / 8;
        MakeProject({{layout, PatternBytes(bytes, 31)}, {layout, PatternBytes(bytes, 32)}});
        CProject& p = w->Project();
        p.GetGeneral()->title = QStringLiteral("Listening");
        p.GetExperimentParameter()->GetTraining()->buttonLabels = {"a", "b", "c"};
        p.GetSchedule(0)->SetTrialCount(trials);
        p.GetSchedule(0)->SetStimulusCount(int(stimuli.size()));
        int correct = 2;
        for (CTrial& t : p.GetSchedule(0)->trials) {
            t.repeatCount = 1;
            t.startWait = 0.0;
            t.stimuli = stimuli;
            t.intervals = std::vector<double>(stimuli.size() - 1, 0.0);
            t.responseWait = 0.1;
            t.correctAnswer = correct;
            correct = 5 - correct;
        }
        p.SetFileName(root->file("run.tmv"));
        ReopenProject();
        SetSequencerOptionsByDialog(
            {.checkRepetition = false, .pauseEachStimulus = std::nullopt, .feedbackTenths = 2});
    }

    // Starts, waits for the subjects (the newest one's column first) and chooses every
    // trial: the window is ready to play.
    TfrmExecute* ReadyToPlay(const QString& newest = QStringLiteral("S2")) {
        TfrmExecute* x = StartTestRun(*w);
        EXPECT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
        if (!x)
            return nullptr;
        x->installEventFilter(&windowStates);
        EXPECT_TRUE(PumpUntil([&] { return Answers(x)->Cell(1, 1) == newest; }));
        QTimer::singleShot(0, x, [x] { Ctl<QPushButton>(*x->findChild<TfrmExecDlg*>(), "btnOK")->click(); });
        Ctl<QPushButton>(*x, "btnExecute")->click();
        EXPECT_TRUE(Answered(x));
        EXPECT_EQ(x->WindowState(), ExecWindowReady) << ShownTexts().join(" | ").toStdString();
        return x;
    }

    // The pass is over and the window idle again.
    bool PassEnded(TfrmExecute* x) const {
        const auto& s = windowStates.states;
        return std::find(s.begin(), s.end(), int(ExecScheduleEnded)) != s.end() &&
               x->WindowState() == ExecWindowIdle && (State() == ExecIdle || State() == ExecScheduleEnded);
    }

    // Starts, waits for the subjects, runs every trial and waits for the window's idle.
    TfrmExecute* RunAll(const QString& newest = QStringLiteral("S2")) {
        TfrmExecute* x = ReadyToPlay(newest);
        if (!x)
            return nullptr;
        x->findChild<QToolButton*>("sbtnPlay")->click();
        EXPECT_TRUE(PumpUntil([&] { return PassEnded(x); }, 60000)) << ShownTexts().join(" | ").toStdString();
        return x;
    }

    void ExpectAnswersAndPercentages(TfrmExecute* x) {
        const auto cell = [x](int col, int row) { return Answers(x)->Cell(col, row).toStdString(); };
        ASSERT_EQ(Answers(x)->ColCount(), 6);
        // S2 in column 1, S1 in column 2, the placeholder, "Correct %", "Correct".
        EXPECT_EQ(cell(1, 1), "S2");
        EXPECT_EQ(cell(1, 2), "2");
        EXPECT_EQ(cell(1, 3), "1");
        EXPECT_EQ(cell(2, 2), "2");
        EXPECT_EQ(cell(2, 3), "3");
        EXPECT_EQ(cell(4, 2), "100.00");
        EXPECT_EQ(cell(4, 3), "50.00");
        EXPECT_EQ(cell(1, 4), "50.00");
        EXPECT_EQ(cell(2, 4), "100.00");
        EXPECT_EQ(cell(4, 4), "75.00");
        EXPECT_EQ(cell(5, 2), "2");
        EXPECT_EQ(cell(5, 3), "3");
        EXPECT_TRUE(x->SelectedTrials().isEmpty()) << "every trial complete";
        EXPECT_TRUE(x->ResultsUnsaved());
        EXPECT_TRUE(x->findChild<QPushButton*>("btnSave")->isEnabled());
        EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
        EXPECT_EQ(service->Last("endTest").Field("TEST_RUN_STATUS"), "9") << "reported by the sequencer";
        // Every sequencer message reached the main window, in order.
        EXPECT_EQ(recorder.states, windowStates.states);
        EXPECT_EQ(windowStates.states.front(), ExecScheduleBegin);
        EXPECT_NE(std::find(windowStates.states.begin(), windowStates.states.end(), int(ExecScheduleEnded)),
                  windowStates.states.end());
    }

    // A started window, ready to play every trial, whose service refuses the answers once
    // the first trial is under way; null when it cannot get there.
    TfrmExecute* ReadyWithRefusalsFromTheFirstTrial() {
        service->SetHandler("returnTestResult", [this](const fake::FakeRequest&) {
            if (answers->reported.load() >= 1)
                return fake::FakeReply::Text("API_RESULT=1,API_MESSAGE=E00031");
            return fake::FakeReply::Text("ANSWERER_ID=S1,QUESTION_NUM=0,ANSWER=");
        });
        TfrmExecute* x = StartTestRun(*w);
        if (!x || !PumpUntil([&] { return Answers(x)->Cell(1, 1) == "S1"; }))
            return nullptr;
        QTimer::singleShot(0, x, [x] { Ctl<QPushButton>(*x->findChild<TfrmExecDlg*>(), "btnOK")->click(); });
        Ctl<QPushButton>(*x, "btnExecute")->click();
        if (!Answered(x))
            return nullptr;
        return x->WindowState() == ExecWindowReady ? x : nullptr;
    }

    // One trial of stimuli 1 and 2 of a case of the drive table, on that drive: the pass
    // plays the trial whole, or fails and names stimulus 1 with its cause and counts the
    // trial not presented. Whatever the drive, the window's event loop never waits a
    // second: watched from Play until the pass has ended and its messages are handled.
    void PassOnTheDrive(const tamvik_test::DriveCase& drive) {
        MakeRunProject(drive.layout, drive.Frames(), 1);
        tamvik_test::SlowDrive slow(tamvik_test::InFolder(w->Project().GetWorkFolder()), drive);
        TfrmExecute* x = ReadyToPlay();
        ASSERT_NE(x, nullptr);
        tamvik_test::LoopWatch loop;
        slow.Arm();
        x->findChild<QToolButton*>("sbtnPlay")->click();
        const bool whole = drive.outcome == tamvik_test::DriveCase::Outcome::Whole;
        ASSERT_TRUE(PumpUntil([&] {
            return whole ? PassEnded(x) : x->WindowState() == ExecWindowIdle && ShownTexts().size() == 1;
        })) << ShownTexts().join(" | ").toStdString();
        ASSERT_TRUE(DrainPosted());
        EXPECT_LT(loop.LongestMs(), 1000) << "the window's event loop waited";
        const auto presented =
            std::count(windowStates.states.begin(), windowStates.states.end(), int(ExecTrialStimulus));
        switch (drive.outcome) {
        case tamvik_test::DriveCase::Outcome::Whole:
            EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
            EXPECT_EQ(presented, 2);
            EXPECT_TRUE(x->SelectedTrials().isEmpty()) << "the trial was presented and answered";
            break;
        case tamvik_test::DriveCase::Outcome::TooSlow:
            EXPECT_TRUE(SaidTooSlow(ShownTexts(), 1, QStringLiteral("S1.wav"), drive.layout));
            break;
        case tamvik_test::DriveCase::Outcome::NoAnswer:
            EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))});
            break;
        }
        if (!whole) {
            EXPECT_EQ(presented, 1) << "stimulus 2 was played as if stimulus 1 had been heard";
            EXPECT_EQ(x->SelectedTrials(), QStringList{"1"}) << "the trial counted as presented";
        }
        EXPECT_EQ(slow.WindowThreadReads(), 0) << "the window read the stimulus itself";
        EXPECT_FALSE(slow.Expired());
        slow.Release();
        x->removeEventFilter(&windowStates);
    }

    const QString refused = QStringLiteral("Could not be verified. Please double check \"Password\" and "
                                           "\"Administrator ID\".");

    std::unique_ptr<fake::FakeService> service;
    std::unique_ptr<AnsweringService> answers;
    StateRecorder windowStates;
};

TEST_F(ExecuteRunTest, WholeRunOnTheLowLatencyPath) {
    ASSERT_FALSE(w->outputDevice().UsesWaveOut());
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    TfrmExecute* x = RunAll();
    ASSERT_NE(x, nullptr);
    ExpectAnswersAndPercentages(x);
}

// Answers that take longer than the feedback wait: the sequencer's later states wait for
// them in the window, so every trial's answers are in before its end is handled.
TEST_F(ExecuteRunTest, ASlowAnswerFetchKeepsTheRunInOrder) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    answers->delayMs = 700;
    TfrmExecute* x = RunAll();
    ASSERT_NE(x, nullptr);
    ExpectAnswersAndPercentages(x);
}

// Close with results to keep while the service is slow to keep them: the window asks once,
// waits for the save without freezing (a second close asks nothing), then ends the run
// on the service and goes.
TEST_F(ExecuteRunTest, CloseWaitsForASlowSaveThenEndsTheRun) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    ASSERT_TRUE(SaveAsAUser(*w, [](const std::function<bool()>& done) { return PumpUntil(done); }))
        << ShownTexts().join(" | ").toStdString();
    TfrmExecute* x = RunAll();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->findChild<QPushButton*>("btnSave")->isEnabled());
    // Shared with the service's thread, which may still read it while this frame goes.
    const auto windowServed = std::make_shared<std::atomic<bool>>(false);
    service->SetHandler("saveTestResult", [windowServed](const fake::FakeRequest&) {
        // A window that waits on the network gets a refusal after the hang bound.
        if (!tamvik_test::WaitUntil([&] { return windowServed->load(); }))
            return fake::FakeReply::Text("API_RESULT=1,API_MESSAGE=E00031");
        return fake::FakeReply::Text("API_RESULT=0,API_MESSAGE=");
    });
    ASSERT_FALSE(w->IsModified()) << "saved before the run";
    ui->answers = {UiServices::Answer::Yes};
    x->findChild<QPushButton*>("btnEnd")->click();
    EXPECT_TRUE(x->isVisible());
    EXPECT_TRUE(x->IsWaiting());
    x->close(); // the window's own close box, while the save is under way
    QTimer::singleShot(0, x, [windowServed] { *windowServed = true; });
    ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr; }))
        << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(ShownTexts(), QStringList{"Is the experimental result kept?"});
    const auto saves = service->Requests("saveTestResult");
    const auto ends = service->Requests("endTest");
    ASSERT_EQ(saves.size(), 1u);
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back().Field("TEST_RUN_STATUS"), "10");
    EXPECT_GT(ends.back().arrival, saves.front().arrival);
    EXPECT_TRUE(w->IsModified()) << "closed with the results saved";
}

// The answer service goes away after Play. The run goes on; while its trials get no
// answers the status line says the service cannot be reached, and the pass's end tells the
// operator once (not once per trial) that answers are missing and why. Save still reports
// the failure as it did.
TEST_F(ExecuteRunTest, AServiceLostDuringTheRunIsShownAndToldOncePerPass) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    // The second trial starts when the operator says so: the run waits there, the first
    // trial's answers failed.
    w->Project().GetSchedule(0)->trials[1].startWait = -1;
    ReopenProject();
    TfrmExecute* x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    const std::string answersUrl = service->OperationUrl("returnTestResult");
    x->findChild<QToolButton*>("sbtnPlay")->click();
    service->Stop();
    const auto outage = [x] { return x->StatusText(1).startsWith("Internal error occurred. "); };
    QAction* play = x->findChild<QAction*>("actExecCtrlPlay");
    ASSERT_TRUE(
        PumpUntil([&] { return State() == ExecOperatorWait && play->isEnabled() && outage(); }, 60000))
        << x->StatusText(1).toStdString();
    EXPECT_EQ(x->WindowState(), ExecWindowRunning);
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();

    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return PassEnded(x) && !ShownTexts().isEmpty(); }, 60000))
        << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(DrainPosted());
    ASSERT_EQ(ShownTexts().size(), 1) << ShownTexts().join(" | ").toStdString();
    const QStringList lines = ShownTexts().front().split(QLatin1Char('\n'));
    // The answers that could not be fetched, and the run's reports the service did not get.
    ASSERT_EQ(lines.size(), 4) << ShownTexts().front().toStdString();
    EXPECT_EQ(lines[0], "There is a place where response has not been even.");
    EXPECT_EQ(lines[1], "Unable to connect the server, please double check the URL.");
    EXPECT_TRUE(lines[2].startsWith(QString::fromStdString(answersUrl + ": "))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QString::fromStdString(service->OperationUrl("enforcementTest") + ": ")))
        << lines[3].toStdString();
    EXPECT_EQ(x->SelectedTrials(), (QStringList{"1", "2"})) << "both trials lack their answers";

    ASSERT_TRUE(x->findChild<QPushButton*>("btnSave")->isEnabled());
    ui->answers = {UiServices::Answer::Yes};
    x->findChild<QPushButton*>("btnSave")->click();
    ASSERT_TRUE(PumpUntil([&] { return ShownTexts().size() == 3; }, 60000))
        << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(ShownTexts()[1], "Is the experimental result kept?");
    EXPECT_EQ(ShownHeadlines()[2], "Internal error occurred.");
}

// The service answers every report of the run only after 15 s. The presentation waits for
// the first report briefly and for none after it: the pass plays in about its own time
// (not four times 15 s per trial), the answers still come in, and the pass's end tells the
// operator once, with the report that was slow and without calling it a connection failure.
TEST_F(ExecuteRunTest, SlowTrialReportsDoNotHoldThePresentation) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    // One trial: its four reports and the end report leave the service threads to answer.
    w->Project().GetSchedule(0)->SetTrialCount(1);
    ReopenProject();
    service->SetHandler("enforcementTest", [this](const fake::FakeRequest& r) {
        answers->reported = std::max(answers->reported.load(), std::atoi(r.Field("QUESTION_NUM").c_str()));
        return fake::FakeReply::Delayed(std::chrono::seconds(15), "API_RESULT=0,API_MESSAGE=");
    });
    service->SetReply("endTest", fake::FakeReply::Delayed(std::chrono::seconds(15), "API_RESULT=0"));
    TfrmExecute* x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    const auto began = std::chrono::steady_clock::now();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return PassEnded(x) && !ShownTexts().isEmpty(); }, 60000))
        << ShownTexts().join(" | ").toStdString();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(took, 15.0) << "the pass waited for the answer to a report";
    ASSERT_TRUE(DrainPosted());
    ASSERT_EQ(ShownTexts().size(), 1) << ShownTexts().join(" | ").toStdString();
    const QStringList lines = ShownTexts().front().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << ShownTexts().front().toStdString();
    // The service was reached, and answered too late: said as it is.
    EXPECT_EQ(lines[0], "Internal error occurred.");
    EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(service->OperationUrl("enforcementTest") + ": ")))
        << lines[1].toStdString();
    EXPECT_EQ(Answers(x)->Cell(1, 2), "2") << "the answers came in";
    EXPECT_EQ(Answers(x)->Cell(2, 2), "2");
    service->ReleaseHeld();
    EXPECT_EQ(service->Count("enforcementTest"), 4u) << "every report reached the service";
}

class ExecuteWaveOutRunTest : public ExecuteRunTest {
protected:
    std::string Registry() override { return ""; }
    // The wave-out device the options choose: a silent file.
    virtual QString Device() const { return QStringLiteral("tvfile"); }
    void SetUp() override {
        ExecuteRunTest::SetUp();
        w.reset();
        home = std::make_unique<AlsaTestHome>();
        MakeWindow();
        w->installEventFilter(&recorder);
        ASSERT_TRUE(w->outputDevice().UsesWaveOut());
        // The device is chosen as a user does, in the options dialog; the card and the
        // test run get the same selection.
        const int device = AlsaTestHome::deviceIndex(Device());
        const int entry = Ctl<QComboBox>(*w->OptionsDialog(), "cboSndDevice")->findText(Device());
        ASSERT_GE(entry, 0);
        ASSERT_TRUE(QDir().mkpath(root->file("library")));
        TfrmOption* options = w->OptionsDialog();
        WhileModal(options, [&] {
            Ctl<QComboBox>(*options, "cboSndDevice")->setCurrentIndex(entry);
            Ctl<QPushButton>(*options, "btnOK")->click();
            EXPECT_TRUE(PumpUntil([options] { return !options->IsWaiting(); })) << "OK's check";
        });
        Ctl<QAction>(*w, "actOptSetting")->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the log-in after the options";
        ASSERT_EQ(w->outputDevice().Selection().soundDeviceId, device)
            << ShownTexts().join(" | ").toStdString();
        EXPECT_EQ(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Output(),
                  w->outputDevice().Selection());
    }
    void TearDown() override {
        ExecuteRunTest::TearDown();
        w.reset();
        home.reset();
    }
    std::unique_ptr<AlsaTestHome> home;
};

TEST_F(ExecuteWaveOutRunTest, WholeRunOnTheWaveOutPath) {
    MakeRunProject(WavLayout::pcm(2, 48000, 16), 2400);
    TfrmExecute* x = RunAll();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Output(), w->outputDevice().Selection());
    ExpectAnswersAndPercentages(x);
    QFile played(home->file());
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    EXPECT_GE(played.size(), 2400 * 4) << "the stimuli reached the device";
}

// The wave-out path on a device that plays at its own pace (ALSA's JACK plug-in on a server
// with the dummy backend); a test that stops the server has it started anew for the next.
class ExecuteWaveOutJackTest : public ExecuteWaveOutRunTest {
protected:
    static void SetUpTestSuite() { server = std::make_unique<JackServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    QString Device() const override { return QStringLiteral("tvjack"); }
    void SetUp() override {
        std::string error;
        if (!server->IsRunning()) {
            ASSERT_TRUE(server->Start(&error)) << error;
        }
        qputenv("JACK_DEFAULT_SERVER", QByteArray::fromStdString(server->Name()));
        ExecuteWaveOutRunTest::SetUp();
    }
    void TearDown() override {
        ExecuteWaveOutRunTest::TearDown();
        qunsetenv("JACK_DEFAULT_SERVER");
    }
    static inline std::unique_ptr<JackServer> server;
};

// The same, the stimuli on a drive of the table.
class ExecuteWaveOutSlowDriveTest : public ExecuteWaveOutJackTest,
                                    public ::testing::WithParamInterface<tamvik_test::DriveCase> {};

// The pass on the wave-out path, a drive of the table under its stimuli.
TEST_P(ExecuteWaveOutSlowDriveTest, APassPlaysWholeOrFailsNamingItsDrive) {
    PassOnTheDrive(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drives, ExecuteWaveOutSlowDriveTest,
                         ::testing::ValuesIn(tamvik_test::AllWaveOutDrives()), tamvik_test::DriveName);

// A later pass whose first stimulus the device refuses ends as a Stop does: that trial is
// not presented and is offered again, and so is the trial the pass never reached, however
// complete the earlier pass left it.
TEST_F(ExecuteWaveOutJackTest, TheTrialsARefusalLeftUnplayedStayOffered) {
    MakeRunProject(WavLayout::pcm(2, 48000, 16), 48000, 2, {1});
    TfrmExecute* x = RunAll();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->SelectedTrials().isEmpty()) << "the first pass is complete";

    // The later pass: every trial, at a length the server can be stopped in.
    for (CTrial& t : w->Project().GetSchedule(0)->trials)
        t.startWait = 0.0;
    QTimer::singleShot(0, x, [x] { Ctl<QPushButton>(*x->findChild<TfrmExecDlg*>(), "btnOK")->click(); });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady) << ShownTexts().join(" | ").toStdString();
    windowStates.states.clear();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return x->Playing(); }));
    server->Stop(); // the device goes away
    ASSERT_TRUE(PumpUntil([&] { return PassEnded(x) && !ShownTexts().isEmpty(); }))
        << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(x->SelectedTrials(), (QStringList{"1", "2"}))
        << "the refused trial and the one never reached are offered again";
    EXPECT_TRUE(Answers(x)->selectionModel()->isRowSelected(3, {})) << "trial 2's row";
    ASSERT_TRUE(DrainPosted());
    // Gone while it played, or already when the pass opened it: the device is named either
    // way, not the stimulus.
    const QString shown = ShownTexts().join(" | ");
    EXPECT_TRUE(shown == DeviceGoneText(QStringLiteral("tvjack")) ||
                shown == UnopenedText(QStringLiteral("tvjack")))
        << shown.toStdString();
}

// The device played when the window asked it what it plays; by the pass its server has
// stopped. The pass fails naming the device that does not open, not the stimulus, and its
// trial is offered again.
TEST_F(ExecuteWaveOutJackTest, ADeviceGoneBeforeThePassIsNamed) {
    MakeRunProject(WavLayout::pcm(2, 48000, 16), 4800, 1);
    TfrmExecute* x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    server->Stop();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return x->WindowState() == ExecWindowIdle && ShownTexts().size() == 1; }))
        << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(ShownTexts().join(" | ").toStdString(), UnopenedText(QStringLiteral("tvjack")).toStdString());
    EXPECT_EQ(x->SelectedTrials(), QStringList{"1"}) << "the trial counted as presented";
}

// The low-latency path through a JACK server, which plays at its own pace.
class ExecuteJackSlowDriveTest : public OnJackServer<ExecuteRunTest>,
                                 public ::testing::WithParamInterface<tamvik_test::DriveCase> {};

TEST_P(ExecuteJackSlowDriveTest, APassPlaysWholeOrFailsNamingItsDrive) {
    ASSERT_FALSE(w->outputDevice().UsesWaveOut()) << server->ReadLog();
    PassOnTheDrive(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drives, ExecuteJackSlowDriveTest,
                         ::testing::ValuesIn(tamvik_test::LowLatencyDrives()), tamvik_test::DriveName);

// The JACK server goes away (ended, or killed as in a crash) while a pass on the low-latency
// path plays: the pass ends naming the device that went away, not the stimulus or its
// drive, and the trial is offered again.
static void PrintTo(const JackServer::Ending& ending, std::ostream* os) {
    *os << ending.how;
}

class ExecuteJackServerGoneTest : public OnJackServer<ExecuteRunTest>,
                                  public ::testing::WithParamInterface<JackServer::Ending> {};

TEST_P(ExecuteJackServerGoneTest, ThePassEndsNamingTheDevice) {
    ASSERT_FALSE(w->outputDevice().UsesWaveOut()) << server->ReadLog();
    // Stimuli of ten seconds, which do not end on their own meanwhile.
    MakeRunProject(WavLayout::pcm(2, 48000, 16), 48000 * 10, 1);
    TfrmExecute* x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    const int64_t from = jack->Frames();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return jack->FirstNonZeroFrom(0, from) >= 0; })) << "nothing was heard";
    jack.reset();
    (server.get()->*GetParam().end)();
    ASSERT_TRUE(PumpUntil([&] { return x->WindowState() == ExecWindowIdle && !ShownTexts().isEmpty(); }))
        << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(ShownTexts().join(" | ").toStdString(),
              DeviceGoneText(OutputDeviceName(w->outputDevice().Selection())).toStdString());
    EXPECT_EQ(x->SelectedTrials(), QStringList{"1"}) << "the trial counted as presented";
}

INSTANTIATE_TEST_SUITE_P(Servers, ExecuteJackServerGoneTest, ::testing::ValuesIn(JackServer::Endings),
                         [](const ::testing::TestParamInfo<JackServer::Ending>& info) {
                             return std::string(info.param.how);
                         });

// Answers that come in while the sequencer waits after a trial end the wait: the window
// fetches them once a second at that wait instead of leaving the run hanging.
TEST_F(ExecuteRunTest, WaitForResponsesEndsWhenTheAnswersArrive) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    w->audition().Sequencer().setWaitResponses(true);
    w->audition().Sequencer().setFeedbackSeconds(0.0);
    TfrmExecute* x = RunAll();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(std::count(windowStates.states.begin(), windowStates.states.end(), int(ExecAfterTrialWait)), 2);
    EXPECT_TRUE(x->SelectedTrials().isEmpty()) << "both trials complete";
    EXPECT_EQ(Answers(x)->Cell(2, 3).toStdString(), "3");
}

// Presses Cancel Repeat when the wait between repetitions arrives, before the window sees it:
// the button goes down after the sequencer looked at it.
class PressRepeatAtTheWait : public QObject {
public:
    explicit PressRepeatAtTheWait(TfrmExecute* window) : x(window) {}
    int pressed = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == PostedMessageEvent::eventType()) {
            const auto* m = static_cast<PostedMessageEvent*>(e);
            if (m->msg() == WM_EXECTABLE && m->wParam() == ExecRepetitionWait &&
                !x->findChild<QToolButton*>("tbtnRepeat")->isChecked()) {
                x->findChild<QToolButton*>("tbtnRepeat")->click();
                ++pressed;
            }
        }
        return false;
    }

private:
    TfrmExecute* x;
};

// The window always lets the sequencer go on at the wait between repetitions, also when
// the repeat button is already down there; the sequencer then skips the other repetitions.
TEST_F(ExecuteRunTest, RepetitionWaitNeverHangs) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    for (CTrial& t : w->Project().GetSchedule(0)->trials)
        t.repeatCount = 3;
    ReopenProject();
    SetSequencerOptionsByDialog(
        {.checkRepetition = true, .pauseEachStimulus = std::nullopt, .feedbackTenths = std::nullopt});
    std::unique_ptr<PressRepeatAtTheWait> press;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w->TestRunWindow() && !press) {
            press = std::make_unique<PressRepeatAtTheWait>(w->TestRunWindow());
            w->TestRunWindow()->installEventFilter(press.get());
        }
    });
    watch.start();
    TfrmExecute* x = RunAll();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->pressed, 2) << "once in each trial";
    EXPECT_EQ(std::count(windowStates.states.begin(), windowStates.states.end(), int(ExecTrialStimulus)), 4)
        << "one repetition of two stimuli per trial was skipped";
    EXPECT_FALSE(x->findChild<QToolButton*>("tbtnRepeat")->isChecked())
        << "released at the end of each trial";
    x->removeEventFilter(press.get());
}

// Handles the window's sequencer messages itself, to know when one is being handled.
class HandlerDepth : public QObject {
public:
    explicit HandlerDepth(TfrmExecute* window) : x(window) {}
    int depth = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != PostedMessageEvent::eventType())
            return false;
        const auto* m = static_cast<PostedMessageEvent*>(e);
        if (m->msg() != WM_EXECTABLE)
            return false;
        ++depth;
        x->Dispatch(m->msg(), m->wParam(), m->lParam());
        --depth;
        return true;
    }

private:
    TfrmExecute* x;
};

// Message boxes, each with whether a sequencer message was being handled when it showed.
class NestingUi : public ScriptedUiServices {
public:
    std::function<bool()> inHandler;
    std::vector<std::pair<QString, bool>> shown;
    Answer MessageText(QWidget* owner, const QString& text, const QString& caption, Kind kind,
                       Buttons buttons) override {
        shown.emplace_back(text, inHandler && inHandler());
        return ScriptedUiServices::MessageText(owner, text, caption, kind, buttons);
    }
};

// A refused answer fetch inside a sequencer message's handler shows its box only after
// that handler has returned, so a box's own event loop never handles later states first.
TEST_F(ExecuteRunTest, ARefusedFetchDuringTheRunIsShownAfterTheHandler) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    ui.reset();
    auto* nesting = new NestingUi;
    ui.reset(nesting);
    TfrmExecute* x = ReadyWithRefusalsFromTheFirstTrial();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    HandlerDepth depth(x);
    x->installEventFilter(&depth);
    nesting->inHandler = [&depth] { return depth.depth > 0; };
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return !nesting->shown.empty(); }));
    EXPECT_EQ(nesting->shown.front().first.section(QLatin1Char('\n'), 0, 0), refused);
    EXPECT_FALSE(nesting->shown.front().second) << "shown from within a sequencer message's handler";
    x->removeEventFilter(&depth);
}

// Counts the library's output-stopped reports that reached the window.
class StopReports : public QObject {
public:
    int stopped = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == PostedMessageEvent::eventType()) {
            const auto* m = static_cast<PostedMessageEvent*>(e);
            if (m->msg() == WM_ASIO_OUTPUT_EVENT &&
                VANTREL_MESSAGE_KIND(m->wParam()) == VANTREL_OUTPUT_STOPPED)
                ++stopped;
        }
        return false;
    }
};

// Pause while a stimulus plays on the low-latency path: the library reports the end of
// that play only later, and that report must not move the run on. Play then repeats the
// trial from its start and the run ends as usual.
TEST_F(ExecuteRunTest, PauseDuringAStimulusHoldsTheRunUntilPlay) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 44100);
    TfrmExecute* x = StartTestRun(*w);
    ASSERT_NE(x, nullptr);
    StopReports stops;
    x->installEventFilter(&stops);
    x->installEventFilter(&windowStates);
    ASSERT_TRUE(PumpUntil([&] { return Answers(x)->Cell(1, 1) == "S2"; }));
    QTimer::singleShot(0, x, [x] { Ctl<QPushButton>(*x->findChild<TfrmExecDlg*>(), "btnOK")->click(); });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady);
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialStimulus && x->Playing(); }));
    x->findChild<QToolButton*>("sbtnSuspend")->click();
    ASSERT_TRUE(PumpUntil([&] { return stops.stopped >= 1 && State() == ExecTrialPaused; }));
    QCoreApplication::processEvents(); // whatever the report set off has run
    EXPECT_EQ(State(), ExecTrialPaused) << "the stopped play moved the run on";
    ASSERT_TRUE(PumpUntil([&] { return x->findChild<QToolButton*>("sbtnPlay")->isEnabled(); }));

    x->findChild<QToolButton*>("sbtnPlay")->click();
    const auto ended = [&] {
        const auto& s = windowStates.states;
        return std::find(s.begin(), s.end(), int(ExecScheduleEnded)) != s.end() &&
               x->WindowState() == ExecWindowIdle && (State() == ExecIdle || State() == ExecScheduleEnded);
    };
    ASSERT_TRUE(PumpUntil(ended, 60000)) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(std::count(windowStates.states.begin(), windowStates.states.end(), int(ExecTrialStimulus)), 5)
        << "four presentations, the paused one twice";
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    x->removeEventFilter(&stops);
    x->removeEventFilter(&windowStates);
}

// A stimulus whose reads stop while the run plays it (its network drive gone) holds up
// neither the test-run window nor its Stop: the run stops and the window names the file.
TEST_F(ExecuteRunTest, AStimulusWhoseReadsStopHoldsUpNeitherTheWindowNorItsStop) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 44100 * 8);
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), false);
    TfrmExecute* x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialStimulus && x->Playing(); }));
    gate.Arm();
    EXPECT_TRUE(GoesOnWhileHeld(*x, gate, [&] { return x->Playing(); })) << "the window waited for the read";
    if (x->Playing())
        x->findChild<QToolButton*>("sbtnStop")->click();
    ASSERT_TRUE(PumpUntil([&] { return x->WindowState() == ExecWindowIdle && ShownTexts().size() == 1; }))
        << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))})
        << ShownTexts().join(" | ").toStdString();
    EXPECT_FALSE(gate.Expired());
    gate.Release();
    ASSERT_TRUE(PumpUntil([&] { return !w->audition().Playback().waveRead->IsBusy(); }));
    x->removeEventFilter(&windowStates);
}

// The sound-stop command while a trial's stimulus is still being read for its start: the
// stimulus never plays, and the run goes on at once (no end of a play will come); the
// window answers throughout, and the start's read, given up, ends on its own.
TEST_F(ExecuteRunTest, SoundStopWhileAStimulusStartsGoesOnWithTheRun) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 4410, 1, {1, 2});
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), false);
    TfrmExecute* x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    gate.Arm();
    tamvik_test::LoopWatch loop;
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialStimulus && gate.Held() > 0; }));
    auto* soundStop = x->findChild<QAction*>(QStringLiteral("actExecCtrlSoundStop"));
    ASSERT_TRUE(PumpUntil([&] { return soundStop->isEnabled(); }));
    soundStop->trigger();
    gate.Release();
    const auto presented = [&] {
        return std::count(windowStates.states.begin(), windowStates.states.end(), int(ExecTrialStimulus));
    };
    ASSERT_TRUE(PumpUntil([&] { return presented() >= 2 || x->WindowState() == ExecWindowIdle; }))
        << "the run waited for the end of a play that never began";
    EXPECT_LT(loop.LongestMs(), 1000) << "the window waited for the read";
    x->removeEventFilter(&windowStates);
}

// What the operator does while a pass's first stimulus cannot start, its reads held by a
// drive that does not answer.
enum class WhileHeld {
    Nothing,     // waits: the start gives the stimulus up
    Stop,        // the window's Stop
    Close,       // the window's close, refused while the pass runs
    ExitProgram, // the main window's Exit, refused while the test-run window is open
    StopMidPlay, // the stimulus started; its reads stop part way and the operator stops
};

// The test-run window's status line as it stands each time the program delivers an event:
// whatever it said between two of them was there to be seen.
class StatusWatch : public QObject {
public:
    StatusWatch() { qApp->installEventFilter(this); }
    ~StatusWatch() override { qApp->removeEventFilter(this); }
    QPointer<TfrmExecute> window;
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window is taken apart from here on: its status bar may be gone already.
        if (event->type() == QEvent::DeferredDelete && watched == window)
            window = nullptr;
        const QString now = window ? window->StatusText(1) : QString();
        if (seen.isEmpty() || seen.back() != now)
            seen << now;
        return false;
    }
};

class HeldStartCloseTest : public ExecuteRunTest, public ::testing::WithParamInterface<WhileHeld> {};

// Nothing went wrong within the program: the stimulus's drive did not answer. The window
// names the file (unless the operator stopped the pass before its start gave it up), never
// says "Internal error occurred.", and closes as after any pass; the program then ends.
TEST_P(HeldStartCloseTest, TheWindowNamesTheFileAndClosesWithoutAnInternalError) {
    const WhileHeld whileHeld = GetParam();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Long enough to be stopped mid-play.
    MakeRunProject(WavLayout::pcm(1, 44100, 16), whileHeld == WhileHeld::StopMidPlay ? 44100 * 8 : 4410, 1,
                   {1, 2});
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), false);
    const QPointer<TfrmExecute> x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    StatusWatch statuses;
    statuses.window = x;
    if (whileHeld != WhileHeld::StopMidPlay)
        gate.Arm();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    if (whileHeld == WhileHeld::StopMidPlay) {
        ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialStimulus && x->Playing(); }));
        gate.Arm();
    }
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialStimulus && gate.Held() > 0; }));
    switch (whileHeld) {
    case WhileHeld::Nothing:
        break;
    case WhileHeld::Stop:
    case WhileHeld::StopMidPlay:
        if (x->Playing() || whileHeld == WhileHeld::Stop)
            x->findChild<QToolButton*>("sbtnStop")->click();
        break;
    case WhileHeld::Close:
        x->close();
        break;
    case WhileHeld::ExitProgram:
        Trigger("mnuFileExit");
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->TestRunWindow(), x);
        break;
    }
    ASSERT_TRUE(PumpUntil([&] { return x->WindowState() == ExecWindowIdle; }));
    ASSERT_TRUE(DrainPosted());
    const QStringList told =
        whileHeld == WhileHeld::Stop ? QStringList() : QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))};
    EXPECT_EQ(ShownTexts(), told) << ShownTexts().join(" | ").toStdString();

    ui->answers = {UiServices::Answer::No};
    Ctl<QPushButton>(*x, "btnEnd")->click();
    ASSERT_TRUE(PumpUntil([&] { return !x && w->TestRunWindow() == nullptr && !w->IsWaiting(); }));
    EXPECT_EQ(ShownHeadlines().mid(told.size()), QStringList{"Is the experimental result kept?"});
    EXPECT_FALSE(statuses.seen.contains(QStringLiteral("Internal error occurred.")))
        << statuses.seen.join(" / ").toStdString();
    ui->answers = {UiServices::Answer::No};
    Trigger("mnuFileExit");
    EXPECT_TRUE(PumpUntil([&] { return !w->isVisible(); }));
    EXPECT_FALSE(ShownHeadlines().contains(QStringLiteral("Internal error occurred.")))
        << ShownTexts().join(" | ").toStdString();
    gate.Release();
}

std::string WhileHeldName(const ::testing::TestParamInfo<WhileHeld>& info) {
    constexpr const char* names[] = {"Nothing", "Stop", "Close", "ExitProgram", "StopMidPlay"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Operator, HeldStartCloseTest,
                         ::testing::Values(WhileHeld::Nothing, WhileHeld::Stop, WhileHeld::Close,
                                           WhileHeld::ExitProgram, WhileHeld::StopMidPlay),
                         WhileHeldName);

// A stimulus whose reads came back too late for its play (a drive too slow for it) ran
// dry before its last frame: its trial is not counted as played; the pass fails and the
// window names the stimulus with that cause.
TEST_F(ExecuteRunTest, ATrialThatRunsDryFailsThePass) {
    MakeRunProject(WavLayout::pcm(2, 48000, 16), 48000 * 16);
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), false);
    TfrmExecute* x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    ReleaseWhenDry dry(gate);
    x->installEventFilter(&dry);
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialStimulus && x->Playing(); }));
    gate.Arm();
    ASSERT_TRUE(PumpUntil([&] { return x->WindowState() == ExecWindowIdle && ShownTexts().size() == 1; }))
        << "the trial counted as played: " << ShownTexts().join(" | ").toStdString();
    x->removeEventFilter(&dry);
    EXPECT_TRUE(dry.released);
    EXPECT_TRUE(SaidTooSlow(ShownTexts(), 1, QStringLiteral("S1.wav"), WavLayout::pcm(2, 48000, 16)));
    EXPECT_EQ(std::count(windowStates.states.begin(), windowStates.states.end(), int(ExecTrialStimulus)), 1)
        << "nothing played after the failed stimulus";
    x->removeEventFilter(&windowStates);
}

// A drive slow but fast enough for the stimuli (4 s stereo ones of 192 kB/s; the drive
// answers a request of 128 KiB in 200 ms): the pass plays every trial whole on the
// low-latency path.
TEST_F(ExecuteRunTest, ARunOnASlowDriveThatKeepsUpPlaysWhole) {
    MakeRunProject(WavLayout::pcm(2, 48000, 16), 48000 * 4);
    tamvik_test::SlowReads slow(tamvik_test::InFolder(w->Project().GetWorkFolder()),
                                std::chrono::milliseconds(200), tamvik_test::SlowReads::kFuseRequestBytes);
    TfrmExecute* x = RunAll();
    ASSERT_NE(x, nullptr);
    ExpectAnswersAndPercentages(x);
}

// While the read of one stimulus is stuck (given up by a Stop in the main window's
// audition), a test run whose trials play another stimulus runs whole: the stuck reader
// is set aside for a new one.
TEST_F(ExecuteRunTest, AStuckStimulusFailsNoOtherTrial) {
    MakeRunProject(WavLayout::pcm(2, 48000, 16), 2400, 2, {2});
    const QString first = w->Project().GetWorkFolder() + QStringLiteral("S1.wav");
    ASSERT_TRUE(WriteWav(first, WavLayout::pcm(2, 48000, 16), PatternBytes(48000 * 16 * 4, 1)));
    tamvik_test::BlockedReads gate(first, false);
    ListenToStimuli(1, 1);
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecListStimulus && VANTREL_IsWorking() == 1; }));
    gate.Arm();
    ASSERT_TRUE(PumpUntil([&] { return gate.Held() > 0; }));
    if (State() == ExecListStimulus)
        Trigger("actExecCtrlStop");
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecIdle && ShownTexts().size() == 1; }));
    EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))});

    TfrmExecute* x = RunAll();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(ShownTexts().size(), 1) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(std::count(windowStates.states.begin(), windowStates.states.end(), int(ExecTrialStimulus)), 2)
        << "both trials played";
    EXPECT_GT(gate.Held(), 0) << "the read of stimulus 1 was still out";
    gate.Release();
    x->removeEventFilter(&windowStates);
}

// A stimulus request of a run that is over is not played.
TEST_F(ExecuteRunTest, StaleStimulusRequestIsIgnored) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    TfrmExecute* x = StartTestRun(*w);
    ASSERT_NE(x, nullptr);
    x->installEventFilter(&windowStates);
    PostMessage(x->handle(), WM_EXECTABLE, ExecTrialStimulus, ExecTableLParam(1, 1));
    ASSERT_TRUE(PumpUntil([&] { return !recorder.states.empty(); }));
    EXPECT_FALSE(x->Playing());
    EXPECT_NE(x->StatusText(1), "Internal error occurred.");
    EXPECT_EQ(recorder.states, std::vector<int>{ExecTrialStimulus}) << "forwarded to the main window";
}

namespace {

// A state of the sequencer that the test-run window acts on (it plays the stimulus, or
// lets the run go on), and the operator's command that reaches the window first: Abort,
// with the sequencer still in that state or gone on to the pause, or Stop (the window
// holds the state until the service has taken the end of the run).
struct LateStateCase {
    const char* name;
    ExecTableState state;
    const char* button;
    bool sequencerLeft;
};

class LateStateTest : public ExecuteRunTest, public ::testing::WithParamInterface<LateStateCase> {};

} // namespace

// The window acts on a state only while the run is in it: nothing starts after the command,
// nothing is said, the status line never reads "Internal error occurred.", and the pass
// pauses or ends as asked.
TEST_P(LateStateTest, TheWindowDoesNotActOnAStateTheRunHasLeft) {
    const LateStateCase c = GetParam();
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 22050);
    if (c.state == ExecRepetitionWait) {
        for (CTrial& t : w->Project().GetSchedule(0)->trials)
            t.repeatCount = 3;
        ReopenProject();
        SetSequencerOptionsByDialog(
            {.checkRepetition = true, .pauseEachStimulus = std::nullopt, .feedbackTenths = std::nullopt});
    }
    if (c.state == ExecAfterTrialWait) {
        w->audition().Sequencer().setWaitResponses(true);
        w->audition().Sequencer().setFeedbackSeconds(0.0);
    }
    TfrmExecute* x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    StatusWatch statuses;
    statuses.window = x;
    BeforeState command(*x, c.state, [&] {
        x->findChild<QToolButton*>(c.button)->click();
        if (c.sequencerLeft)
            tamvik_test::WaitUntil([&] { return State() != c.state; });
    });
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return command.Ran(); })) << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(DrainPosted());
    EXPECT_FALSE(x->StartingPlay()) << "a stimulus started after the command";
    EXPECT_FALSE(x->Playing());
    if (QStringLiteral("sbtnStop") == QLatin1String(c.button))
        ASSERT_TRUE(PumpUntil([&] { return PassEnded(x); })) << ShownTexts().join(" | ").toStdString();
    else
        ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialPaused; }));
    ASSERT_TRUE(DrainPosted());
    EXPECT_FALSE(x->StartingPlay());
    EXPECT_FALSE(x->Playing());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    EXPECT_FALSE(statuses.seen.contains(QStringLiteral("Internal error occurred.")))
        << statuses.seen.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    States, LateStateTest,
    ::testing::Values(LateStateCase{"StimulusAbort", ExecTrialStimulus, "sbtnSuspend", false},
                      LateStateCase{"StimulusAbortLeft", ExecTrialStimulus, "sbtnSuspend", true},
                      LateStateCase{"StimulusStop", ExecTrialStimulus, "sbtnStop", false},
                      LateStateCase{"RepetitionAbort", ExecRepetitionWait, "sbtnSuspend", false},
                      LateStateCase{"RepetitionAbortLeft", ExecRepetitionWait, "sbtnSuspend", true},
                      LateStateCase{"RepetitionStop", ExecRepetitionWait, "sbtnStop", false},
                      LateStateCase{"AfterTrialAbort", ExecAfterTrialWait, "sbtnSuspend", false},
                      LateStateCase{"AfterTrialAbortLeft", ExecAfterTrialWait, "sbtnSuspend", true},
                      LateStateCase{"AfterTrialStop", ExecAfterTrialWait, "sbtnStop", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Waiting at the end of a trial for the answers that are missing, a refused fetch is shown
// once and the window stops asking, as the answerer poll does.
TEST_F(ExecuteRunTest, ARefusalWhileWaitingForAnswersStopsTheFetching) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205);
    w->audition().Sequencer().setWaitResponses(true);
    w->audition().Sequencer().setFeedbackSeconds(0.0);
    TfrmExecute* x = ReadyWithRefusalsFromTheFirstTrial();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return !ShownTexts().isEmpty(); }));
    EXPECT_EQ(ShownHeadlines(), QStringList{refused});
    // What the service answered, on a line of its own.
    EXPECT_TRUE(ShownTexts()
                    .front()
                    .section(QLatin1Char('\n'), 1)
                    .startsWith(QString::fromStdString(service->OperationUrl("returnTestResult") +
                                                       ": the service answered \"")))
        << ShownTexts().front().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecAfterTrialWait; }));
    const size_t asked = service->Count("returnTestResult");
    EXPECT_TRUE(StaysFalse(
        [&] { return service->Count("returnTestResult") > asked || ShownTexts().size() > 1; }, 2500))
        << ShownTexts().join(" | ").toStdString();
    // The operator ends the wait with Stop.
    x->findChild<QToolButton*>("sbtnStop")->click();
    EXPECT_TRUE(PumpUntil([&] { return State() == ExecIdle || State() == ExecScheduleEnded; }));
}

// While a trial plays, the main window's schedule grid shows the trial's heading, its
// presentation's heading and the cell in bold: each whole, in Japanese (whose headings are
// the wider), and the test-run window's own texts as well.
TEST_F(ExecuteRunTest, ThePlayingTrialsHeadingsShowWhole) {
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 44100);
    ShowWindow();
    Find<QAction>("mnuViewLanguageJapanese")->trigger();
    TfrmExecute* x = ReadyToPlay();
    ASSERT_NE(x, nullptr);
    x->findChild<QToolButton*>("sbtnPlay")->click();
    auto* grid = Ctl<StringGrid>(*w, "asgdSchedule");
    const auto bold = [grid] {
        for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
            if (grid->model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold())
                return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialStimulus && bold(); }));
    // Held there, so that the highlight stays while the windows are looked at.
    x->findChild<QToolButton*>("sbtnSuspend")->click();
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialPaused; }));
    ASSERT_TRUE(DrainPosted());
    ASSERT_TRUE(bold()) << "the paused trial keeps its highlight";
    QStringList cut = TextsThatDoNotFit(grid);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
    cut = TextsThatDoNotFit(x);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
}

// A locale whose decimal point is ',' and whose list separator is ';', in force from before
// the window is made.
class ExecuteRunCommaDecimalTest : public ExecuteRunTest {
protected:
    void BeforeWindow() override {
        ExecuteRunTest::BeforeWindow();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override {
        ExecuteRunTest::TearDown();
        QLocale::setDefault(before);
    }
    const QLocale before;
};

// A pass leaves trials 1, 2 and 4 without answers; the next Execute offers them, and OK as
// offered announces and plays exactly those trials.
TEST_F(ExecuteRunCommaDecimalTest, TheOfferedRangePlaysExactlyTheIncompleteTrials) {
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    MakeRunProject(WavLayout::pcm(1, 44100, 16), 2205, 4);
    // S1 answers trial 3 only.
    service->SetHandler("returnTestResult", [this](const fake::FakeRequest&) {
        std::string body = "ANSWERER_ID=S1,QUESTION_NUM=0,ANSWER=";
        if (answers->reported.load() >= 3)
            body += "\nANSWERER_ID=S1,QUESTION_NUM=3,ANSWER=2";
        return fake::FakeReply::Text(body);
    });
    // A pass over every trial.
    TfrmExecute* x = RunAll(QStringLiteral("S1"));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->SelectedTrials(), (QStringList{"1", "2", "4"}));

    // The next pass takes the range as the dialog offers it.
    QString offered;
    QTimer::singleShot(0, x, [x, &offered] {
        auto* d = x->findChild<TfrmExecDlg*>();
        offered = Ctl<QLineEdit>(*d, "edtRange")->text();
        Ctl<QPushButton>(*d, "btnOK")->click();
    });
    ui->messages.clear();
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    EXPECT_EQ(offered, "1-2,4");
    ASSERT_EQ(x->WindowState(), ExecWindowReady) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(service->Last("prepareTest").Field("QUESTION_LIST"),
              "QUESTION_NUM=1,QUSETION_STATUS=1;QUESTION_NUM=2,QUSETION_STATUS=1;"
              "QUESTION_NUM=4,QUSETION_STATUS=1;");
    const size_t reportsBefore = service->Count("enforcementTest");
    windowStates.states.clear();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return PassEnded(x); }, 60000)) << ShownTexts().join(" | ").toStdString();
    const std::vector<fake::FakeRequest> reports = service->Requests("enforcementTest");
    std::vector<int> played;
    for (size_t i = reportsBefore; i < reports.size(); ++i) {
        const int trial = std::atoi(reports[i].Field("QUESTION_NUM").c_str());
        if (played.empty() || played.back() != trial)
            played.push_back(trial);
    }
    EXPECT_EQ(played, (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}
