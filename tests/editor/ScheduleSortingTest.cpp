// Rearranging the schedule as a user does: the rearranging dialog for trials and for
// presentations (items dragged inside its list), and the selected trials put into a
// random order.
#include "EditorFixture.h"
#include "FindControl.h"

#include "ModalScript.h"
#include "ShuffleUnit.h"

#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <functional>

namespace {

// Drops the list's item from onto the point at of its viewport, as a drag inside the list
// ends; false when the list refused the drag.
bool DropItem(TfrmShuffle* dialog, int from, QPoint at) {
    // Item views take drag events on their viewport, so both events go there; the payload comes
    // from ShuffleDragData, so the list reads it as its own drag of row from.
    QWidget* viewport = Ctl<QListWidget>(*dialog, "lstShuffle")->viewport();
    QMimeData data;
    data.setData(QStringLiteral("application/x-tamvik-shuffle-item"), ShuffleDragData(from));
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // A refused enter gets no drop here, just as the window system sends none after a refused
    // enter.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    return true;
}

// The centre of the item's rectangle is in viewport coordinates, the ones DropItem uses; the list
// must be laid out first, or the rectangle does not show where the item is.
QPoint ItemCentre(TfrmShuffle* dialog, int index) {
    return Ctl<QListWidget>(*dialog, "lstShuffle")
        ->visualItemRect(Ctl<QListWidget>(*dialog, "lstShuffle")->item(index))
        .center();
}

} // namespace

class ScheduleSortingTest : public EditorTest {
protected:
    // The schedule grid; in it, column 1 shows a trial's repeat count and column 3 the stimulus of
    // its first presentation.
    StringGrid* grid() const { return Ctl<StringGrid>(*w, "asgdSchedule"); }
    CSchedule* schedule() const { return w->Project().GetSchedule(0); }

    // A method-1 project whose schedule has 10 trials of 4 presentations; trial t has
    // repeat count t and stimulus 10t + k at presentation k, interval k + 0.5 after it.
    void MakeNumberedSchedule() {
        // Typing the count into the field, rather than setting it in the data, gives every trial
        // its four presentations the way a user would.
        NewProject(1);
        TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("4"));
        ASSERT_EQ(schedule()->GetStimulusCount(), 4);
        // Index t is trial t + 1. For example, index 3 gets repeat count 4, stimuli 41, 42, 43 and
        // 44, and intervals 1.5, 2.5 and 3.5. The tests use the repeat counts to read back the
        // trials' order.
        for (int t = 0; t < 10; ++t) {
            CTrial& trial = schedule()->trials[static_cast<size_t>(t)];
            trial.repeatCount = t + 1;
            for (int k = 0; k < 4; ++k)
                trial.stimuli[static_cast<size_t>(k)] = 10 * (t + 1) + k + 1;
            for (int k = 0; k < 3; ++k)
                trial.intervals[static_cast<size_t>(k)] = k + 1.5;
        }
        // The trials were filled in directly, not through the grid, so the schedule is shown again
        // before any test reads its cells.
        ASSERT_TRUE(w->Schedule().ShowSchedule(0));
        // After the save the project starts out unmodified, so each IsModified check shows what
        // the command did.
        SaveAs();
    }

    // Clicks the first cell and shift-clicks the second, as a user selects a rectangle.
    void Select(int col1, int row1, int col2, int row2) {
        ClickCell(grid(), col1, row1);
        // The second cell is scrolled into view first, since its visual rectangle is only worth
        // clicking while it is on screen.
        grid()->scrollTo(grid()->model()->index(row2, col2));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          grid()->visualRect(grid()->model()->index(row2, col2)).center());
        // The selection's corners are inclusive, so Select(3, 2, 3, 4) covers rows 2, 3 and 4 of
        // one column.
        ASSERT_EQ(grid()->Selection(), QRect(QPoint(col1, row1), QPoint(col2, row2)));
    }

    // Runs script inside the modal rearranging dialog that the command shows; the script
    // ends the dialog with one of its buttons.
    void TriggerWithDialog(QAction* command, const std::function<void(TfrmShuffle*)>& script) {
        // The dialog already exists as a child of the window and is found before the command shows
        // it.
        TfrmShuffle* dialog = w->findChild<TfrmShuffle*>(QStringLiteral("frmShuffle"));
        WhileModal(dialog, [dialog, script] {
            // The list is laid out before the script runs, so ItemCentre gets real positions
            // inside the shown dialog.
            Ctl<QListWidget>(*dialog, "lstShuffle")->doItemsLayout();
            script(dialog);
        });
        // This returns only after the script's button has ended the modal dialog.
        Trigger(command);
        EXPECT_FALSE(dialog->isVisible());
        // The window system gives the window the keyboard back once the dialog has gone (the
        // offscreen platform leaves that to the test).
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(PumpUntil([this] { return w->isActiveWindow(); }));
    }

    // Each repeat count equals its trial's original position, so the vector is the schedule's
    // current order; for example, {1, 4, 2, 3, ...} means trial 4 now comes second.
    std::vector<int> RepeatCounts() const {
        std::vector<int> ids;
        for (const CTrial& t : schedule()->trials)
            ids.push_back(t.repeatCount);
        return ids;
    }
};

