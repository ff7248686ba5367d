// Answers that arrive after their trial has ended, from the stand-in's simulated subjects:
// the figures follow them, the window waits for those of the last trials, and each window
// saves its own run. With them, what a pass shows of its own answers, how its announcement
// is shown, and the mark of the playing trial.
#include "LateAnswersFixture.h"

// Answers that come in after their trial's end (with a later trial's fetch) change the
// trial's Correct %, and the answerers' values with it, as they change its cells.
TEST_F(LateAnswersTest, ATrialsCorrectPercentFollowsItsLateAnswers) {
    Subjects(2, std::chrono::milliseconds(1500));
    MakeProject(3);
    SetWaits(0.0, 0.0, 0.1);
    // The later trials start when the operator says so: the run waits before them.
    CSchedule* s = w->Project().GetSchedule(0);
    s->trials[1].startWait = -1;
    s->trials[2].startWait = -1;
    ReopenProject();
    TfrmExecute* x = ReadyToPlay(*w);
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    const std::string seq = service->Last("prepareTest").Field("TEST_RUN_SEQ");
    const auto state = [&] { return w->audition().Sequencer().state(); };
    QToolButton* play = x->findChild<QToolButton*>("sbtnPlay");
    // The run waits for the operator, and the window offers Play.
    const auto held = [&] { return state() == ExecOperatorWait && play->isEnabled(); };
    play->click();
    ASSERT_TRUE(PumpUntil(held));
    // Trial 1 has ended; both its answers come after that.
    ASSERT_TRUE(PumpUntil([&] { return AnswersGiven(seq, 1) == 2; }));
    play->click();
    ASSERT_TRUE(PumpUntil([&] { return held() && Cell(x, 4, 3) != ""; })) << "trial 2 ends with its share";
    EXPECT_EQ(Cell(x, 1, 2), "2");
    EXPECT_EQ(Cell(x, 2, 2), "2");
    EXPECT_EQ(Cell(x, 4, 2), "100.00") << "trial 1's share, both answers right";
    EXPECT_EQ(FiguresAgainstCells(x, {1, 2}), "");

    play->click();
    ASSERT_TRUE(PumpUntil([&] { return PassOver(*w, x); }));
    EXPECT_EQ(FiguresAgainstCells(x, {1, 2, 3}), "");
    EXPECT_EQ(Cell(x, 4, 3), "50.00");
    EXPECT_EQ(Cell(x, 4, 4), "50.00");
}

// Answers still on their way when the last trial ends: the window goes on fetching them,
// saying so and offering nothing that would end the pass, then shows the final figures
// from them and no trial as incomplete, as the stored result has it.
TEST_F(LateAnswersTest, AnswersAfterTheLastTrialAreAwaitedAndCounted) {
    Subjects(2, std::chrono::milliseconds(1500));
    MakeProject(2);
    SetWaits(0.0, 0.0, 0.1);
    TfrmExecute* x = ReadyToPlay(*w);
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(
        PumpUntil([&] { return x->StatusText(1) == kWaiting || x->WindowState() == ExecWindowIdle; }));
    if (x->StatusText(1) == kWaiting) {
        EXPECT_FALSE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
        EXPECT_FALSE(Ctl<QPushButton>(*x, "btnEnd")->isEnabled());
        EXPECT_FALSE(Ctl<QPushButton>(*x, "btnSave")->isEnabled());
        EXPECT_FALSE(Ctl<QComboBox>(*x, "cboSchedule")->isEnabled());
    }
    ASSERT_TRUE(PumpUntil([&] { return PassOver(*w, x); }));
    // S02 in column 1 answers trial 2 wrong.
    EXPECT_EQ(Cell(x, 1, 2), "2");
    EXPECT_EQ(Cell(x, 1, 3), "1");
    EXPECT_EQ(Cell(x, 2, 2), "2");
    EXPECT_EQ(Cell(x, 2, 3), "2");
    EXPECT_EQ(Cell(x, 4, 2), "100.00");
    EXPECT_EQ(Cell(x, 4, 3), "50.00");
    EXPECT_EQ(Cell(x, 1, 4), "50.00");
    EXPECT_EQ(Cell(x, 2, 4), "100.00");
    EXPECT_EQ(Cell(x, 4, 4), "75.00");
    EXPECT_TRUE(x->SelectedTrials().isEmpty()) << x->SelectedTrials().join(",").toStdString();
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    EXPECT_TRUE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
    EXPECT_TRUE(Ctl<QPushButton>(*x, "btnSave")->isEnabled());
}

