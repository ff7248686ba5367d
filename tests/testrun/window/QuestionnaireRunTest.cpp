// The questionnaire run of the main window's Run menu.
#include "CountEditor.h"
#include "ExecuteFixture.h"
#include "FindControl.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// A questionnaire run of a project whose schedule cannot run has no trials to offer:
// Execute says that a schedule is to be chosen instead of doing nothing.
TEST_F(ExecuteTest, AQuestionnaireRunWithoutARunnableScheduleAsksForOne) {
    MakeProject(1);
    w->Project().GetSchedule(0)->trials[0].stimuli = {0, 0}; // names no stimulus
    ReopenProject();
    ShowWindow();
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=0,ANSWER=");
    ASSERT_NO_FATAL_FAILURE(StartQuestionnaireRun(Qt::Key_4));
    TfrmExecute* x = w->TestRunWindow();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(Ctl<QComboBox>(*x, "cboSchedule")->count(), 0);
    auto* execute = Ctl<QPushButton>(*x, "btnExecute");
    ASSERT_TRUE(PumpUntil([&] { return execute->isEnabled() && !x->IsWaiting(); }));
    QTest::mouseClick(execute, Qt::LeftButton);
    EXPECT_EQ(ShownTexts().join(" | ").toStdString(), "Please select schedule.");
}

// The Run menu's underlined letters work in either language: Alt+R opens it and Q (with
// Alt still held, as a user types it, or without) starts its questionnaire run, each time
// in a row, with the tool bar's Results button shown and enabled beside the menu bar.
TEST_F(ExecuteTest, AltRThenQStartsTheQuestionnaireInEitherLanguage) {
    MakeProject(1);
    w->Project().AddQuestionnaireResults();
    ReopenProject();
    ShowWindow();
    auto* results = Ctl<QToolButton>(*w, "tbtnResult");
    ASSERT_TRUE(PumpUntil([&] { return results->isVisible() && results->isEnabled(); }))
        << "the Results button is not offered";
    auto* count = Ctl<CountEdit>(*w, "edtQstNum");
    count->selectAll();
    QTest::keyClick(count, Qt::Key_4);
    QTest::keyClick(count, Qt::Key_Return);
    for (const char* language : {"mnuViewLanguageEnglish", "mnuViewLanguageJapanese"}) {
        for (const Qt::KeyboardModifiers held :
             {Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers()}) {
            SCOPED_TRACE(std::string(language) + (held ? " Alt+Q" : " Q"));
            Find<QAction>(language)->trigger();
            ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actExecQst")->isEnabled(); }));
            QApplication::setActiveWindow(w.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
            QTest::keyClick(w.get(), Qt::Key_R, Qt::AltModifier);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << "Alt+R opened no menu";
            EXPECT_EQ(menu->objectName(), QStringLiteral("mnuExec"));
            QStringList texts;
            for (QAction* a : menu->actions())
                texts << a->text() + (a->isVisible() ? "" : "(hidden)");
            QTest::keyClick(menu, Qt::Key_Q, held);
            ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() != nullptr && !w->IsWaiting(); }))
                << "Q started no questionnaire run: " << texts.join(" | ").toStdString() << " popup "
                << (QApplication::activePopupWidget() ? "open" : "closed");
            // Closed as the user closes it: the main window's commands come back.
            TfrmExecute* x = w->TestRunWindow();
            auto* end = Ctl<QPushButton>(*x, "btnEnd");
            ASSERT_TRUE(PumpUntil([&] { return end->isEnabled(); }));
            end->click();
            ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr && !w->IsWaiting(); }));
        }
    }
}