TEST_F(ScheduleSortingTest, TrialsRearrangedInTheDialogMoveWhole) {
    MakeNumberedSchedule();
    // Rows 2 to 4 give the dialog the three items Trial2, Trial3 and Trial4.
    Select(3, 2, 3, 4);
    // The grid's popup does not offer it; the Edit menu's List item does.
    QAction* item = Find<QAction>("popSdlListSortTrl_a");
    EXPECT_FALSE(Find<QAction>("popSdlListSortTrl")->isVisible());
    EXPECT_TRUE(item->isVisible());
    TriggerWithDialog(item, [](TfrmShuffle* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rearranging"));
        EXPECT_EQ(dialog->Items(), (QStringList{"Trial2", "Trial3", "Trial4"}));
        // Item 2 (Trial4) is dropped on item 0, so it takes that place, and Trial2 and Trial3
        // shift down by one.
        ASSERT_TRUE(DropItem(dialog, 2, ItemCentre(dialog, 0)));
        EXPECT_EQ(dialog->Items(), (QStringList{"Trial4", "Trial2", "Trial3"}));
        QTest::mouseClick(Ctl<QPushButton>(*dialog, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(RepeatCounts(), (std::vector<int>{1, 4, 2, 3, 5, 6, 7, 8, 9, 10}));
    // Row 2 now holds the fourth trial's stimuli as well as its repeat count.
    EXPECT_EQ(schedule()->trials[1].stimuli, (std::vector<int>{41, 42, 43, 44})) << "the whole trial moves";
    EXPECT_EQ(grid()->Cell(1, 2), QStringLiteral("4"));
    EXPECT_EQ(grid()->Cell(3, 2), QStringLiteral("41"));
    EXPECT_TRUE(w->IsModified());
    // The snapshot holds the grid from before.
    Trigger(Ctl<QAction>(*w, "actSdlListUndo"));
    EXPECT_EQ(grid()->Cell(1, 2), QStringLiteral("2"));
    EXPECT_EQ(grid()->Cell(3, 2), QStringLiteral("21"));
}

TEST_F(ScheduleSortingTest, PresentationsRearrangedMoveOnlyTheStimuliOfTheSelectedTrials) {
    MakeNumberedSchedule();
    // The stimulus columns of presentations 2 and 4 (columns 5 and 9) in trials 1 and 2.
    Select(5, 1, 9, 2);
    TriggerWithDialog(Find<QAction>("popSdlListSortPrs_a"), [](TfrmShuffle* dialog) {
        EXPECT_EQ(dialog->Items(), (QStringList{"Stimulus2", "Stimulus3", "Stimulus4"}));
        // Moving Stimulus4 to the front of the three gives the order 1, 4, 2, 3; for trial 1 that
        // is 11, 14, 12, 13.
        ASSERT_TRUE(DropItem(dialog, 2, ItemCentre(dialog, 0)));
        QTest::mouseClick(Ctl<QPushButton>(*dialog, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(schedule()->trials[0].stimuli, (std::vector<int>{11, 14, 12, 13}));
    EXPECT_EQ(schedule()->trials[1].stimuli, (std::vector<int>{21, 24, 22, 23}));
    EXPECT_EQ(schedule()->trials[2].stimuli, (std::vector<int>{31, 32, 33, 34})) << "not selected";
    // Only the stimuli move: interval k stays at position k.
    EXPECT_EQ(schedule()->trials[0].intervals, (std::vector<double>{1.5, 2.5, 3.5})) << "intervals stay";
    EXPECT_EQ(grid()->Cell(5, 1), QStringLiteral("14"));
    EXPECT_TRUE(w->IsModified());
}

TEST_F(ScheduleSortingTest, CancelChangesNothingAndOkAloneStillCounts) {
    MakeNumberedSchedule();
    Select(1, 1, 1, 3);
    TriggerWithDialog(Ctl<QAction>(*w, "actSdlListSortTrl"), [](TfrmShuffle* dialog) {
        // Rows 1 to 3 are reordered in the dialog, but Cancel throws the new order away.
        ASSERT_TRUE(DropItem(dialog, 0, ItemCentre(dialog, 2)));
        QTest::mouseClick(Ctl<QPushButton>(*dialog, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(RepeatCounts(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(w->IsModified());
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListUndo")->isEnabled());

    // Closing with OK and no move still counts as an edit: the project is marked changed and an
    // undo step exists.
    TriggerWithDialog(Ctl<QAction>(*w, "actSdlListSortTrl"), [](TfrmShuffle* dialog) {
        QTest::mouseClick(Ctl<QPushButton>(*dialog, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(RepeatCounts(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(w->IsModified());
    EXPECT_TRUE(Ctl<QAction>(*w, "actSdlListUndo")->isEnabled());
}

TEST_F(ScheduleSortingTest, DropsBelowTheItemsGoToTheEndAndAboveToTheFront) {
    // The dialog is driven without a command here, by filling it with SetItems and showing it.
    TfrmShuffle* dialog = w->findChild<TfrmShuffle*>(QStringLiteral("frmShuffle"));
    dialog->SetItems({"Trial1", "Trial2", "Trial3", "Trial4"});
    dialog->show();
    Ctl<QListWidget>(*dialog, "lstShuffle")->doItemsLayout();
    const QRect last = Ctl<QListWidget>(*dialog, "lstShuffle")
                           ->visualItemRect(Ctl<QListWidget>(*dialog, "lstShuffle")->item(3));
    // A point 20 pixels below the last item is past every item, so Trial1 goes to the end.
    ASSERT_TRUE(DropItem(dialog, 0, QPoint(last.center().x(), last.bottom() + 20)));
    EXPECT_EQ(dialog->Items(), (QStringList{"Trial2", "Trial3", "Trial4", "Trial1"}));
    // A point above the viewport's top edge sends item 2 (Trial4) to the front.
    ASSERT_TRUE(DropItem(dialog, 2, QPoint(5, -3)));
    EXPECT_EQ(dialog->Items(), (QStringList{"Trial4", "Trial2", "Trial3", "Trial1"}));
    // Moved downward onto an item, the dragged item takes that item's index: Trial2, from index 1,
    // lands at index 3, after Trial1.
    ASSERT_TRUE(DropItem(dialog, 1, ItemCentre(dialog, 3)));
    EXPECT_EQ(dialog->Items(), (QStringList{"Trial4", "Trial3", "Trial1", "Trial2"}));

    // A drag from elsewhere (another process's list, a file) is refused.
    QMimeData foreign;
    // This has the same type as the list's own drag but a payload that ShuffleDragData did not
    // make. Only the enter is checked, since a refused enter gets no drop.
    foreign.setData(QStringLiteral("application/x-tamvik-shuffle-item"), QByteArray("1:0"));
    QDragEnterEvent enter(ItemCentre(dialog, 0), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Ctl<QListWidget>(*dialog, "lstShuffle")->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The dialog is hidden again, because it was shown here and not by a modal command.
    dialog->hide();
}

TEST_F(ScheduleSortingTest, RandomOrderStaysInsideTheSelectedTrials) {
    MakeNumberedSchedule();
    Select(1, 1, 1, 1);
    // A selection of one row leaves nothing to reorder, so all three commands are off.
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListSortTrlRdm")->isEnabled()) << "one row gives no range";
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListSortTrl")->isEnabled());
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListSortPrs")->isEnabled());

    Select(1, 3, 1, 8);
    // Seeding the shared generator makes the shuffle repeatable. With seed 7, the order is known
    // to change.
    CSchedule::ShuffleGenerator().seed(7);
    Trigger(Ctl<QAction>(*w, "actSdlListSortTrlRdm"));
    const std::vector<int> ids = RepeatCounts();
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[8], 9);
    EXPECT_EQ(ids[9], 10);
    // Indices 2 to 7 are rows 3 to 8, the selected trials. Once sorted, they must be exactly 3 to
    // 8, so the shuffle only permuted them.
    std::vector<int> inside(ids.begin() + 2, ids.begin() + 8);
    EXPECT_NE(inside, (std::vector<int>{3, 4, 5, 6, 7, 8})) << "seed 7 moves something";
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (std::vector<int>{3, 4, 5, 6, 7, 8}));
    // Column 1 of row t + 1 shows the repeat count, so the grid has to follow the new order.
    for (int t = 0; t < 10; ++t)
        EXPECT_EQ(grid()->Cell(1, t + 1), QString::number(ids[static_cast<size_t>(t)]));
    EXPECT_TRUE(w->IsModified());
    EXPECT_TRUE(Ctl<QAction>(*w, "actSdlListUndo")->isEnabled());
}

TEST_F(ScheduleSortingTest, TheDialogSpeaksTheActiveLanguage) {
    MakeNumberedSchedule();
    Select(1, 2, 1, 3);
    // The language is switched before the command, so the dialog's title, buttons and items come
    // out in Japanese.
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    TriggerWithDialog(Ctl<QAction>(*w, "actSdlListSortTrl"), [](TfrmShuffle* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("並べ替え"));
        EXPECT_EQ(Ctl<QPushButton>(*dialog, "btnCancel")->text(), QStringLiteral("キャンセル"));
        EXPECT_EQ(dialog->Items(), (QStringList{QStringLiteral("試行2"), QStringLiteral("試行3")}));
        // Dropping the second item on the first swaps trials 2 and 3, which the repeat counts
        // confirm after the dialog closes.
        ASSERT_TRUE(DropItem(dialog, 1, ItemCentre(dialog, 0)));
        QTest::mouseClick(Ctl<QPushButton>(*dialog, "btnOK"), Qt::LeftButton);
    });
    TextTable::Instance().setLanguage(TextTable::Language::English);
    EXPECT_EQ(RepeatCounts()[1], 3) << "the Japanese items name the trials as well";
    EXPECT_EQ(RepeatCounts()[2], 2);
}