// Answers that never come: the wait ends on its own and the trials are offered as
// incomplete, with the status saying so.
TEST_F(LateAnswersTest, TheWaitForLateAnswersIsBounded) {
    Subjects(2, std::chrono::minutes(10));
    MakeProject(2);
    SetWaits(0.0, 0.0, 0.1);
    TfrmExecute* x = ReadyToPlay(*w);
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return x->StatusText(1) == kWaiting; }));
    ASSERT_TRUE(PumpUntil([&] { return x->StatusText(1) != kWaiting; }));
    EXPECT_EQ(x->StatusText(1), "There is a place where response has not been even.");
    ASSERT_TRUE(PumpUntil([&] { return x->WindowState() == ExecWindowIdle; }));
    EXPECT_EQ(x->SelectedTrials(), (QStringList{"1", "2"}));
    EXPECT_EQ(FiguresAgainstCells(x, {1, 2}), "");
    EXPECT_TRUE(Ctl<QPushButton>(*x, "btnExecute")->isEnabled());
}

// Stop while trial 3 of five waits for the operator, with three subjects: the answers they
// gave to the trials the pass reached, trial 3's among them, are fetched before the window
// is idle, as after a pass that ran to its end, whether they were in before the Stop or
// still on their way (the subjects answer once the trial's answer time is over). The
// answerers' Correct % counts the trials that ended, 1 and 2.
class StoppedPassTest : public LateAnswersTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoppedPassTest, TheAnswersOfTheTrialsItReachedAreShown) {
    const bool onTheirWay = GetParam();
    Subjects(3, std::chrono::milliseconds(onTheirWay ? 300 : 100), onTheirWay);
    MakeProject(5);
    SetWaits(0.0, 0.0, 0.1);
    CSchedule* s = w->Project().GetSchedule(0);
    // Trial 3 waits for the operator to end its answer time.
    s->trials[2].responseWait = -1;
    // A trial the Stop leaves out gives a long answer time: the wait for the answers of the
    // others is bounded by it, far beyond their coming.
    s->trials[4].responseWait = 30.0;
    ReopenProject();
    TfrmExecute* x = ReadyToPlay(*w, 3);
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    const std::string seq = service->Last("prepareTest").Field("TEST_RUN_SEQ");
    QToolButton* play = x->findChild<QToolButton*>("sbtnPlay");
    play->click();
    ASSERT_TRUE(PumpUntil(
        [&] { return w->audition().Sequencer().state() == ExecOperatorWait && play->isEnabled(); }));
    if (onTheirWay)
        ASSERT_EQ(AnswersGiven(seq, 3), 0);
    else
        ASSERT_TRUE(PumpUntil([&] { return AnswersGiven(seq, 3) == 3; }));

    x->findChild<QToolButton*>("sbtnStop")->click();
    bool waitShown = false;
    bool heldWhileWaiting = true;
    ASSERT_TRUE(PumpUntil([&] {
        if (x->StatusText(1) == kWaiting) {
            waitShown = true;
            for (const char* name : {"btnExecute", "btnSave", "btnEnd"})
                heldWhileWaiting = heldWhileWaiting && !Ctl<QPushButton>(*x, name)->isEnabled();
        }
        return PassOver(*w, x);
    }));
    EXPECT_EQ(service->Last("endTest").Field("TEST_RUN_STATUS"), "9");
    // The answers were asked for after the end, and the window held its commands while it
    // showed that it waited for them (as long as that took).
    EXPECT_GT(service->Last("returnTestResult").arrival, service->Last("endTest").arrival);
    EXPECT_TRUE(!waitShown || heldWhileWaiting);
    // S03, S02 and S01 from column 1 on; S01 answers trial 3 wrong.
    EXPECT_EQ(Cell(x, 1, 4), "2");
    EXPECT_EQ(Cell(x, 2, 4), "2");
    EXPECT_EQ(Cell(x, 3, 4), "1");
    EXPECT_EQ(Cell(x, 5, 4), "") << "trial 3 never ended: it has no share of its own";
    EXPECT_EQ(Cell(x, 1, 7), "50.00");
    EXPECT_EQ(Cell(x, 2, 7), "50.00");
    EXPECT_EQ(Cell(x, 3, 7), "100.00");
    EXPECT_EQ(FiguresAgainstCells(x, {1, 2}), "");
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    EXPECT_TRUE(Ctl<QPushButton>(*x, "btnSave")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Stop, StoppedPassTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AnswersOnTheirWay" : "AnsweredBeforeTheStop");
                         });

