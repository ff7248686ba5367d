// The panels, tool bars, edit popup and About box of the shown main window.
#include "FindControl.h"
#include "MainWindowFixture.h"

#include "VersionUnit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

// Drives the main window's View menu, splitter handles, edit popup and About command, and checks
// the panels, tool bars and texts that result. Each test starts from SetUp: a window logged in
// with full rights, 1000 by 700, shown, with a new project made through actPrjSdm. DragHandle and
// WindowSystemResize send synthetic mouse and resize events straight to a widget. DrainPosted runs
// after them and before any size is read, so layouts have been applied. ShowWithLargeLeftPanels
// builds the enlarged-panel state that the two resize tests start from.
class PanelsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        LogInWithFullRights();
        w->resize(1000, 700);
        ShowWindow();
        // Showing may finish after ShowWindow returns, so events are pumped until the window is
        // visible, before the project is made and any size is read.
        ASSERT_TRUE(PumpUntil([this] { return w->isVisible(); }));
        Find<QAction>("actPrjSdm")->trigger();
    }
    // isHidden reports only an explicit hide, so a panel inside the hidden left side still counts
    // as shown; the tests check pnlLeft separately.
    bool Shown(const char* name) const { return !Find<QWidget>(name)->isHidden(); }

    // Drags the splitter's handle by `by` pixels, as far as the panels let it go.
    static void DragHandle(QSplitter* splitter, int by) {
        // In Qt the handle at index 0 is always hidden; handle 1 is the one between the first and
        // second panels.
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint from = handle->rect().center();
        // A positive by moves right in a horizontal splitter and down in a vertical one, which
        // grows its first widget.
        const QPoint to = from + (splitter->orientation() == Qt::Horizontal ? QPoint(by, 0) : QPoint(0, by));
        const auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        // Press, move, release is the sequence that starts, applies and ends the drag; the release
        // lists no held buttons, because the left button is the one let go.
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    // The resize the window system sends when it resizes `widget` to `size`. The offscreen
    // platform ignores geometry requests for a maximised window and QWidget::resize ends the
    // maximised state, so the event is delivered without the geometry change: the panels
    // then show what the resize rules made of them alone.
    static void WindowSystemResize(QWidget* widget, QSize size) {
        QResizeEvent event(size, widget->size());
        QCoreApplication::sendEvent(widget, &event);
    }

    // Shows the window maximised or not, with the left panel widened and the stimulus panel
    // raised through their splitters; not so far that the other panels collapse.
    void ShowWithLargeLeftPanels(bool maximised) {
        if (maximised)
            w->showMaximized();
        else
            w->showNormal();
        ASSERT_TRUE(PumpUntil([&] { return w->isMaximized() == maximised; }));
        ASSERT_TRUE(DrainPosted());
        // Sizes are read before the drags so the checks below prove that each drag moved its
        // handle.
        const int leftWidth = Ctl<QWidget>(*w, "pnlLeft")->width();
        const int stimulusHeight = Ctl<QFrame>(*w, "pnlStimulus")->height();
        // Each drag of 100 grows the first widget of its splitter: the left side across, the
        // stimulus panel down.
        DragHandle(Ctl<QSplitter>(*w, "sptHor"), 100);
        DragHandle(Ctl<QSplitter>(*w, "sptVer"), 100);
        ASSERT_TRUE(DrainPosted());
        // An ASSERT here only returns from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_GT(Ctl<QWidget>(*w, "pnlLeft")->width(), leftWidth);
        ASSERT_GT(Ctl<QFrame>(*w, "pnlStimulus")->height(), stimulusHeight);
    }
};

