// The test-run window and the main window's dialogs open inside the screen, also over a
// main window that the user has dragged towards a corner.
#include "ExecuteFixture.h"
#include "FindControl.h"
#include "ModalScript.h"
#include "OnScreen.h"
#include "OptionUnit.h"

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
