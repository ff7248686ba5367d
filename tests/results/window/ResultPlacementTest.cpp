// The result window opens inside the screen, also over a main window that the user has
// dragged towards a corner.
#include "OnScreen.h"
#include "ResultWindowFixture.h"

TEST_F(ResultViewerTest, TheResultWindowOpensInsideTheScreen) {
    LogInWithFullRights();
    ShowWindow();
    on_screen::DragTowardsCorner(w.get());
    const QRect area = on_screen::Area(w.get());
    OpenResults();
    EXPECT_TRUE(on_screen::Outside(r).isEmpty()) << on_screen::Outside(r).toStdString();
    EXPECT_EQ(r->frameGeometry().bottom(), area.bottom()) << "over the main window as far as it can";
    EXPECT_EQ(r->size(), QSize(792, 566)) << "the window keeps its size";
}