TEST_F(PanelsTest, HidingEveryPanelIsRefusedAndTheScheduleComesBackAtItsWidth) {
    const int scheduleWidth = Ctl<QFrame>(*w, "pnlSchedule")->width();
    Find<QAction>("mnuViewSdl")->trigger();
    EXPECT_FALSE(Shown("pnlSchedule"));
    EXPECT_FALSE(Find<QAction>("mnuViewSdl")->isChecked());

    // With the schedule hidden, closing the stimulus panel still leaves one panel visible, so no
    // message is given.
    Ctl<QToolButton>(*w, "sbtnStmClose")->click(); // the parameter panel alone is left
    EXPECT_FALSE(Shown("pnlStimulus"));
    EXPECT_TRUE(Shown("pnlParameter"));
    EXPECT_TRUE(ui->messages.empty());

    // mnuViewExec would hide the parameter panel, the last one shown; the command is refused with
    // one message, and its action stays checked.
    Find<QAction>("mnuViewExec")->trigger();
    EXPECT_EQ(ShownTexts(),
              QStringList{QStringLiteral("It is not possible to make everything non indicatory.")});
    EXPECT_TRUE(Shown("pnlParameter")) << "the last panel stays";
    EXPECT_TRUE(Shown("pnlLeft"));
    EXPECT_TRUE(Find<QAction>("mnuViewExec")->isChecked());

    Find<QAction>("mnuViewSdl")->trigger();
    EXPECT_TRUE(PumpUntil([&] { return Shown("pnlSchedule"); }));
    // The width may differ by up to two handle widths plus 2 pixels; with a 5-pixel handle, by up
    // to 12.
    EXPECT_NEAR(Ctl<QFrame>(*w, "pnlSchedule")->width(), scheduleWidth,
                2 * Ctl<QSplitter>(*w, "sptHor")->handleWidth() + 2);

    // With the schedule shown, closing the last left panel hides the left side.
    Ctl<QToolButton>(*w, "sbtnPrmClose")->click();
    EXPECT_FALSE(Shown("pnlLeft"));
    // This is still the single message from the refused hide: closing the last left panel while
    // the schedule shows adds none.
    EXPECT_EQ(ui->messages.size(), 1u);
    Find<QAction>("mnuViewStm")->trigger();
    EXPECT_TRUE(Shown("pnlLeft"));
    EXPECT_TRUE(Shown("pnlStimulus"));
    EXPECT_FALSE(Shown("pnlParameter"));
}

TEST_F(PanelsTest, APanelShownAgainComesBackAtTheSizeItWasDraggedTo) {
    DragHandle(Ctl<QSplitter>(*w, "sptVer"), 60);
    DragHandle(Ctl<QSplitter>(*w, "sptHor"), -60);
    ASSERT_TRUE(DrainPosted());
    const int stimulusHeight = Ctl<QFrame>(*w, "pnlStimulus")->height();
    const int scheduleWidth = Ctl<QFrame>(*w, "pnlSchedule")->width();
    // The three items toggle the stimulus, schedule and parameter panels; each is hidden and shown
    // again, and both recorded sizes must come back exactly.
    for (const char* item : {"mnuViewStm", "mnuViewSdl", "mnuViewExec"}) {
        Find<QAction>(item)->trigger();
        ASSERT_TRUE(DrainPosted());
        Find<QAction>(item)->trigger();
        ASSERT_TRUE(DrainPosted());
        EXPECT_EQ(Ctl<QFrame>(*w, "pnlStimulus")->height(), stimulusHeight) << item;
        EXPECT_EQ(Ctl<QFrame>(*w, "pnlSchedule")->width(), scheduleWidth) << item;
        EXPECT_TRUE(Find<QAction>(item)->isChecked()) << item;
    }
}

TEST_F(PanelsTest, ToolBarsHideAndShowFromTheViewMenu) {
    for (auto [item, bar] :
         {std::pair{"mnuViewTlbStd", "tlbToolBar"}, std::pair{"mnuViewStmNum", "pnlStmNumber"},
          std::pair{"mnuViewSdlPrm", "pnlSdlPrm"}}) {
        // The bars start shown, so the first trigger hides each bar and the second shows it again,
        // with the action's check following.
        Find<QAction>(item)->trigger();
        EXPECT_FALSE(Shown(bar)) << bar;
        EXPECT_FALSE(Find<QAction>(item)->isChecked()) << item;
        Find<QAction>(item)->trigger();
        EXPECT_TRUE(Shown(bar)) << bar;
        EXPECT_TRUE(Find<QAction>(item)->isChecked()) << item;
    }
}

TEST_F(PanelsTest, TheEditPopupCutsAndPastesInTheFocusedEdit) {
    QPlainTextEdit* memo = Ctl<QPlainTextEdit>(*w, "memExplain");
    memo->setFocus();
    memo->setPlainText(QStringLiteral("Listen twice."));
    memo->selectAll();
    QMenu* popup = Find<QMenu>("popEdtMenu");
    // Cut moves the selected text to the clipboard, leaving the edit empty; paste then puts the
    // same text back.
    popup->findChild<QAction*>(QStringLiteral("popEdtCut"))->trigger();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    popup->findChild<QAction*>(QStringLiteral("popEdtPaste"))->trigger();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Listen twice."));
}