// Two test-run windows on one account and one stand-in, one run each: each Save keeps the
// run of its own window, whichever ran last.
TEST_F(LateAnswersTest, EachWindowSavesItsOwnRun) {
    Subjects(2, std::chrono::milliseconds(1500));
    MakeProject(2);
    SetWaits(0.0, 0.0, 0.1);
    const QString path = w->Project().GetFileName();
    TfrmExecute* first = ReadyToPlay(*w);
    ASSERT_NE(first, nullptr) << ShownTexts().join(" | ").toStdString();
    const std::string firstRun = service->Last("prepareTest").Field("TEST_RUN_SEQ");
    ASSERT_TRUE(PlayThrough(*w, first));

    // The second operator's program, with the same project.
    w2 = std::make_unique<TfrmMain>();
    w2->PrepareOutput();
    ASSERT_TRUE(PumpUntil([&] { return !w2->IsWaiting(); }));
    ASSERT_TRUE(w2->LoadProject(path));
    ASSERT_TRUE(PumpUntil([&] { return !w2->IsWaiting(); }));
    TfrmExecute* second = ReadyToPlay(*w2);
    ASSERT_NE(second, nullptr) << ShownTexts().join(" | ").toStdString();
    const std::string secondRun = service->Last("prepareTest").Field("TEST_RUN_SEQ");
    ASSERT_NE(firstRun, secondRun);
    ASSERT_TRUE(PlayThrough(*w2, second));

    ui->answers = {UiServices::Answer::Yes};
    Ctl<QPushButton>(*first, "btnSave")->click();
    ASSERT_TRUE(Answered(first));
    ui->answers = {UiServices::Answer::Yes};
    Ctl<QPushButton>(*second, "btnSave")->click();
    ASSERT_TRUE(Answered(second));
    EXPECT_EQ(Kept(), (std::vector<int>{std::stoi(firstRun), std::stoi(secondRun)}));
    EXPECT_FALSE(Ctl<QPushButton>(*first, "btnSave")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(*second, "btnSave")->isEnabled());
}

