// A later pass over trials a first pass played, through the real window, against services
// that keep a subject's answers in each way a user may meet: one record per subject and
// trial, overwritten; one that is gone while the subject answers again (the stand-in's
// default); one record per answer. Whatever the subjects do in the pass and however it is
// played or ends (a Stop, a stimulus that did not play, a service that fails or is late at
// the end), every cell ends as the service's record, every share as the count of the cells
// the pass confirmed, the trials offered next follow the grid, what Save keeps is what the
// grid shows, and the wait after the pass has one bound and never hangs on an answer it
// already holds.
#include "LateAnswersFixture.h"

#include "WavWriter.h"

#include <QAction>
#include <QElapsedTimer>
#include <atomic>
#include <memory>

namespace {

using Records = fake::SimulatedSubjects::Timing::Records;

// What the subjects do in the later pass; in the first each answers 2, the correct button.
enum class Pattern {
    Same,    // 2 again
    Changed, // S02 answers 1 to trial 2
    None,    // S02 gives no answer
    Late,    // S01 answers 3, after each trial has ended
    Repeat,  // every subject answers 1 to every trial, a wrong answer
};

// How the later pass is played.
enum class Shape {
    Complete, // all trials, to the end
    StopEarly,
    StopMiddle,
    StopLast,
    Range, // trials 2-3
    WaitResponses,
    CheckRepetition,
    FailedFetchAtPlay,       // two fetches fail as the pass begins
    FailedFetchAtTrialStart, // two fetches fail once trial 1 is under way
    NotPresented,            // trial 1's second stimulus does not play
    // Trial 3's second stimulus does not play, once its begin was reported and its subjects
    // have answered it
    NotPresentedAfterAnswers,
    FailingFromLast, // every answer list is answered 503 from trial 4's begin to the pass's end
    LateFromLast,    // every answer list is held back 45 s from trial 4's begin to the pass's end
};

struct LaterPassCase {
    const char* name;
    Records records;
    Pattern pattern;
    Shape shape;
};

constexpr int kTrials = 4;
constexpr int kSubjects = 3;
const char* const kNotPresented =
    "It discontinued. The trial whose stimulus did not play is selected to play again.";
const char* const kUnconfirmed =
    "The trials whose answers could not be confirmed with the service are selected to play again.";

bool NotPresentedShape(Shape shape) {
    return shape == Shape::NotPresented || shape == Shape::NotPresentedAfterAnswers;
}

// The answer lists fail or come late from trial 4's begin on.
bool FaultFromLast(Shape shape) {
    return shape == Shape::FailingFromLast || shape == Shape::LateFromLast;
}

// The pass's trial in which Stop comes; 0: none.
int StopIn(Shape shape) {
    switch (shape) {
    case Shape::StopEarly:
        return 1;
    case Shape::StopMiddle:
        return 2;
    case Shape::StopLast:
        return 4;
    default:
        return 0;
    }
}

bool Answer(Pattern pattern, int subject, int trial, int pass, std::string& answer,
            std::chrono::milliseconds& delay) {
    answer = "2";
    delay = std::chrono::milliseconds(100) * subject;
    if (pass < 2)
        return true;
    switch (pattern) {
    case Pattern::Same:
        break;
    case Pattern::Changed:
        if (subject == 2 && trial == 2)
            answer = "1";
        break;
    case Pattern::None:
        return subject != 2;
    case Pattern::Late:
        if (subject == 1) {
            answer = "3";
            delay = std::chrono::milliseconds(1500);
        }
        break;
    case Pattern::Repeat:
        answer = "1";
        break;
    }
    return true;
}

class LaterPassTableTest : public LateAnswersTest, public ::testing::WithParamInterface<LaterPassCase> {
protected:
    // The work copy of stimulus `number` made unplayable: its block align is 0.
    void Damage(int number) {
        WavLayout misaligned = WavLayout::pcm(2, 44100, 16);
        misaligned.blockAlign = 0;
        const QString path = w->Project().GetWorkFolder() + (*w->Project().GetStimuli())[number - 1].fileName;
        ASSERT_TRUE(WriteWav(path, misaligned, PatternBytes(4000)));
    }
};

} // namespace

