// A later pass over trials a first pass played, through the real window, against services
// that keep a subject's answers in each way a user may meet: one record per subject and
// trial, overwritten; one that is gone while the subject answers again (the stand-in's
// default); one record per answer. Whatever the subjects do in the pass and however it is
// played, every cell ends as the service's record, every share as the count of the cells,
// the trials offered next follow the grid, and no wait hangs on an answer it already holds.
#include "LateAnswersFixture.h"

#include "WavWriter.h"

#include <QAction>

namespace {

using Records = fake::SimulatedSubjects::Timing::Records;

// What the subjects do in the later pass; in the first each answers 2, the correct button.
enum class Pattern {
    Same,    // 2 again
    Changed, // S02 answers 1 to trial 2
    None,    // S02 gives no answer
    Late,    // S01 answers 3, after each trial has ended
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
    ASSERT_TRUE(GridAnswers(x, kSubjects, kTrials) == ServiceAnswers(seq)) << "the first pass is shown";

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
    const bool range = c.shape == Shape::Range;
    ASSERT_TRUE(Prepare(x, range ? QStringLiteral("2-3") : QString(), false))
        << ShownTexts().join(" | ").toStdString();
    const std::vector<int> pass = range ? std::vector<int>{2, 3} : std::vector<int>{1, 2, 3, 4};

    const size_t reportsBefore = service->Requests("enforcementTest").size();
    const auto down = [this] {
        for (int i = 0; i < 2; ++i)
            service->QueueReply("returnTestResult", FakeReply::Status(503, "restarting"));
    };
    statuses.clear();
    if (c.shape == Shape::FailedFetchAtPlay)
        down();
    QToolButton* play = x->findChild<QToolButton*>("sbtnPlay");
    play->click();
    if (c.shape == Shape::FailedFetchAtTrialStart) {
        ASSERT_TRUE(PumpUntil([&] { return !TrialsBegun(reportsBefore).empty(); }));
        down();
    }
    if (stopIn > 0) {
        ASSERT_TRUE(PumpUntil([&] {
            return int(TrialsBegun(reportsBefore).size()) == stopIn &&
                   sequencer.state() == ExecOperatorWait && play->isEnabled();
        }));
        x->findChild<QToolButton*>("sbtnStop")->click();
    }
    // No wait of the pass hangs: the pass ends within the bound.
    ASSERT_TRUE(PumpUntil([&] {
        if (statuses.isEmpty() || statuses.back() != x->StatusText(1))
            statuses << x->StatusText(1);
        return PassOver(*w, x);
    })) << "the pass still waits, in state "
        << sequencer.state();
    const std::vector<int> reached = TrialsBegun(reportsBefore);

    std::vector<int> expectReached = pass;
    if (stopIn > 0)
        expectReached.resize(size_t(stopIn));
    if (c.shape == Shape::NotPresented)
        expectReached = {1};
    ASSERT_EQ(reached, expectReached);
    // The trials whose end the pass reached: the answerers' shares count them.
    std::vector<int> ended = reached;
    if (stopIn > 0 || c.shape == Shape::NotPresented)
        ended.pop_back();

    // Every cell is the service's record, of every trial.
    const AnswerMap held = ServiceAnswers(seq);
    for (const auto& [cell, shown] : GridAnswers(x, kSubjects, kTrials))
        EXPECT_EQ(shown.toStdString(), At(held, cell))
            << cell.first.toStdString() << " trial " << cell.second << ": the service's record";

    // Every share is the count of the cells; a trial the pass ended has its own.
    EXPECT_EQ(FiguresAgainstCells(x, ended), "");
    StringGrid* g = Answers(x);
    const int percentCol = g->ColCount() - 2;
    for (int trial : ended)
        EXPECT_NE(Cell(x, percentCol, trial + 1), "") << "trial " << trial << " ended without its share";
    if (c.shape == Shape::NotPresented) {
        EXPECT_EQ(Cell(x, percentCol, 2), "") << "trial 1 was not heard: its answers count in no share";
    }
    if (c.pattern == Pattern::Changed && c.shape == Shape::Complete) {
        // By hand: S02 (column 2) answered 1 to trial 2, every other answer is right.
        const int percentRow = g->RowCount() - 1;
        const QStringList trials{Cell(x, percentCol, 2), Cell(x, percentCol, 3), Cell(x, percentCol, 4),
                                 Cell(x, percentCol, 5)};
        EXPECT_EQ(trials, (QStringList{"100.00", "66.67", "100.00", "100.00"}));
        const QStringList answerers{Cell(x, 1, percentRow), Cell(x, 2, percentRow), Cell(x, 3, percentRow)};
        EXPECT_EQ(answerers, (QStringList{"100.00", "75.00", "100.00"}));
        EXPECT_EQ(Cell(x, percentCol, percentRow), "91.67");
    }

    // The trials offered next, and the status: no trial lacks an answer in the grid.
    std::vector<int> offered;
    if (stopIn > 0 || c.shape == Shape::NotPresented)
        for (int trial : pass)
            if (std::find(reached.begin(), reached.end(), trial) == reached.end() ||
                c.shape == Shape::NotPresented)
                offered.push_back(trial);
    std::vector<int> selected;
    for (int trial = 1; trial <= kTrials; ++trial)
        if (g->selectionModel()->isRowSelected(trial + 1, {}))
            selected.push_back(trial);
    EXPECT_EQ(selected, offered) << "the rows the next Execute offers";
    const std::string shown = statuses.join(" | ").toStdString();
    EXPECT_FALSE(statuses.join(" ").contains("not been even")) << shown;
    if (c.shape == Shape::NotPresented) {
        EXPECT_TRUE(statuses.contains(kNotPresented)) << shown;
    } else if (stopIn > 0) {
        EXPECT_TRUE(statuses.contains("It discontinued.")) << shown;
        EXPECT_EQ(x->SelectedTrials().size(), qsizetype(pass.size())) << "the pass keeps its trials";
    } else {
        EXPECT_TRUE(x->SelectedTrials().isEmpty()) << x->SelectedTrials().join(",").toStdString();
        EXPECT_FALSE(statuses.contains("It discontinued.")) << shown;
    }
    if (c.shape != Shape::NotPresented) {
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
                      Shape::FailedFetchAtPlay}),
    [](const ::testing::TestParamInfo<LaterPassCase>& info) { return info.param.name; });
