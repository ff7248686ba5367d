// The test-run window and the main window's dialogs open inside the screen, also over a
// main window that the user has dragged towards a corner.
#include "ExecuteFixture.h"
#include "FindControl.h"
#include "ModalScript.h"
#include "OnScreen.h"
#include "OptionUnit.h"
#include "ResultCommands.h"
#include "ResultUnit.h"
#include "TextFits.h"

#include <QTest>

TEST_F(ExecuteTest, TheTestRunWindowAndTheDialogsOpenInsideTheScreen) {
    MakeProject(2);
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the log-in at the start";
    on_screen::DragTowardsCorner(w.get());
    const QRect area = on_screen::Area(w.get());
    QString outside = QStringLiteral("not shown");
    WhileModal(w->OptionsDialog(), [&] {
        outside = on_screen::Outside(w->OptionsDialog());
        Ctl<QPushButton>(*w->OptionsDialog(), "btnCancel")->click();
    });
    Find<QAction>("actOptSetting")->trigger();
    EXPECT_TRUE(outside.isEmpty()) << outside.toStdString();

    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(x));
    EXPECT_TRUE(on_screen::Outside(x).isEmpty()) << on_screen::Outside(x).toStdString();
    // Over the main window as far as the screen allows: moved up and left only as needed.
    EXPECT_EQ(x->frameGeometry().bottom(), area.bottom());
    EXPECT_EQ(x->frameGeometry().right(), area.right());
    EXPECT_EQ(x->size(), QSize(640, 480)) << "the window keeps its size";
    CloseTestRunWindow(*w);
}

// Each command of each tool bar shows whole at its window's first size, in either
// language: the main window's bar and its audition bar, the result window's and the
// test-run window's. None waits behind an overflow button or is cut at a window's edge.
TEST_F(ExecuteTest, EveryToolBarCommandShowsAtTheFirstSizeOfItsWindow) {
    MakeProject(2);
    AddStoredResult();
    ReopenProject();
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the log-in at the start";
    const auto bars = [](QWidget* window, std::initializer_list<const char*> names) {
        QStringList cut;
        for (const char* name : names)
            cut << TextsThatDoNotFit(Ctl<QWidget>(*window, name));
        return cut;
    };
    const char* const languages[] = {"mnuViewLanguageEnglish", "mnuViewLanguageJapanese"};
    for (const char* language : languages) {
        SCOPED_TRACE(language);
        Find<QAction>(language)->trigger();
        ASSERT_TRUE(DrainPosted());
        EXPECT_EQ(w->size(), QSize(1024, 720));
        QStringList cut = bars(w.get(), {"tlbToolBar", "tlbPlayCtrl"});
        EXPECT_TRUE(cut.isEmpty()) << "main window: " << cut.join(" | ").toStdString();

        Find<QAction>("actExecResult")->trigger();
        QWidget* results = w->Results().ResultWindow();
        ASSERT_TRUE(results && QTest::qWaitForWindowExposed(results));
        ASSERT_TRUE(DrainPosted());
        EXPECT_EQ(results->size(), QSize(792, 566));
        cut = bars(results, {"tlbToolBar"});
        EXPECT_TRUE(cut.isEmpty()) << "result window: " << cut.join(" | ").toStdString();
        results->close();
        ASSERT_TRUE(PumpUntil([&] { return Find<QAction>("mnuViewLanguageEnglish")->isEnabled(); }));
    }
    for (const char* language : languages) {
        SCOPED_TRACE(language);
        Find<QAction>(language)->trigger();
        TfrmExecute* x = Start();
        ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(x));
        ASSERT_TRUE(DrainPosted());
        EXPECT_EQ(x->size(), QSize(640, 480));
        const QStringList cut = bars(x, {"tlbPlayCtrl"});
        EXPECT_TRUE(cut.isEmpty()) << "test-run window: " << cut.join(" | ").toStdString();
        // The window holds Close while its start-up requests are under way, as a user sees.
        ASSERT_TRUE(PumpUntil([&] { return Ctl<QPushButton>(*x, "btnEnd")->isEnabled(); }));
        Ctl<QPushButton>(*x, "btnEnd")->click();
        ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr; }));
        ASSERT_TRUE(PumpUntil([&] { return Find<QAction>("mnuViewLanguageEnglish")->isEnabled(); }));
    }
}

// A project deep in a tree (a path of 251 characters): the test-run window and the result
// window still open inside the screen at their first size.
TEST_F(ExecuteTest, TheTestRunAndResultWindowsOpenInsideTheScreenWhateverThePath) {
    MakeProject(2);
    AddStoredResult();
    const QString path =
        on_screen::LongPath(root->file(QStringLiteral("deep")), 251, QStringLiteral("a+b.tmv"));
    w->Project().SetFileName(path);
    ReopenProject();
    ShowWindow();

    Find<QAction>("actExecResult")->trigger();
    QWidget* results = w->Results().ResultWindow();
    ASSERT_TRUE(results && QTest::qWaitForWindowExposed(results));
    EXPECT_TRUE(on_screen::Outside(results).isEmpty()) << on_screen::Outside(results).toStdString();
    results->close();
    ASSERT_TRUE(PumpUntil([&] { return Find<QAction>("mnuViewLanguageEnglish")->isEnabled(); }));

    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(x));
    EXPECT_TRUE(on_screen::Outside(x).isEmpty()) << on_screen::Outside(x).toStdString();
}