TEST_F(PanelsTest, AboutShowsTheVersion) {
    QString shown;
    // A zero-delay timer fires only once an event loop runs. The About command runs one while its
    // dialog is shown, so the callback reads the label there and clicks OK, which lets trigger
    // return.
    QTimer::singleShot(0, w.get(), [&] {
        shown = Ctl<QLabel>(*w->VersionDialog(), "lblVersion")->text();
        Ctl<QPushButton>(*w->VersionDialog(), "btnOK")->click();
    });
    Find<QAction>("mnuVersion")->trigger();
    EXPECT_EQ(shown, QStringLiteral("Host Application, [ver. " TAMVIK_VERSION "]"));
}

TEST_F(PanelsTest, WhileMaximisedTheLeftPanelsGiveWayToASmallerWindow) {
    ASSERT_NO_FATAL_FAILURE(ShowWithLargeLeftPanels(true));
    const int handle = Ctl<QSplitter>(*w, "sptHor")->handleWidth();

    // The window is made 100 pixels narrower than the left panel alone: with the left panel 600
    // wide, the event says 500.
    const int narrower = Ctl<QWidget>(*w, "pnlLeft")->width() - 100;
    WindowSystemResize(w.get(), QSize(narrower, w->height()));
    ASSERT_TRUE(DrainPosted());
    // The left panel gives way to fit: with a width of 500 and a 5-pixel handle it becomes 491,
    // and the schedule gets the rest of the splitter.
    EXPECT_EQ(Ctl<QWidget>(*w, "pnlLeft")->width(), narrower - handle - 4);
    EXPECT_EQ(Ctl<QFrame>(*w, "pnlSchedule")->width(),
              Ctl<QSplitter>(*w, "sptHor")->width() - Ctl<QWidget>(*w, "pnlLeft")->width() - handle);

    const int lower = Ctl<QFrame>(*w, "pnlStimulus")->height() - 100;
    // The resize goes to pnlLeft, which holds sptVer, with a height 100 below the stimulus
    // panel's.
    WindowSystemResize(Ctl<QWidget>(*w, "pnlLeft"), QSize(Ctl<QWidget>(*w, "pnlLeft")->width(), lower));
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(Ctl<QFrame>(*w, "pnlStimulus")->height(),
              lower - Ctl<QSplitter>(*w, "sptVer")->handleWidth() - 4);
    EXPECT_EQ(Ctl<QFrame>(*w, "pnlParameter")->height(), Ctl<QSplitter>(*w, "sptVer")->height() -
                                                             Ctl<QFrame>(*w, "pnlStimulus")->height() -
                                                             Ctl<QSplitter>(*w, "sptVer")->handleWidth());
    EXPECT_TRUE(w->isMaximized());

    // Sizes the panels already fit are no reason to move the splitters.
    const QList<int> across = Ctl<QSplitter>(*w, "sptHor")->sizes();
    const QList<int> down = Ctl<QSplitter>(*w, "sptVer")->sizes();
    // The window event uses the left panel's present width and the pnlLeft event the stimulus
    // panel's present height, so neither asks any panel to shrink.
    WindowSystemResize(w.get(), QSize(Ctl<QWidget>(*w, "pnlLeft")->width(), w->height()));
    WindowSystemResize(Ctl<QWidget>(*w, "pnlLeft"),
                       QSize(Ctl<QWidget>(*w, "pnlLeft")->width(), Ctl<QFrame>(*w, "pnlStimulus")->height()));
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(Ctl<QSplitter>(*w, "sptHor")->sizes(), across);
    EXPECT_EQ(Ctl<QSplitter>(*w, "sptVer")->sizes(), down);
}

TEST_F(PanelsTest, AWindowThatIsNotMaximisedKeepsItsPanelSizes) {
    ASSERT_NO_FATAL_FAILURE(ShowWithLargeLeftPanels(false));
    const int leftWidth = Ctl<QWidget>(*w, "pnlLeft")->width();
    const int stimulusHeight = Ctl<QFrame>(*w, "pnlStimulus")->height();

    // The same kind of events as in the maximised case, each 100 pixels below a panel's size, must
    // leave both panels as they were.
    WindowSystemResize(w.get(), QSize(leftWidth - 100, w->height()));
    WindowSystemResize(Ctl<QWidget>(*w, "pnlLeft"), QSize(leftWidth, stimulusHeight - 100));
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(Ctl<QWidget>(*w, "pnlLeft")->width(), leftWidth);
    EXPECT_EQ(Ctl<QFrame>(*w, "pnlStimulus")->height(), stimulusHeight);
}