// A second pass over the same trials without clearing, whose every answer fetch fails
// (a reply far beyond any list of answers): the operator is told at its end that the
// answers could not be fetched, with the cause as it is (the service answered), and the
// grid keeps the answers the service held. No list of the pass confirmed them: the trials
// are offered again, have no share of this pass, and the first pass's shares stand.
TEST_F(LateAnswersTest, FailedFetchesOfALaterPassAreToldAndKeepTheAnswersShown) {
    MakeProject(2);
    SetWaits(0.0, 0.0, 0.1);
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2\n"
                                          "ANSWERER_ID=S1,QUESTION_NUM=2,ANSWER=2");
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QPushButton>(*x, "btnExecute")->isEnabled(); }));
    AnswerDialog(x, nullptr);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_TRUE(PlayThrough(*w, x));
    // One answerer: the "Correct %" column is column 3.
    ASSERT_EQ(Cell(x, 1, 2), "2");
    ASSERT_EQ(Cell(x, 3, 2), "100.00");
    ASSERT_EQ(Cell(x, 1, 4), "100.00");
    ASSERT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();

    service->SetReply("returnTestResult", FakeReply::Text(std::string(3 * 1024 * 1024, 'A')));
    AnswerDialog(x, [](TfrmExecDlg& d) {
        Ctl<QRadioButton>(d, "rdbRange")->click();
        Ctl<QLineEdit>(d, "edtRange")->setText(QStringLiteral("1-2"));
        ASSERT_FALSE(Ctl<QCheckBox>(d, "chkClear")->isChecked());
    });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady);
    ASSERT_TRUE(PlayThrough(*w, x));
    ASSERT_TRUE(PumpUntil([&] { return !ShownTexts().isEmpty(); }));
    ASSERT_TRUE(DrainPosted());
    ASSERT_EQ(ShownTexts().size(), 1) << ShownTexts().join(" | ").toStdString();
    const QStringList lines = ShownTexts().front().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2) << ShownTexts().front().toStdString();
    EXPECT_EQ(lines[0], "Internal error occurred.");
    EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(service->OperationUrl("returnTestResult") + ": ")))
        << lines[1].toStdString();
    EXPECT_EQ(x->SelectedTrials(), (QStringList{"1", "2"}));
    EXPECT_EQ(x->StatusText(1),
              "The trials whose answers could not be confirmed with the service are selected to play again.");
    EXPECT_EQ(Cell(x, 1, 2), "2");
    EXPECT_EQ(Cell(x, 1, 3), "2");
    EXPECT_EQ(Cell(x, 3, 2), "");
    EXPECT_EQ(Cell(x, 3, 3), "");
    EXPECT_EQ(Cell(x, 1, 4), "100.00");
}

// The announcement of a pass is shown as under way until the service has accepted it;
// only then is the experiment ready for Play.
TEST_F(LateAnswersTest, PreparationIsShownCompleteOnlyOnceAccepted) {
    MakeProject(2);
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=0,ANSWER=");
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QPushButton>(*x, "btnExecute")->isEnabled(); }));
    service->SetReply("prepareTest",
                      FakeReply::Delayed(std::chrono::minutes(10), "API_RESULT=0,API_MESSAGE="));
    AnswerDialog(x, nullptr);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(PumpUntil([&] { return service->Count("prepareTest") == 1; }));
    EXPECT_EQ(x->StatusText(1), "Preparing the experiment...");
    EXPECT_FALSE(x->findChild<QToolButton*>("sbtnPlay")->isEnabled());
    service->ReleaseHeld();
    ASSERT_TRUE(Answered(x));
    EXPECT_EQ(x->WindowState(), ExecWindowReady);
    EXPECT_EQ(x->StatusText(1), "Completion of experiment preparation. It starts with \"Play\".");
    EXPECT_TRUE(x->findChild<QToolButton*>("sbtnPlay")->isEnabled());
}

// The playing trial's row is drawn in bold on the tooltip colours, and no other row.
TEST_F(LateAnswersTest, ThePlayingTrialsRowIsBoldOnTheTooltipColours) {
    // Stimuli long enough that a loaded machine still finds the trial playing to pause it.
    stimulusFrames[0] = stimulusFrames[1] = 44100 * 30;
    MakeProject(2);
    SetWaits(0.0, 0.0, 0.1);
    Subjects(2, std::chrono::milliseconds(100), false);
    TfrmExecute* x = ReadyToPlay(*w);
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    const auto state = [&] { return w->audition().Sequencer().state(); };
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return state() == ExecTrialStimulus; }));
    x->findChild<QToolButton*>("sbtnSuspend")->click();
    ASSERT_TRUE(PumpUntil([&] { return state() == ExecTrialPaused; }));
    ASSERT_TRUE(DrainPosted());
    StringGrid* g = Answers(x);
    const QPalette palette = QApplication::palette();
    const auto bold = [g](int col, int row) {
        return g->model()->index(row, col).data(Qt::FontRole).value<QFont>().bold();
    };
    for (int col = 0; col < g->ColCount(); ++col) {
        EXPECT_TRUE(bold(col, 2)) << "column " << col << " of the paused trial 1";
        EXPECT_EQ(g->model()->index(2, col).data(Qt::BackgroundRole).value<QColor>(),
                  palette.color(QPalette::ToolTipBase))
            << "column " << col;
        EXPECT_FALSE(bold(col, 3)) << "column " << col << " of trial 2";
    }
    x->findChild<QToolButton*>("sbtnStop")->click();
    ASSERT_TRUE(PumpUntil([&] { return x->WindowState() == ExecWindowIdle && state() != ExecTrialPaused; }));
    EXPECT_FALSE(bold(1, 2)) << "no mark once the run is over";
}

