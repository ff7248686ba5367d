// The answer grid's columns with the stand-in's subjects joined: which columns a run
// shows, and where the grid stays while a pass plays across many of them.
#include "ExecuteFixture.h"
#include "FindControl.h"

#include "SimulatedSubjects.h"

#include <QFont>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

class AnswerColumnsTest : public ExecuteTest {
protected:
    void TearDown() override {
        // The service stops before the subjects whose handlers it runs go.
        ExecuteTest::TearDown();
        subjects.reset();
    }

    // `count` subjects of the stand-in who join every run in quick succession and answer
    // each trial soon after it began.
    void Subjects(int count) {
        subjects = std::make_unique<fake::SimulatedSubjects>(
            *service, count,
            [](int) {
                return fake::AnswerStyle{0, 3, 1, 3};
            },
            [](fake::SavedRun) {},
            fake::SimulatedSubjects::Timing{std::chrono::milliseconds(5), std::chrono::milliseconds(1)});
    }

    // Until every subject has a column in the window's grid.
    bool AllJoined(TfrmExecute* x) const {
        return PumpUntil([&] { return Cell(x, 1, 1) == QString::asprintf("S%02d", subjects->Count()); });
    }

    // The row-0 captions of the columns the grid shows right of its labels (a column of no
    // width is not shown).
    static QStringList ShownCaptions(StringGrid* g) {
        QStringList captions;
        for (int col = 1; col < g->ColCount(); ++col)
            if (!g->IsHiddenColumn(col) && g->ColWidth(col) > 0)
                captions << g->Cell(col, 0);
        return captions;
    }

    // A questionnaire run of a training project of two trials, its schedule `runnable` or
    // not, with three subjects joined: the columns it shows.
    void QuestionnaireRun(bool runnable) {
        Subjects(3);
        MakeProject(2);
        if (!runnable) {
            w->Project().GetSchedule(0)->trials[0].stimuli = {0, 0}; // names no stimulus
            ReopenProject();
        }
        ShowWindow();
        ASSERT_NO_FATAL_FAILURE(StartQuestionnaireRun(Qt::Key_4));
        TfrmExecute* x = w->TestRunWindow();
        ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
        ASSERT_TRUE(AllJoined(x));
        ASSERT_TRUE(Answered(x));
        StringGrid* g = Answers(x);
        EXPECT_EQ(ShownCaptions(g).join(" | ").toStdString(), "Terminal3 | Terminal2 | Terminal1 |  | ");
        EXPECT_EQ(g->Cell(1, 1), "S03");
        EXPECT_EQ(g->Cell(3, 1), "S01");
        EXPECT_EQ(g->Cell(g->ColCount() - 2, 1), "Correct %");
        EXPECT_EQ(g->Cell(g->ColCount() - 1, 1), "Correct");
    }

    std::unique_ptr<fake::SimulatedSubjects> subjects;
};

// A questionnaire run with three subjects shows one column for each, numbered in the order
// they joined, and besides them only the training method's two columns: whether or not the
// project has a schedule that can run.
TEST_F(AnswerColumnsTest, AQuestionnaireRunShowsOneColumnPerSubject) {
    QuestionnaireRun(true);
}

TEST_F(AnswerColumnsTest, AQuestionnaireRunWithoutARunnableScheduleShowsOneColumnPerSubject) {
    QuestionnaireRun(false);
}

// An operator who has scrolled right to watch the last subjects of a large class keeps that
// view through the pass, while the grid moves down with the playing trial.
TEST_F(AnswerColumnsTest, TheGridKeepsItsHorizontalPositionWhileTrialsPlay) {
    constexpr int trials = 10;
    stimulusFrames[0] = stimulusFrames[1] = 2205;
    Subjects(50);
    MakeProject(trials);
    SetWaits(0.0, 0.0, 0.1);
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(AllJoined(x));
    AnswerDialog(x, nullptr);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady);

    // A window made low, so that the trials need scrolling too.
    x->resize(x->width(), 260);
    ASSERT_TRUE(DrainPosted());
    StringGrid* g = Answers(x);
    QScrollBar* across = g->horizontalScrollBar();
    QScrollBar* down = g->verticalScrollBar();
    ASSERT_GT(across->maximum(), 0) << "the subjects' columns fit the window";
    ASSERT_GT(down->maximum(), 0) << "the trials fit the window";
    across->triggerAction(QAbstractSlider::SliderToMaximum);
    const int kept = across->value();
    ASSERT_GT(kept, 0);

    // The playing trial's row is the one drawn in bold; its row must be in view below the
    // headings whenever it is shown.
    const auto playingRow = [g] {
        for (int row = 2; row < g->RowCount(); ++row)
            if (g->model()->index(row, 1).data(Qt::FontRole).value<QFont>().bold())
                return row;
        return -1;
    };
    const int headings = g->rowViewportPosition(2) + down->value();
    std::vector<int> moved;  // horizontal positions other than the operator's
    std::vector<int> hidden; // playing rows out of view
    int lastRow = -1;
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] {
        if (across->value() != kept)
            moved.push_back(across->value());
        const int row = playingRow();
        if (row > 0) {
            lastRow = row;
            const int top = g->rowViewportPosition(row);
            if (top < headings || top + g->rowHeight(row) > g->viewport()->height())
                hidden.push_back(row);
        }
        const int state = w->audition().Sequencer().state();
        return x->WindowState() == ExecWindowIdle && (state == ExecIdle || state == ExecScheduleEnded);
    })) << "the pass is still at trial row "
        << lastRow << ", sequencer state " << w->audition().Sequencer().state() << ", "
        << x->StatusText(1).toStdString();
    EXPECT_TRUE(moved.empty()) << "the grid scrolled to " << moved.front() << " from " << kept;
    EXPECT_TRUE(hidden.empty()) << "the playing row " << hidden.front() << " was out of view";
    EXPECT_EQ(lastRow, trials + 1) << "the last trial was seen playing";
    EXPECT_EQ(across->value(), kept);
}
