// The questionnaire run of the main window's Run menu.
#include "CountEditor.h"
#include "ExecuteFixture.h"

#include <QTest>

// A questionnaire run of a project whose schedule cannot run has no trials to offer:
// Execute says that a schedule is to be chosen instead of doing nothing.
TEST_F(ExecuteTest, AQuestionnaireRunWithoutARunnableScheduleAsksForOne) {
    MakeProject(1);
    w->Project().GetSchedule(0)->trials[0].stimuli = {0, 0}; // names no stimulus
    ReopenProject();
    ShowWindow();
    auto* count = Ctl<CountEdit>(*w, "edtQstNum");
    count->selectAll();
    QTest::keyClick(count, Qt::Key_4);
    QTest::keyClick(count, Qt::Key_Return);
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=0,ANSWER=");
    QAction* questionnaire = Ctl<QAction>(*w, "actExecQst");
    ASSERT_TRUE(PumpUntil([&] { return questionnaire->isEnabled(); }));
    questionnaire->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    TfrmExecute* x = w->TestRunWindow();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(Ctl<QComboBox>(*x, "cboSchedule")->count(), 0);
    auto* execute = Ctl<QPushButton>(*x, "btnExecute");
    ASSERT_TRUE(PumpUntil([&] { return execute->isEnabled() && !x->IsWaiting(); }));
    QTest::mouseClick(execute, Qt::LeftButton);
    EXPECT_EQ(ShownTexts().join(" | ").toStdString(), "Please select schedule.");
}