// The service is restarted in the middle of a pass and no longer knows the run: it answers
// the later fetches with no records. The answers a fetch of the pass already brought stay,
// and so do the shares they give; the trial that got none is offered again.
TEST_F(LateAnswersTest, AServiceThatForgotTheRunLeavesTheAnswersShown) {
    MakeProject(2);
    SetWaits(0.0, 0.0, 0.1);
    // The second trial starts when the operator says so: the service restarts meanwhile.
    w->Project().GetSchedule(0)->trials[1].startWait = -1;
    ReopenProject();
    service->SetReply("returnTestResult", "ANSWERER_ID=S01,QUESTION_NUM=1,ANSWER=2\n"
                                          "ANSWERER_ID=S02,QUESTION_NUM=1,ANSWER=1");
    TfrmExecute* x = ReadyToPlay(*w);
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    QToolButton* play = x->findChild<QToolButton*>("sbtnPlay");
    play->click();
    // S02 in column 1, S01 in column 2; the "Correct %" column is column 4, its row row 4.
    ASSERT_TRUE(PumpUntil([&] {
        return w->audition().Sequencer().state() == ExecOperatorWait && play->isEnabled() &&
               Cell(x, 4, 2) == "50.00";
    })) << "trial 1 ends with its answers and its share";
    ASSERT_EQ(Cell(x, 1, 2), "1");
    ASSERT_EQ(Cell(x, 2, 2), "2");

    const int port = service->Port();
    service->Stop();
    service = std::make_unique<fake::FakeService>(port); // answers no records
    play->click();
    ASSERT_TRUE(PumpUntil([&] { return PassOver(*w, x); }));
    EXPECT_GT(service->Count("returnTestResult"), 0u) << "the restarted service was asked";
    EXPECT_EQ(Cell(x, 1, 2), "1") << "S02's answer to trial 1";
    EXPECT_EQ(Cell(x, 2, 2), "2") << "S01's answer to trial 1";
    EXPECT_EQ(Cell(x, 4, 2), "50.00") << "trial 1's share";
    EXPECT_EQ(Cell(x, 1, 4), "0.00");
    EXPECT_EQ(Cell(x, 2, 4), "50.00");
    EXPECT_EQ(Cell(x, 4, 4), "25.00");
    EXPECT_EQ(FiguresAgainstCells(x, {1, 2}), "");
    EXPECT_EQ(x->SelectedTrials(), QStringList{"2"}) << "only the trial without answers";
}

// A later pass over trials an earlier pass played, whose subjects answer differently and
// late: the window waits for those answers, after a pass played to its end and after a Stop
// in its second trial alike, with the answers of the earlier pass shown or cleared, and over
// all trials or a range from the middle. When the wait is over, every trial shows what the
// service holds: the trials the pass reached what the subjects gave in this pass, the others
// their earlier answers. Subjects who give the same answers again are waited for as well. Subjects who answer
// differently do so after a trial's answer time, and after its own fetch, in a pass played to its end; the
// others some time after the trial began (a stopped trial's answer time never ends).
struct RepeatPassCase {
    const char* name;
    const char* range; // empty: all trials
    bool clear;
    int stopIn;         // the pass's trial in which Stop comes; 0: none
    bool differ = true; // the subjects answer differently; else as before
};

class RepeatPassTest : public LateAnswersTest, public ::testing::WithParamInterface<RepeatPassCase> {};