TEST_P(LaterPassTableTest, ShowsWhatTheServiceHolds) {
    const LaterPassCase& c = GetParam();
    fake::SimulatedSubjects::Timing timing{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    timing.records = c.records;
    timing.choose = [pattern = c.pattern](int subject, int trial, int pass, std::string& answer,
                                          std::chrono::milliseconds& delay) {
        return Answer(pattern, subject, trial, pass, answer, delay);
    };
    Subjects(kSubjects, timing);
    MakeProject(kTrials);
    SetWaits(0.0, 0.0, 0.3);
    if (c.shape == Shape::CheckRepetition) {
        for (CTrial& t : w->Project().GetSchedule(0)->trials)
            t.repeatCount = 2;
        ReopenProject();
    }
    TfrmExecute* x = ReadyToPlay(*w, kSubjects);
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    const std::string seq = service->Last("prepareTest").Field("TEST_RUN_SEQ");
    ASSERT_EQ(PlayPass(x, 0), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(x->SelectedTrials().isEmpty()) << "the first pass is complete";
    const AnswerMap first = ServiceAnswers(seq);
    ASSERT_TRUE(GridAnswers(x, kSubjects, kTrials) == first) << "the first pass is shown";

    // The later pass, without clearing.
    CExecTable& sequencer = w->audition().Sequencer();
    if (c.shape == Shape::WaitResponses) {
        Ctl<QAction>(*x, "popOptionWait")->trigger();
        ASSERT_TRUE(sequencer.waitResponses());
    }
    if (c.shape == Shape::CheckRepetition) {
        Ctl<QAction>(*x, "popOptionCheck")->trigger();
        ASSERT_TRUE(sequencer.checkRepetition());
    }
    const int stopIn = StopIn(c.shape);
    if (stopIn > 0) // that trial waits for the operator to end its answer time
        w->Project().GetSchedule(0)->trials[size_t(stopIn - 1)].responseWait = -1;
    if (c.shape == Shape::NotPresented)
        Damage(5);
    if (c.shape == Shape::NotPresentedAfterAnswers) // its subjects answer before its stimuli play
        w->Project().GetSchedule(0)->trials[2].startWait = 1.0;
    const bool range = c.shape == Shape::Range;
    ASSERT_TRUE(Prepare(x, range ? QStringLiteral("2-3") : QString(), false))
        << ShownTexts().join(" | ").toStdString();
    const std::vector<int> pass = range ? std::vector<int>{2, 3} : std::vector<int>{1, 2, 3, 4};

    const size_t reportsBefore = service->Requests("enforcementTest").size();
    const auto down = [this] {
        for (int i = 0; i < 2; ++i)
            service->QueueReply("returnTestResult", FakeReply::Status(503, "restarting"));
    };
    // A proxy before the service that fails, or holds back, every answer list from trial 4's
    // begin until the pass is over.
    const auto faulty = std::make_shared<std::atomic<bool>>(FaultFromLast(c.shape));
    service->SetDisturbance("returnTestResult", [this, faulty, reportsBefore, shape = c.shape](
                                                    const fake::FakeRequest&, FakeReply& reply) {
        if (!*faulty)
            return;
        const std::vector<int> begun = TrialsBegun(reportsBefore);
        if (std::find(begun.begin(), begun.end(), 4) == begun.end())
            return;
        if (shape == Shape::FailingFromLast)
            reply = FakeReply::Status(503, "Service Unavailable");
        else
            reply.delay = std::chrono::seconds(45);
    });
    statuses.clear();
    if (c.shape == Shape::FailedFetchAtPlay)
        down();
    const size_t endsBefore = service->Count("endTest");
    QToolButton* play = x->findChild<QToolButton*>("sbtnPlay");
    play->click();
    if (c.shape == Shape::FailedFetchAtTrialStart) {
        ASSERT_TRUE(PumpUntil([&] { return !TrialsBegun(reportsBefore).empty(); }));
        down();
    }
    if (c.shape == Shape::NotPresentedAfterAnswers) {
        const auto begun3 = [&] {
            const std::vector<int> begun = TrialsBegun(reportsBefore);
            return std::find(begun.begin(), begun.end(), 3) != begun.end();
        };
        ASSERT_TRUE(PumpUntil(begun3));
        Damage(5);
    }
    if (stopIn > 0) {
        ASSERT_TRUE(PumpUntil([&] {
            return int(TrialsBegun(reportsBefore).size()) == stopIn &&
                   sequencer.state() == ExecOperatorWait && play->isEnabled();
        }));
        x->findChild<QToolButton*>("sbtnStop")->click();
    }
    // No wait of the pass hangs: the pass ends within the bound, and the window offers its
    // commands again. The wait after the pass counts from the sequencer's report of its end
    // (after the window's own end of the run on a Stop).
    QElapsedTimer afterPass;
    QPushButton* execute = Ctl<QPushButton>(*x, "btnExecute");
    QPushButton* close = Ctl<QPushButton>(*x, "btnEnd");
    ASSERT_TRUE(PumpUntil([&] {
        if (!afterPass.isValid() && service->Count("endTest") >= endsBefore + (stopIn > 0 ? 2 : 1))
            afterPass.start();
        if (statuses.isEmpty() || statuses.back() != x->StatusText(1))
            statuses << x->StatusText(1);
        return PassOver(*w, x) && execute->isEnabled() && close->isEnabled();
    })) << "the pass still waits, in state "
        << sequencer.state();
    ASSERT_TRUE(afterPass.isValid());
    const qint64 waitedMs = afterPass.elapsed();
    *faulty = false;
    const std::vector<int> reached = TrialsBegun(reportsBefore);
    if (FaultFromLast(c.shape)) {
        // One bound for the whole wait, a few seconds here: a fetch still under way at its
        // end is given up rather than waited for, however many there are.
        EXPECT_LT(waitedMs, 25000) << "the wait after the pass is bounded per fetch, not as a whole";
    }

    std::vector<int> expectReached = pass;
    if (stopIn > 0)
        expectReached.resize(size_t(stopIn));
    if (c.shape == Shape::NotPresented)
        expectReached = {1};
    if (c.shape == Shape::NotPresentedAfterAnswers)
        expectReached = {1, 2, 3};
    ASSERT_EQ(reached, expectReached);
    // The trials whose end the pass reached: the answerers' shares count those it confirmed.
    std::vector<int> ended = reached;
    if (stopIn > 0 || NotPresentedShape(c.shape))
        ended.pop_back();
    // Trial 4's answers: no list of the pass showed them.
    const std::vector<int> unconfirmed = FaultFromLast(c.shape) ? std::vector<int>{4} : std::vector<int>{};
    std::vector<int> counted;
    for (int trial : ended)
        if (std::find(unconfirmed.begin(), unconfirmed.end(), trial) == unconfirmed.end())
            counted.push_back(trial);
    // A pass that confirmed no trial's end leaves the first pass's shares standing.
    if (counted.empty())
        counted = {1, 2, 3, 4};

    // Every cell is the service's record, of every trial; one the pass could not confirm
    // keeps what the first pass showed until it can.
    const AnswerMap held = ServiceAnswers(seq);
    for (const auto& [cell, shown] : GridAnswers(x, kSubjects, kTrials)) {
        const bool kept = std::find(unconfirmed.begin(), unconfirmed.end(), cell.second) != unconfirmed.end();
        EXPECT_EQ(shown.toStdString(), At(kept ? first : held, cell))
            << cell.first.toStdString() << " trial " << cell.second
            << (kept ? ": the first pass's answer, kept" : ": the service's record");
    }

    // Every share is the count of the cells; a trial the pass ended has its own, unless the
    // pass could not confirm its answers or its stimulus did not play.
    EXPECT_EQ(FiguresAgainstCells(x, counted), "");
    StringGrid* g = Answers(x);
    const int percentCol = g->ColCount() - 2;
    const int percentRow = g->RowCount() - 1;
    for (int trial : ended) {
        const bool own = std::find(counted.begin(), counted.end(), trial) != counted.end();
        EXPECT_EQ(Cell(x, percentCol, trial + 1).isEmpty(), !own)
            << "trial " << trial << (own ? " ended without its share" : ": a share of answers not confirmed");
    }
    for (int col = 1; col <= kSubjects; ++col)
        EXPECT_NE(Cell(x, col, percentRow), "") << "answerer " << col << " has no share";
    EXPECT_NE(Cell(x, percentCol, percentRow), "") << "no mean share";
    if (NotPresentedShape(c.shape)) {
        const int notPresented = reached.back();
        EXPECT_EQ(Cell(x, percentCol, notPresented + 1), "")
            << "trial " << notPresented << " was not heard: its answers count in no share";
    }
    if (c.pattern == Pattern::Changed && c.shape == Shape::Complete) {
        // By hand: S02 (column 2) answered 1 to trial 2, every other answer is right.
        const QStringList trials{Cell(x, percentCol, 2), Cell(x, percentCol, 3), Cell(x, percentCol, 4),
                                 Cell(x, percentCol, 5)};
        EXPECT_EQ(trials, (QStringList{"100.00", "66.67", "100.00", "100.00"}));
        const QStringList answerers{Cell(x, 1, percentRow), Cell(x, 2, percentRow), Cell(x, 3, percentRow)};
        EXPECT_EQ(answerers, (QStringList{"100.00", "75.00", "100.00"}));
        EXPECT_EQ(Cell(x, percentCol, percentRow), "91.67");
    }
    if (c.pattern == Pattern::Repeat && FaultFromLast(c.shape)) {
        // By hand: every answer of trials 1 to 3 in this pass is wrong; trial 4 is not counted.
        const QStringList answerers{Cell(x, 1, percentRow), Cell(x, 2, percentRow), Cell(x, 3, percentRow),
                                    Cell(x, percentCol, percentRow)};
        EXPECT_EQ(answerers, (QStringList{"0.00", "0.00", "0.00", "0.00"}));
    }

    // The trials offered next, and the status: no trial lacks an answer in the grid, or one
    // the pass confirmed.
    std::vector<int> offered;
    if (stopIn > 0 || c.shape == Shape::NotPresented)
        for (int trial : pass)
            if (std::find(reached.begin(), reached.end(), trial) == reached.end() ||
                c.shape == Shape::NotPresented)
                offered.push_back(trial);
    if (c.shape == Shape::NotPresentedAfterAnswers)
        offered = {3, 4};
    if (FaultFromLast(c.shape))
        offered = unconfirmed;
    std::vector<int> selected;
    for (int trial = 1; trial <= kTrials; ++trial)
        if (g->selectionModel()->isRowSelected(trial + 1, {}))
            selected.push_back(trial);
    EXPECT_EQ(selected, offered) << "the rows the next Execute offers";
    const std::string shown = statuses.join(" | ").toStdString();
    EXPECT_FALSE(statuses.join(" ").contains("not been even")) << shown;
    if (NotPresentedShape(c.shape)) {
        EXPECT_TRUE(statuses.contains(kNotPresented)) << shown;
    } else if (stopIn > 0) {
        EXPECT_TRUE(statuses.contains("It discontinued.")) << shown;
        EXPECT_EQ(x->SelectedTrials().size(), qsizetype(pass.size())) << "the pass keeps its trials";
    } else if (FaultFromLast(c.shape)) {
        // Said until the operator acts, not for the moment before the window is idle.
        EXPECT_EQ(x->StatusText(1), kUnconfirmed) << shown;
        EXPECT_EQ(x->SelectedTrials(), QStringList{"4"});
    } else {
        EXPECT_TRUE(x->SelectedTrials().isEmpty()) << x->SelectedTrials().join(",").toStdString();
        EXPECT_FALSE(statuses.contains("It discontinued.")) << shown;
    }
    if (c.shape == Shape::FailingFromLast) {
        // The service was reached and answered with an error: said as it is.
        const QString boxes = ShownTexts().join(" | ");
        EXPECT_FALSE(boxes.contains("Unable to connect")) << boxes.toStdString();
        EXPECT_TRUE(boxes.contains("Internal error occurred.") && boxes.contains("503"))
            << boxes.toStdString();
    } else if (!NotPresentedShape(c.shape)) {
        EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    }

    if (c.shape == Shape::CheckRepetition) {
        // Every trial's answers were in the grid at its first wait between repetitions: the
        // second repetition of its two stimuli was skipped, and the button is up again. A
        // trial reports its start and each stimulus.
        int reported = 0;
        const std::vector<fake::FakeRequest> reports = service->Requests("enforcementTest");
        for (size_t i = reportsBefore; i < reports.size(); ++i)
            reported += reports[i].Field("QUESTION_STATUS") == "2";
        EXPECT_EQ(reported, 3 * kTrials) << "reports of trials under way in the pass";
        EXPECT_FALSE(x->findChild<QToolButton*>("tbtnRepeat")->isChecked());
    }

    // Save keeps what the grid shows, and the grid then shows what the service holds.
    ui->messages.clear();
    ui->answers = {UiServices::Answer::Yes};
    const size_t savesBefore = Kept().size();
    QPushButton* save = Ctl<QPushButton>(*x, "btnSave");
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(Kept().size(), savesBefore + 1) << ShownTexts().join(" | ").toStdString();
    const AnswerMap grid = GridAnswers(x, kSubjects, kTrials);
    const AnswerMap stored = LastSaved();
    const AnswerMap heldAfter = ServiceAnswers(seq);
    for (const auto& [cell, shown] : grid) {
        EXPECT_EQ(shown.toStdString(), At(stored, cell))
            << cell.first.toStdString() << " trial " << cell.second << ": what Save kept";
        EXPECT_EQ(shown.toStdString(), At(heldAfter, cell))
            << cell.first.toStdString() << " trial " << cell.second << ": the service's record after Save";
    }
    EXPECT_EQ(FiguresAgainstCells(x, counted), "") << "after Save";
}

INSTANTIATE_TEST_SUITE_P(
    Services, LaterPassTableTest,
    ::testing::Values(
        // One record per subject and trial, overwritten.
        LaterPassCase{"KeptChangedComplete", Records::KeptAndOverwritten, Pattern::Changed, Shape::Complete},
        LaterPassCase{"KeptSameWaitResponses", Records::KeptAndOverwritten, Pattern::Same,
                      Shape::WaitResponses},
        LaterPassCase{"KeptNoneWaitResponses", Records::KeptAndOverwritten, Pattern::None,
                      Shape::WaitResponses},
        LaterPassCase{"KeptNoneCheckRepetition", Records::KeptAndOverwritten, Pattern::None,
                      Shape::CheckRepetition},
        LaterPassCase{"KeptSameStopMiddle", Records::KeptAndOverwritten, Pattern::Same, Shape::StopMiddle},
        LaterPassCase{"KeptLateComplete", Records::KeptAndOverwritten, Pattern::Late, Shape::Complete},
        LaterPassCase{"KeptChangedFailedFetchAtTrialStart", Records::KeptAndOverwritten, Pattern::Changed,
                      Shape::FailedFetchAtTrialStart},
        LaterPassCase{"KeptNoneStopEarly", Records::KeptAndOverwritten, Pattern::None, Shape::StopEarly},
        // Gone while the subject answers again, as the stand-in keeps them.
        LaterPassCase{"DroppedSameFailedFetchAtPlay", Records::DroppedWhileAnswering, Pattern::Same,
                      Shape::FailedFetchAtPlay},
        LaterPassCase{"DroppedSameNotPresented", Records::DroppedWhileAnswering, Pattern::Same,
                      Shape::NotPresented},
        LaterPassCase{"DroppedChangedComplete", Records::DroppedWhileAnswering, Pattern::Changed,
                      Shape::Complete},
        LaterPassCase{"DroppedLateStopLast", Records::DroppedWhileAnswering, Pattern::Late, Shape::StopLast},
        LaterPassCase{"DroppedNoneRange", Records::DroppedWhileAnswering, Pattern::None, Shape::Range},
        LaterPassCase{"DroppedChangedCheckRepetition", Records::DroppedWhileAnswering, Pattern::Changed,
                      Shape::CheckRepetition},
        // A record per answer.
        LaterPassCase{"AppendedChangedComplete", Records::AppendedPerAnswer, Pattern::Changed,
                      Shape::Complete},
        LaterPassCase{"AppendedSameStopEarly", Records::AppendedPerAnswer, Pattern::Same, Shape::StopEarly},
        LaterPassCase{"AppendedLateRange", Records::AppendedPerAnswer, Pattern::Late, Shape::Range},
        LaterPassCase{"AppendedNoneNotPresented", Records::AppendedPerAnswer, Pattern::None,
                      Shape::NotPresented},
        LaterPassCase{"AppendedSameWaitResponses", Records::AppendedPerAnswer, Pattern::Same,
                      Shape::WaitResponses},
        LaterPassCase{"AppendedLateFailedFetchAtPlay", Records::AppendedPerAnswer, Pattern::Late,
                      Shape::FailedFetchAtPlay},
        // A stimulus that did not play once its trial's begin was reported and answered, an
        // answer list failing or late from the last trial on, a Stop in the first trial: on
        // each kind of service, subjects answering the later pass otherwise.
        LaterPassCase{"KeptRepeatNotPresentedAfterAnswers", Records::KeptAndOverwritten, Pattern::Repeat,
                      Shape::NotPresentedAfterAnswers},
        LaterPassCase{"DroppedRepeatNotPresentedAfterAnswers", Records::DroppedWhileAnswering,
                      Pattern::Repeat, Shape::NotPresentedAfterAnswers},
        LaterPassCase{"AppendedRepeatNotPresentedAfterAnswers", Records::AppendedPerAnswer, Pattern::Repeat,
                      Shape::NotPresentedAfterAnswers},
        LaterPassCase{"KeptRepeatFailingFromLast", Records::KeptAndOverwritten, Pattern::Repeat,
                      Shape::FailingFromLast},
        LaterPassCase{"DroppedRepeatFailingFromLast", Records::DroppedWhileAnswering, Pattern::Repeat,
                      Shape::FailingFromLast},
        LaterPassCase{"AppendedRepeatFailingFromLast", Records::AppendedPerAnswer, Pattern::Repeat,
                      Shape::FailingFromLast},
        LaterPassCase{"KeptRepeatLateFromLast", Records::KeptAndOverwritten, Pattern::Repeat,
                      Shape::LateFromLast},
        LaterPassCase{"DroppedRepeatLateFromLast", Records::DroppedWhileAnswering, Pattern::Repeat,
                      Shape::LateFromLast},
        LaterPassCase{"AppendedRepeatLateFromLast", Records::AppendedPerAnswer, Pattern::Repeat,
                      Shape::LateFromLast},
        LaterPassCase{"KeptRepeatStopEarly", Records::KeptAndOverwritten, Pattern::Repeat, Shape::StopEarly},
        LaterPassCase{"DroppedRepeatStopEarly", Records::DroppedWhileAnswering, Pattern::Repeat,
                      Shape::StopEarly},
        LaterPassCase{"AppendedRepeatStopEarly", Records::AppendedPerAnswer, Pattern::Repeat,
                      Shape::StopEarly}),
    [](const ::testing::TestParamInfo<LaterPassCase>& info) { return info.param.name; });
