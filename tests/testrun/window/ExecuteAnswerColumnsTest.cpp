// The answer grid's columns with the stand-in's subjects joined: which columns a run
// shows.
#include "ExecuteFixture.h"
#include "FindControl.h"

#include "CountEditor.h"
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
        auto* count = Ctl<CountEdit>(*w, "edtQstNum");
        count->selectAll();
        QTest::keyClick(count, Qt::Key_4);
        QTest::keyClick(count, Qt::Key_Return);
        QAction* questionnaire = Ctl<QAction>(*w, "actExecQst");
        ASSERT_TRUE(PumpUntil([&] { return questionnaire->isEnabled(); }));
        questionnaire->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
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