TEST_P(RepeatPassTest, ShowsTheAnswersGivenInThePass) {
    const RepeatPassCase& c = GetParam();
    Subjects(3, std::chrono::milliseconds(400), c.stopIn == 0 && c.differ, c.differ);
    MakeProject(4);
    SetWaits(0.0, 0.0, 0.3);
    TfrmExecute* x = ReadyToPlay(*w, 3);
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    const std::string seq = service->Last("prepareTest").Field("TEST_RUN_SEQ");
    ASSERT_EQ(PlayPass(x, 0), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(x->SelectedTrials().isEmpty()) << "the first pass is complete";
    const auto first = GridAnswers(x, 3, 4);
    ASSERT_TRUE(first == ServiceAnswers(seq)) << "every answer of the first pass is shown";

    ASSERT_TRUE(Prepare(x, QString::fromLatin1(c.range), c.clear)) << ShownTexts().join(" | ").toStdString();
    const std::vector<int> reached = PlayPass(x, c.stopIn);
    const auto held = ServiceAnswers(seq);
    const auto shown = GridAnswers(x, 3, 4);
    for (const auto& [cell, answer] : shown) {
        const auto& [subject, trial] = cell;
        const std::string where = subject.toStdString() + " trial " + std::to_string(trial);
        EXPECT_EQ(answer.toStdString(), At(held, cell)) << where << ": what the service holds";
        if (std::find(reached.begin(), reached.end(), trial) != reached.end()) {
            if (c.differ) {
                EXPECT_NE(answer.toStdString(), At(first, cell)) << where << ": the answer of this pass";
            }
        } else {
            EXPECT_EQ(answer.toStdString(), At(first, cell)) << where << " was not played again";
        }
    }
    EXPECT_EQ(statuses.contains("It discontinued."), c.stopIn > 0) << statuses.join(" | ").toStdString();
    for (const QString& status : statuses)
        EXPECT_FALSE(status.contains("not been even")) << statuses.join(" | ").toStdString();
    if (!c.stopIn) {
        EXPECT_EQ(FiguresAgainstCells(x, reached), "");
    }
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Passes, RepeatPassTest,
    ::testing::Values(RepeatPassCase{"AllKeptStoppedInTheSecond", "", false, 2},
                      RepeatPassCase{"AllClearedToTheEnd", "", true, 0},
                      RepeatPassCase{"FromTheMiddleClearedStoppedInTheSecond", "2-4", true, 2},
                      RepeatPassCase{"FromTheMiddleKeptToTheEnd", "3-4", false, 0},
                      RepeatPassCase{"AllKeptTheSameAnswersToTheEnd", "", false, 0, false}),
    [](const ::testing::TestParamInfo<RepeatPassCase>& info) { return info.param.name; });

// A pass stopped in its second trial, whose second subject answers only after the wait for
// the answers is over: the status says that answers are missing besides that the pass was
// stopped, in the language of the moment; the reached trial that lacks them is selected
// with the trials never reached, for the next Execute to offer, and the complete one is not.
// With the service failing the fetches after the Stop, the operator is told of the missing
// answers with the cause. A later pass whose subjects answer differently lacks no answer:
// the second subject's earlier answer to trial 2 stays shown while it answers again.
struct MissingCase {
    const char* name;
    bool repeat;   // a pass over the same trials came before
    bool japanese; // the language at the Stop
    bool outage;   // the fetches fail after the Stop
};

class StoppedPassMissingTest : public LateAnswersTest, public ::testing::WithParamInterface<MissingCase> {
protected:
    void TearDown() override {
        TextTable::Instance().setLanguage(TextTable::Language::English);
        LateAnswersTest::TearDown();
    }
};

TEST_P(StoppedPassMissingTest, SaysWhichAnswersAreMissing) {
    const MissingCase& c = GetParam();
    // S01 answers 2.2 s after a trial began, S02 4.4 s; trial 1 is long enough for both.
    // S02's answer to trial 2 in the stopped pass comes long after the wait after the Stop,
    // which the answer time of 3 s bounds, however slow the machine.
    fake::SimulatedSubjects::Timing timing{std::chrono::milliseconds(50), std::chrono::milliseconds(2200),
                                           false, true};
    const int stoppedPass = c.repeat ? 2 : 1;
    timing.choose = [stoppedPass](int subject, int trial, int pass, std::string&,
                                  std::chrono::milliseconds& delay) {
        if (subject == 2 && trial == 2 && pass == stoppedPass)
            delay = std::chrono::minutes(10);
        return true;
    };
    Subjects(2, timing);
    MakeProject(3);
    SetWaits(0.0, 0.0, 1.0);
    w->Project().GetSchedule(0)->trials[0].responseWait = 3.0;
    ReopenProject();
    TfrmExecute* x = ReadyToPlay(*w, 2);
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    const std::string seq = service->Last("prepareTest").Field("TEST_RUN_SEQ");
    if (c.repeat) {
        ASSERT_EQ(PlayPass(x, 0), (std::vector<int>{1, 2, 3}));
        ASSERT_TRUE(Prepare(x, QString(), false)) << ShownTexts().join(" | ").toStdString();
    }
    if (c.japanese)
        TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    // Trial 1's fetch is behind once trial 2 has begun: the fetches after the Stop fail.
    ASSERT_EQ(PlayPass(x, 2,
                       [&] {
                           if (c.outage)
                               for (int i = 0; i < 60; ++i)
                                   service->QueueReply("returnTestResult", FakeReply::Status(500, "down"));
                       }),
              (std::vector<int>{1, 2}));
    // S02 in column 1.
    if (c.repeat) {
        EXPECT_TRUE(statuses.contains("It discontinued.")) << statuses.join(" | ").toStdString();
        EXPECT_NE(Cell(x, 1, 3), "") << "S02's earlier answer to trial 2 stays while S02 answers again";
        EXPECT_FALSE(Answers(x)->selectionModel()->isRowSelected(3, {})) << "trial 2 lacks no answer";
    } else {
        EXPECT_TRUE(statuses.contains(
            c.japanese
                ? QString::fromUtf8("中止しました！応答がそろっていない個所があります！")
                : QStringLiteral("It discontinued. There is a place where response has not been even.")))
            << statuses.join(" | ").toStdString();
        EXPECT_EQ(Cell(x, 1, 3), "") << "S02 has not answered trial 2";
        EXPECT_TRUE(Answers(x)->selectionModel()->isRowSelected(3, {})) << "trial 2 lacks an answer";
    }
    EXPECT_TRUE(Answers(x)->selectionModel()->isRowSelected(4, {})) << "trial 3 was never reached";
    EXPECT_EQ(x->SelectedTrials(), (QStringList{"1", "2", "3"})) << "the pass keeps its trials";
    if (c.outage) {
        ASSERT_TRUE(PumpUntil([&] { return !ShownTexts().isEmpty(); }));
        ASSERT_TRUE(DrainPosted());
        ASSERT_EQ(ShownTexts().size(), 1) << ShownTexts().join(" | ").toStdString();
        const QStringList lines = ShownTexts().front().split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 3) << ShownTexts().front().toStdString();
        EXPECT_EQ(lines[0], c.japanese
                                ? QString::fromUtf8("応答がそろっていない個所があります！")
                                : QStringLiteral("There is a place where response has not been even."));
        EXPECT_TRUE(
            lines[2].startsWith(QString::fromStdString(service->OperationUrl("returnTestResult") + ": ")))
            << lines[2].toStdString();
        return;
    }
    // What the grid shows of the reached trials is what the service lists of them.
    const auto held = ServiceAnswers(seq);
    for (int trial = 1; trial <= 2; ++trial) {
        for (int col = 1; col <= 2; ++col) {
            if (!Cell(x, col, trial + 1).isEmpty() && !At(held, {Cell(x, col, 1), trial}).empty()) {
                EXPECT_EQ(Cell(x, col, trial + 1).toStdString(), At(held, {Cell(x, col, 1), trial}))
                    << "column " << col << " trial " << trial;
            }
        }
    }
    EXPECT_EQ(Cell(x, 1, 2).toStdString(), At(held, {"S02", 1})) << "trial 1 is complete";
    EXPECT_FALSE(Answers(x)->selectionModel()->isRowSelected(2, {})) << "trial 1 is complete";
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stop, StoppedPassMissingTest,
                         ::testing::Values(MissingCase{"FirstPassInJapanese", false, true, false},
                                           MissingCase{"LaterPass", true, false, false},
                                           MissingCase{"ServiceFailingAfterTheStop", false, false, true}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return info.param.name; });
