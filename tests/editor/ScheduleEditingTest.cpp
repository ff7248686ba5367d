// The schedule driven as a user does: typing into cells and the end-of-edit rules, the
// row and column commands, the tab commands, stimulus numbers dropped from the stimulus
// list, and a project built through the controls, saved and opened again.
#include "EditorFixture.h"
#include "FindControl.h"

#include "Ctmvfile.h"
#include "EditorShared.h"
#include "WavWriter.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <functional>

// Each helper below reads the grid, the tab bar and the schedules afresh from the window on every
// call, so a test holds no pointer that a command could leave stale.
class ScheduleEditingTest : public EditorTest {
protected:
    // Fetched on each call rather than kept, so every check reads the grid as it is after the last
    // command.
    StringGrid* grid() const { return Ctl<StringGrid>(*w, "asgdSchedule"); }
    // The project's stored schedule for a tab index, the first by default; tests compare it with
    // the grid to see which edits reached the project.
    CSchedule* schedule(int tab = 0) const { return w->Project().GetSchedule(tab); }

    // Clicks the cell and types text (the first key opens the editor), then presses Enter.
    void TypeCell(int col, int row, const QString& text) {
        // The click puts focus on the grid; keyClicks with no widget sends each key to whichever
        // widget holds focus, so after the first key opens an editor the later keys go to that
        // editor.
        ClickCell(grid(), col, row);
        QTest::keyClicks(nullptr, text);
        // Focus away from the grid means an editor opened, and Enter ends the edit so the
        // end-of-edit rules run; if focus stayed on the grid, no key opened an editor and there is
        // nothing to end.
        if (QApplication::focusWidget() != grid())
            PressEnter(QApplication::focusWidget());
    }

    // Null when no editor is open over the cell. The model index takes row first and column
    // second, the reverse of the grid's (col, row) order.
    QLineEdit* Editor(int col, int row) const {
        return qobject_cast<QLineEdit*>(grid()->indexWidget(grid()->model()->index(row, col)));
    }

    // Clicking the centre of the tab's rectangle makes the switch go through the tab bar's own
    // mouse handling, as a user's click does.
    void ClickTab(int tab) {
        QTest::mouseClick(Ctl<QTabBar>(*w, "tabSchedule"), Qt::LeftButton, {},
                          Ctl<QTabBar>(*w, "tabSchedule")->tabRect(tab).center());
    }

    // Every tab's text in order, for comparing the tab bar with expected name lists.
    QStringList Tabs() const {
        QStringList names;
        for (int i = 0; i < Ctl<QTabBar>(*w, "tabSchedule")->count(); ++i)
            names << Ctl<QTabBar>(*w, "tabSchedule")->tabText(i);
        return names;
    }

    // A stimulus number dragged from the stimulus list into the schedule over the heading of
    // column col, on to (col, row) and let go there; true when taken.
    bool DropNumber(int number, int col, int row) {
        // The number travels as its decimal digits under kStimulusNumberMime; 7 is carried as "7".
        QMimeData data;
        data.setData(kStimulusNumberMime, QByteArray::number(number));
        // Scrolling first gives the target cell a point inside the viewport for the drag to reach.
        grid()->scrollTo(grid()->model()->index(row, col));
        // The path begins at row 0, the heading of column col, and ends on the target cell;
        // DragAlong's result tells whether the drop was taken.
        return DragAlong(data, {CellPoint(grid(), col, 0), CellPoint(grid(), col, row)});
    }
};

// Each case types into row 2 of one column, then checks the cell's text, whether the refusal
// message appeared, that no editor remains open and that the trial count control is enabled again.
TEST_F(ScheduleEditingTest, EndOfEditRules) {
    NewProject(0);
    // Two presentations widen each row to seven data columns, so the limit is column 6 and the
    // correct answer column 7.
    TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("2"));
    // Training with 2 presentations: 1 repeat, 2 start, 3 stimulus 1, 4 interval 1,
    // 5 stimulus 2, 6 limit, 7 correct.
    struct Case {
        int col;
        QString typed;
        // The text the cell must show once the edit has ended.
        QString cell;
        // When true, the refusal message must be the one text shown for this case.
        bool refused = false;
    };
    // Worked cases: a time cell pads to one decimal ("2" gives "2.0", "." gives "0.0") but keeps
    // "2.71"; the start column turns "0.5" and "0" into "1.0"; "p" in a time cell gives "Pause"
    // and "i" in the repeat column "Infinity"; "07" in the correct column stays "07"; characters
    // foreign to a column vanish as typed, so "1.2.3" becomes "1.23" and "4.5" in a stimulus cell
    // "45".
    const Case cases[] = {
        {6, "2", "2.0"},
        {6, "2.", "2.0"},
        {6, ".", "0.0"},
        {4, "1p5", "Pause"},
        {4, "2.71", "2.71"},
        {4, "2.25", "2.25"},
        {6, "0", "0.0"},
        {2, "0.5", "1.0"},
        {2, "0", "1.0"},
        {2, "05", "5.0"},
        {2, "p", "Pause"},
        {1, "i", "Infinity"},
        {1, "3", "3"},
        {1, "0", "1", true},
        {1, "99999999999", "1", true},
        {3, "0", "1", true},
        {3, "250", "250"},
        {7, "2", "2"},
        {7, "0", "0"},
        {7, "07", "07"},
        // Characters that do not fit the column are dropped as they are typed.
        {6, "1.2.3", "1.23"},
        {6, "-4a", "4.0"},
        {6, "i5", "5.0"},
        {1, "p7", "7"},
        {1, "ii", "Infinity"},
        {3, "4.5", "45"},
    };
    for (const Case& c : cases) {
        // Cleared per case so ShownTexts holds only this case's message, if any.
        ui->messages.clear();
        TypeCell(c.col, 2, c.typed);
        // Column and typed text go into the failure output to identify the case that failed.
        EXPECT_EQ(grid()->Cell(c.col, 2), c.cell) << c.col << " " << c.typed.toStdString();
        EXPECT_EQ(ShownTexts(),
                  c.refused ? QStringList{"The prescribed form is illegitimate."} : QStringList())
            << c.col << " " << c.typed.toStdString();
        // A null editor proves the edit ended on Enter rather than staying open.
        EXPECT_EQ(Editor(c.col, 2), nullptr);
        // The count controls are disabled while an editor is open, so this checks they came back
        // after each edit.
        EXPECT_TRUE(Ctl<CountEdit>(*w, "edtTrlNumber")->isEnabled());
    }

    // The decimal point of the locale in force.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // With the German locale as default the decimal separator is a comma: "2,5" is kept, and "3"
    // is padded to "3,0", the comma form of "3.0".
    TypeCell(6, 3, QStringLiteral("2,5"));
    EXPECT_EQ(grid()->Cell(6, 3), QStringLiteral("2,5"));
    TypeCell(6, 3, QStringLiteral("3"));
    EXPECT_EQ(grid()->Cell(6, 3), QStringLiteral("3,0"));
}

// A correct button typed as 0 is kept, stored as typed, and leaves the schedule out of the
// runnable ones until it names a button.
TEST_F(ScheduleEditingTest, TypedCorrectAnswerIsKeptForTheScheduleCheck) {
    // Builds one runnable schedule: a stimulus file in slot 0, two training buttons, one trial
    // with its stimulus and correct answer filled.
    NewProject(0);
    TestDir wavs;
    const QString wav = wavs.file("tone.wav");
    // A mono 44100 Hz 16-bit PCM file holding 800 bytes of pattern data.
    ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(1, 44100, 16), PatternBytes(800)));
    ASSERT_FALSE(w->Project().SetStimulusFile(0, wav, false).isEmpty());
    w->Stimuli().ShowStimulusList();
    TypeCount(Ctl<CountEdit>(*w, "edtTrnBtnNum"), QStringLiteral("2"));
    TypeCount(Ctl<CountEdit>(*w, "edtTrlNumber"), QStringLiteral("1"));
    // With one presentation the columns are 1 repeat, 2 start, 3 stimulus, 4 limit and 5 correct,
    // so this names stimulus 1 and the next line button 1.
    TypeCell(3, 1, QStringLiteral("1"));
    TypeCell(5, 1, QStringLiteral("1"));
    w->Project().GetGeneral()->title = QStringLiteral("study");
    // Saved first, so the runnable count of 1 reflects a stored, valid schedule before the correct
    // answer is changed.
    SaveAs();
    ASSERT_EQ(w->Schedule().RunnableSchedules().size(), 1u);

    ui->messages.clear();
    // A 0 in the correct column is accepted while typing, with no message.
    TypeCell(5, 1, QStringLiteral("0"));
    EXPECT_EQ(grid()->Cell(5, 1), QStringLiteral("0"));
    EXPECT_EQ(ShownTexts(), QStringList()) << "nothing refused while typing";
    Trigger(Ctl<QAction>(*w, "actFileSavePrj"));
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_EQ(ShownTexts(), QStringList());
    // The 0 is stored unchanged rather than replaced by the column's empty value.
    EXPECT_EQ(schedule()->trials.at(0).correctAnswer, 0);
    // The schedule drops out of the runnable list because button 0 does not exist, though Save
    // raised no message.
    EXPECT_TRUE(w->Schedule().RunnableSchedules().empty()) << "no button 0 to answer";
}

TEST_F(ScheduleEditingTest, KeysThatOpenTheEditorAndEscape) {
    NewProject(0);
    // A letter opens nothing; P opens only time cells, I only repeat cells.
    for (auto [col, key] : {std::pair{1, "p"}, std::pair{2, "i"}, std::pair{3, "x"}}) {
        ClickCell(grid(), col, 1);
        QTest::keyClicks(nullptr, QString::fromLatin1(key));
        EXPECT_EQ(Editor(col, 1), nullptr) << col << key;
    }

    TypeCell(1, 1, QStringLiteral("i"));
    // Saving here lets the later IsModified check show that the cancelled edit changed nothing.
    SaveAs();
    ClickCell(grid(), 1, 1);
    EXPECT_TRUE(Ctl<QAction>(*w, "actSdlListCut")->isEnabled());
    // Return on a cell opens the editor with the stored value in its typed form: "Infinity" comes
    // back as "i".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QLineEdit* editor = Editor(1, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("i"));
    // While an editor is open the list commands and both count controls are disabled.
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListCut")->isEnabled()) << "the list's commands wait for the edit";
    EXPECT_FALSE(Ctl<CountEdit>(*w, "edtPrsNumber")->isEnabled());
    EXPECT_FALSE(Ctl<UpDown>(*w, "updTrlNumber")->isEnabled());
    // Pasted text goes through the same rule as typed text.
    editor->selectAll();
    // Inserting over the selection is refused as a whole; the editor keeps "i" rather than taking
    // "1" and dropping the "p".
    editor->insert(QStringLiteral("1p"));
    EXPECT_EQ(editor->text(), QStringLiteral("i"));
    // Escape closes the editor without storing, so the cell, the commands and the unmodified state
    // all return as before.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid()->Cell(1, 1), QStringLiteral("Infinity"));
    EXPECT_EQ(Editor(1, 1), nullptr);
    EXPECT_TRUE(Ctl<QAction>(*w, "actSdlListCut")->isEnabled());
    EXPECT_FALSE(w->IsModified());
    EXPECT_TRUE(Ctl<CountEdit>(*w, "edtPrsNumber")->isEnabled());
}

TEST_F(ScheduleEditingTest, MaskedStimulusCellsAreTypedMasked) {
    // The self-training choice is made before the project is created, so the new project's
    // stimulus cells are masked.
    ChooseSelfTraining(true);
    NewProject(0);
    ClickCell(grid(), 3, 2);
    QTest::keyClicks(nullptr, QStringLiteral("4"));
    QLineEdit* editor = Editor(3, 2);
    ASSERT_NE(editor, nullptr);
    // A masked cell is edited with password echo, so the typed number is hidden while typing.
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor->text(), QStringLiteral("4"));
    PressEnter(editor);
    EXPECT_EQ(grid()->Cell(3, 2), QStringLiteral("4"));
    // Cell() returns the real "4" while the model shows one black circle (U+25CF); model index (2,
    // 3) is the same cell as Cell(3, 2).
    EXPECT_EQ(grid()->model()->data(grid()->model()->index(2, 3)).toString(), QString(QChar(0x25CF)));
}

TEST_F(ScheduleEditingTest, EmptiedCellsTakeTheirColumnsEmptyValueAndMarkTheProject) {
    NewProject(0);
    // Each column paired with the text an emptied cell takes: repeat "1", start "1.0", stimulus
    // empty, correct "-1".
    for (auto [col, empty] : {std::pair{1, "1"}, std::pair{2, "1.0"}, std::pair{3, ""}, std::pair{5, "-1"}}) {
        // SetCell writes straight into the grid and SaveAs then clears the modified flag, so the
        // flag set afterwards comes only from emptying the cell.
        grid()->SetCell(col, 4, QStringLiteral("7"));
        SaveAs();
        ClickCell(grid(), col, 4);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QLineEdit* editor = Editor(col, 4);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Selecting all and pressing Backspace leaves the editor empty before Enter ends the edit.
        QTest::keyClick(editor, Qt::Key_Backspace);
        PressEnter(editor);
        EXPECT_EQ(grid()->Cell(col, 4), QString::fromLatin1(empty)) << col;
        EXPECT_TRUE(w->IsModified()) << col;
        EXPECT_TRUE(Ctl<QAction>(*w, "actSdlListUndo")->isEnabled()) << col;
    }
}

TEST_F(ScheduleEditingTest, RowCommands) {
    NewProject(0);
    TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("2"));
    // Repeat counts 2 to 11 in rows 1 to 10 tag each trial so moves can be traced.
    for (int row = 1; row <= 10; ++row)
        grid()->SetCell(1, row, QString::number(row + 1));
    grid()->SetCell(3, 3, QStringLiteral("4"));
    ClickCell(grid(), 3, 3);
    // Inserting at the cursor's row 3 adds trial 11; the grid then has 12 rows, counting the
    // heading row.
    Trigger(Ctl<QAction>(*w, "actSdlListInsRow"));
    ASSERT_EQ(schedule()->GetTrialCount(), 11);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtTrlNumber")->text(), QStringLiteral("11"));
    EXPECT_EQ(grid()->RowCount(), 12);
    QStringList inserted;
    for (int c = 1; c <= 7; ++c)
        inserted << grid()->Cell(c, 3);
    // A new row gets every column's empty value: repeat 1, each time 1.0, stimuli empty, correct
    // -1.
    EXPECT_EQ(inserted, (QStringList{"1", "1.0", "", "1.0", "", "1.0", "-1"}));
    EXPECT_EQ(grid()->Cell(1, 4), QStringLiteral("4")) << "the old trial 3 follows";
    EXPECT_EQ(grid()->Cell(3, 4), QStringLiteral("4"));
    // Column 0's labels are renumbered through the new last trial.
    EXPECT_EQ(grid()->Cell(0, 11), QStringLiteral("Trial11"));

    ClickCell(grid(), 1, 4);
    // After the insert, row 4 holds the old trial 3 (repeat 4); deleting it moves the old trial 4,
    // repeat 5, up into row 4.
    Trigger(Ctl<QAction>(*w, "actSdlListDelRow"));
    EXPECT_EQ(schedule()->GetTrialCount(), 10);
    EXPECT_EQ(grid()->Cell(1, 4), QStringLiteral("5"));

    TypeCount(Ctl<CountEdit>(*w, "edtTrlNumber"), QStringLiteral("1"));
    ClickCell(grid(), 1, 1);
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListDelRow")->isEnabled());
    // The action is enabled by hand to reach the command's own guard, which refuses with a message
    // and keeps the one trial.
    Ctl<QAction>(*w, "actSdlListDelRow")->setEnabled(true);
    Ctl<QAction>(*w, "actSdlListDelRow")->trigger();
    EXPECT_EQ(ShownTexts(), QStringList{"When the number of trials is one, it cannot delete."});
    EXPECT_EQ(schedule()->GetTrialCount(), 1);

    // No row is added past the trial count's maximum.
    TypeCount(Ctl<CountEdit>(*w, "edtTrlNumber"), QStringLiteral("200"));
    // 200 trials is the maximum: insert is disabled there, and even forced it adds no row.
    ClickCell(grid(), 1, 1);
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListInsRow")->isEnabled());
    Ctl<QAction>(*w, "actSdlListInsRow")->setEnabled(true);
    Ctl<QAction>(*w, "actSdlListInsRow")->trigger();
    EXPECT_EQ(schedule()->GetTrialCount(), 200);
    EXPECT_EQ(Ctl<UpDown>(*w, "updTrlNumber")->Position(), 200);
}

TEST_F(ScheduleEditingTest, ColumnCommands) {
    NewProject(1);
    TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("3"));
    // 1 repeat, 2 start, 3 s1, 4 i1, 5 s2, 6 i2, 7 s3, 8 limit
    for (int k = 0; k < 3; ++k)
        grid()->SetCell(3 + 2 * k, 1, QString::number(k + 1));
    // Interval 2 gets 2.5 so it can be followed through the column moves.
    grid()->SetCell(6, 1, QStringLiteral("2.5"));
    ClickCell(grid(), 5, 1);
    // With the cursor on stimulus 2 the new presentation takes column 5 with a 1.0 interval after
    // it; the old stimuli 2 and 3 shift two columns right, keeping the 2.5 interval after stimulus
    // 2.
    Trigger(Ctl<QAction>(*w, "actSdlListInsCol"));
    ASSERT_EQ(schedule()->GetStimulusCount(), 4);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtPrsNumber")->text(), QStringLiteral("4"));
    QStringList row;
    for (int c = 3; c <= 9; ++c)
        row << grid()->Cell(c, 1);
    EXPECT_EQ(row, (QStringList{"1", "1.0", "", "1.0", "2", "2.5", "3"}));

    // Interval 1 belongs to presentation 1, so deleting there removes stimulus 1 and leaves the
    // empty presentation first.
    ClickCell(grid(), 4, 1); // interval 1 deletes presentation 1
    Trigger(Ctl<QAction>(*w, "actSdlListDelCol"));
    EXPECT_EQ(schedule()->GetStimulusCount(), 3);
    EXPECT_EQ(grid()->Cell(3, 1), QString());
    EXPECT_EQ(grid()->Cell(5, 1), QStringLiteral("2"));

    // Three presentations put the limit in column 8; inserting there adds the new presentation at
    // column 7 and pushes stimulus 3 to column 9.
    ClickCell(grid(), 8, 1); // on the limit column the new presentation comes before the last
    Trigger(Ctl<QAction>(*w, "actSdlListInsCol"));
    EXPECT_EQ(grid()->Cell(7, 1), QString());
    EXPECT_EQ(grid()->Cell(9, 1), QStringLiteral("3"));

    TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("1"));
    ClickCell(grid(), 3, 1);
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListDelCol")->isEnabled());
    // Forced enabling reaches the command's own guard, which refuses with a message and keeps the
    // single presentation.
    Ctl<QAction>(*w, "actSdlListDelCol")->setEnabled(true);
    Ctl<QAction>(*w, "actSdlListDelCol")->trigger();
    EXPECT_EQ(ShownTexts(), QStringList{"When the number of stimuli is one, it cannot delete."});
    EXPECT_EQ(schedule()->GetStimulusCount(), 1);
}

TEST_F(ScheduleEditingTest, PairedComparisonKeepsTwoPresentations) {
    // This kind of project fixes two presentations, so only the column commands are disabled.
    NewProject(2);
    ClickCell(grid(), 3, 1);
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListInsCol")->isEnabled());
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListDelCol")->isEnabled());
    EXPECT_TRUE(Ctl<QAction>(*w, "actSdlListInsRow")->isEnabled());
    EXPECT_EQ(schedule()->GetStimulusCount(), 2);
}

TEST_F(ScheduleEditingTest, ClearAndSelectAll) {
    NewProject(0);
    TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("2"));
    for (int c = 1; c <= 7; ++c)
        grid()->SetCell(c, 2, QStringLiteral("9"));
    ClickCell(grid(), 1, 2);
    // Row 2 across all seven data columns is selected for the clear.
    grid()->SetSelection(QRect(QPoint(1, 2), QPoint(7, 2)));
    Trigger(Ctl<QAction>(*w, "actSdlListClear"));
    QStringList row;
    for (int c = 1; c <= 7; ++c)
        row << grid()->Cell(c, 2);
    // Cleared cells take the same empty values as an inserted row.
    EXPECT_EQ(row, (QStringList{"1", "1.0", "", "1.0", "", "1.0", "-1"}));
    EXPECT_TRUE(Ctl<QAction>(*w, "actSdlListUndo")->isEnabled());
    Trigger(Ctl<QAction>(*w, "actSdlListSelectAll"));
    // Select all covers only data cells, from (1, 1) to (7, 10), leaving out the heading row and
    // the label column.
    EXPECT_EQ(grid()->Selection(), QRect(QPoint(1, 1), QPoint(7, 10)));
}

TEST_F(ScheduleEditingTest, StimulusNumbersDroppedFromTheList) {
    NewProject(1);
    ASSERT_FALSE(w->IsModified());
    // Dropping 7 on stimulus cell (3, 2) writes it, marks the project and can be undone.
    EXPECT_TRUE(DropNumber(7, 3, 2));
    EXPECT_EQ(grid()->Cell(3, 2), QStringLiteral("7"));
    EXPECT_TRUE(w->IsModified());
    ClickCell(grid(), 3, 2);
    EXPECT_TRUE(Ctl<QAction>(*w, "actSdlListUndo")->isEnabled());
    // Repeat and time columns refuse a stimulus number, and the repeat cell keeps "1".
    EXPECT_FALSE(DropNumber(7, 1, 2)) << "repeat column";
    EXPECT_FALSE(DropNumber(7, 2, 2)) << "time column";
    EXPECT_EQ(grid()->Cell(1, 2), QStringLiteral("1"));

    // The drag comes in over other columns and the headings on its way from the list.
    QMimeData data;
    data.setData(kStimulusNumberMime, QByteArray::number(4));
    // The drag crosses the repeat and start cells of row 3 before reaching the stimulus cell,
    // where the drop is taken.
    EXPECT_TRUE(DragAlong(data, {CellPoint(grid(), 1, 3), CellPoint(grid(), 2, 3), CellPoint(grid(), 3, 3)}));
    EXPECT_EQ(grid()->Cell(3, 3), QStringLiteral("4"));
    // This path starts on the corner heading and runs along the heading row before going down.
    EXPECT_TRUE(DragAlong(data, {CellPoint(grid(), 0, 0), CellPoint(grid(), 3, 0), CellPoint(grid(), 3, 4)}));
    EXPECT_EQ(grid()->Cell(3, 4), QStringLiteral("4"));
    // Over a stimulus cell on the way, let go over a time cell: refused.
    EXPECT_FALSE(
        DragAlong(data, {CellPoint(grid(), 3, 0), CellPoint(grid(), 3, 5), CellPoint(grid(), 2, 5)}));
    // The refused drop writes neither cell it passed.
    EXPECT_EQ(grid()->Cell(3, 5), QString());
    EXPECT_EQ(grid()->Cell(2, 5), QStringLiteral("1.0"));
}

TEST_F(ScheduleEditingTest, TabCommands) {
    NewProject(1);
    ASSERT_FALSE(w->IsModified());
    // Adding a schedule marks the project modified.
    Trigger(Ctl<QAction>(*w, "actSdlAllNew"));
    EXPECT_TRUE(w->IsModified());
    Trigger(Ctl<QAction>(*w, "actSdlAllNew"));
    // Each new schedule becomes current with 10 trials, shown as 11 grid rows.
    EXPECT_EQ(Tabs(), (QStringList{"Schedule1", "Schedule2", "Schedule3"}));
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 2);
    EXPECT_EQ(schedule(2)->name, QStringLiteral("Schedule3"));
    EXPECT_EQ(schedule(2)->GetTrialCount(), 10);
    EXPECT_EQ(grid()->RowCount(), 11);

    ClickTab(1);
    // Deleting the middle tab leaves Schedule3 current at index 1.
    Trigger(Ctl<QAction>(*w, "actSdlDelete"));
    EXPECT_EQ(Tabs(), (QStringList{"Schedule1", "Schedule3"}));
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 1);
    // The freed name Schedule2 is used again, but the tab is added at the end.
    Trigger(Ctl<QAction>(*w, "actSdlAllNew"));
    EXPECT_EQ(Tabs(), (QStringList{"Schedule1", "Schedule3", "Schedule2"}));

    // Rename: Enter takes the name as typed, Esc keeps the old one.
    ClickTab(0);
    // Saved first so that IsModified after the rename shows the rename itself marked the project.
    SaveAs();
    Trigger(Ctl<QAction>(*w, "actSdlRename"));
    ASSERT_TRUE(Ctl<QLineEdit>(*w, "edtTabName")->isVisible());
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlAllNew")->isEnabled()) << "no tab command while a rename is open";
    QTest::keyClicks(Ctl<QLineEdit>(*w, "edtTabName"), QStringLiteral("A"));
    QTest::keyClick(Ctl<QLineEdit>(*w, "edtTabName"), Qt::Key_Return);
    EXPECT_FALSE(Ctl<QLineEdit>(*w, "edtTabName")->isVisible());
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->tabText(0), QStringLiteral("A"));
    EXPECT_EQ(schedule(0)->name, QStringLiteral("A"));
    EXPECT_TRUE(w->IsModified());
    Trigger(Ctl<QAction>(*w, "actSdlRename"));
    QTest::keyClicks(Ctl<QLineEdit>(*w, "edtTabName"), QStringLiteral("B"));
    // Escape discards the typed "B" and the tab keeps "A".
    QTest::keyClick(Ctl<QLineEdit>(*w, "edtTabName"), Qt::Key_Escape);
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->tabText(0), QStringLiteral("A"));

    // Duplicates are named after their source.
    grid()->SetCell(1, 1, QStringLiteral("5"));
    // The copy of "A" is added as tab 3 with " (L2)"; copying that copy appends another " (L2)",
    // and copying "A" again gives "A (L3)" because "A (L2)" is taken.
    Trigger(Ctl<QAction>(*w, "actSdlCopyNew"));
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->tabText(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex()),
              QStringLiteral("A (L2)"));
    // The repeat of 5 was set only in the grid, so the copy is made from the grid's values.
    EXPECT_EQ(schedule(3)->trials[0].repeatCount, 5) << "the copy has the grid's values";
    Trigger(Ctl<QAction>(*w, "actSdlCopyNew"));
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->tabText(4), QStringLiteral("A (L2) (L2)"));
    ClickTab(0);
    Trigger(Ctl<QAction>(*w, "actSdlCopyNew"));
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->tabText(5), QStringLiteral("A (L3)"));

    // A tab change alone changes nothing in the project.
    SaveAs();
    ClickTab(1);
    EXPECT_FALSE(w->IsModified());

    // Deleting the last tab makes the new last one current; the only tab stays.
    ClickTab(5);
    // Tab 5 is the last; after its deletion tab 4 is current.
    Trigger(Ctl<QAction>(*w, "actSdlDelete"));
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 4);
    // Deleting until one tab remains leaves delete disabled and one schedule in the project.
    while (Ctl<QTabBar>(*w, "tabSchedule")->count() > 1)
        Trigger(Ctl<QAction>(*w, "actSdlDelete"));
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlDelete")->isEnabled());
    EXPECT_EQ(w->Project().GetScheduleCount(), 1);
}

TEST_F(ScheduleEditingTest, TabNamesInJapanese) {
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    NewProject(0);
    Trigger(Ctl<QAction>(*w, "actSdlAllNew"));
    Trigger(Ctl<QAction>(*w, "actSdlCopyNew"));
    // Japanese base names are numbered the same way and the copy suffix stays " (L2)".
    EXPECT_EQ(Tabs(), (QStringList{QStringLiteral("スケジュール1"), QStringLiteral("スケジュール2"),
                                   QStringLiteral("スケジュール2 (L2)")}));
    // Japanese headers are recognised too.
    TypeCell(1, 1, QStringLiteral("i"));
    EXPECT_EQ(grid()->Cell(1, 1), QStringLiteral("Infinity"));
    // The start column still pads "3" to "3.0" under the Japanese headings.
    TypeCell(2, 1, QStringLiteral("3"));
    EXPECT_EQ(grid()->Cell(2, 1), QStringLiteral("3.0"));
}

// Batch change takes only what typing takes, so Save writes the edits. And a cell that does
// not read is never stored around or dropped: every command that stores the schedule names
// the cell, keeps the grid as it is and stops; Save writes nothing until it is mended.
TEST_F(ScheduleEditingTest, AScheduleIsNeverHalfStored) {
    // A second tab is added so the tab switch can be tried as one of the storing commands below.
    NewProject(1); // 1 repeat, 2 start, 3 stimulus 1, 4 limit; 10 trials
    Trigger(Ctl<QAction>(*w, "actSdlAllNew"));
    ClickTab(0);
    ASSERT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 0);
    w->Project().GetGeneral()->title = QStringLiteral("study");
    const QString path = root->file("kept.tmv");
    // Reads the file from disk into a separate project and returns the trial of schedule 0,
    // showing what was written rather than what the window holds.
    const auto saved = [&path](int trial) {
        CProject file;
        file.SetFileName(path);
        EXPECT_TRUE(file.Open());
        return file.GetSchedule(0)->trials.at(static_cast<size_t>(trial));
    };

    TypeCell(1, 2, QStringLiteral("6"));
    ClickCell(grid(), 3, 1);
    // A shift click on row 3 extends the selection to the stimulus cells of rows 1 to 3.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      grid()->visualRect(grid()->model()->index(3, 3)).center());
    ASSERT_EQ(grid()->Selection(), QRect(QPoint(3, 1), QPoint(3, 3)));
    // The queued input answers the batch prompt; 2.5 is no stimulus number, so the batch is
    // refused and cell (3, 2) stays empty.
    ui->inputs.push_back(QStringLiteral("2.5"));
    Trigger(Ctl<QAction>(*w, "actSdlListBatch"));
    EXPECT_EQ(ShownTexts(), QStringList{"The prescribed form is illegitimate."});
    EXPECT_EQ(grid()->Cell(3, 2), QString());
    ui->messages.clear();
    ui->fileNames = {path};
    Trigger(Ctl<QAction>(*w, "actFileSavePrj"));
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_EQ(ShownTexts(), QStringList());
    EXPECT_FALSE(w->IsModified());
    // Trial index 1 is row 2, where repeat 6 was typed; the empty stimulus is stored as -1.
    EXPECT_EQ(saved(1).repeatCount, 6);
    EXPECT_EQ(saved(1).stimuli, std::vector<int>{-1});

    // A count beyond the 32-bit range, which no editing path leaves now, beside a new edit.
    TypeCell(1, 3, QStringLiteral("7"));
    // SetCell bypasses the typing rules to put an 11-digit count into row 5.
    grid()->SetCell(1, 5, QStringLiteral("99999999999"));
    const QString named =
        QStringLiteral("Trial5, \"No. of repeat [times]\": the cell does not hold a value of "
                       "its column, so the schedule was not stored. Correct the cell and "
                       "try again.");
    struct Command {
        const char* name;
        std::function<void()> run;
    };
    // Each command stores the schedule before acting, so each must hit the unreadable cell first.
    const Command commands[] = {
        {"Save", [&] { Trigger(Ctl<QAction>(*w, "actFileSavePrj")); }},
        {"Save As", [&] { Trigger(Ctl<QAction>(*w, "actFileSaveAsPrj")); }},
        {"trial count", [&] { TypeCount(Ctl<CountEdit>(*w, "edtTrlNumber"), QStringLiteral("12")); }},
        {"presentation arrow", [&] { ClickArrow(Ctl<UpDown>(*w, "updPrsNumber"), true); }},
        {"other tab", [&] { ClickTab(1); }},
        {"new schedule", [&] { Trigger(Ctl<QAction>(*w, "actSdlAllNew")); }},
        {"insert row",
         [&] {
             ClickCell(grid(), 1, 7);
             Trigger(Ctl<QAction>(*w, "actSdlListInsRow"));
         }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        ui->messages.clear();
        // A Save As target is offered; the check after the loop shows it was never written.
        ui->fileNames = {root->file("other.tmv")};
        c.run();
        EXPECT_EQ(ShownTexts(), QStringList{named});
        EXPECT_EQ(grid()->Cell(1, 3), QStringLiteral("7"));
        EXPECT_EQ(grid()->Cell(1, 5), QStringLiteral("99999999999"));
        // Each refusal moves the cursor to the named cell while the grid size, counts, tabs and
        // modified flag stay as before.
        EXPECT_EQ(QPoint(grid()->Col(), grid()->Row()), QPoint(1, 5)) << "the cursor is on the cell";
        EXPECT_EQ(QSize(grid()->ColCount(), grid()->RowCount()), QSize(5, 11));
        EXPECT_EQ(Ctl<CountEdit>(*w, "edtTrlNumber")->text(), QStringLiteral("10"));
        EXPECT_EQ(Ctl<CountEdit>(*w, "edtPrsNumber")->text(), QStringLiteral("1"));
        EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Position(), 1);
        EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->count(), 2);
        EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 0);
        EXPECT_TRUE(w->IsModified());
    }
    // Trial index 2 is row 3, where 7 was typed; the file still holds 1, so nothing was written.
    EXPECT_EQ(saved(2).repeatCount, 1) << "the file keeps what was saved before";
    EXPECT_FALSE(QFileInfo::exists(root->file("other.tmv")));
    EXPECT_EQ(w->Project().GetFileName(), path);

    // With the cell mended, Save writes both row 3 and row 5.
    TypeCell(1, 5, QStringLiteral("2"));
    ASSERT_EQ(grid()->Cell(1, 5), QStringLiteral("2"));
    ui->messages.clear();
    Trigger(Ctl<QAction>(*w, "actFileSavePrj"));
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_EQ(ShownTexts(), QStringList());
    EXPECT_EQ(saved(2).repeatCount, 7);
    EXPECT_EQ(saved(4).repeatCount, 2);
}

TEST_F(ScheduleEditingTest, AProjectBuiltThroughTheControlsIsSavedAndOpenedAgain) {
    NewProject(0);
    TestDir wavs;
    // The output device is taken to support 44100 Hz with 2 channels for the stimulus copy.
    w->outputDevice().AssumeFormats({{44100, 2}});
    const QString wav = wavs.file("tone.wav");
    ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(1, 44100, 16), PatternBytes(800)));
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(wav)});
        StringGrid* list = Ctl<StringGrid>(*w, "asgdStimulus");
        list->scrollTo(list->model()->index(3, 1));
        const QPoint at = list->visualRect(list->model()->index(3, 1)).center();
        // A drag-enter precedes the drop, each sent straight to the stimulus list's viewport at
        // row 3.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &drop);
    }
    // The file copy goes on while the event loop runs, so the test waits until Copying reports
    // done.
    ASSERT_TRUE(PumpUntil([this] { return !w->Stimuli().Copying(); }));
    ASSERT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(1, 3), QStringLiteral("tone.wav"));
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 3);
    QTest::keyClicks(nullptr, QStringLiteral("loud"));
    PressEnter(QApplication::focusWidget());
    // Four stimuli, three buttons, two presentations and three trials give the grid's layout for
    // the typing below.
    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("4"));
    TypeCount(Ctl<CountEdit>(*w, "edtTrnBtnNum"), QStringLiteral("3"));
    TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("2"));
    TypeCount(Ctl<CountEdit>(*w, "edtTrlNumber"), QStringLiteral("3"));
    TypeCell(1, 1, QStringLiteral("i"));
    TypeCell(2, 1, QStringLiteral("p"));
    // Stimulus 3 dropped into presentation 1 of trial 1.
    EXPECT_TRUE(DropNumber(3, 3, 1));
    TypeCell(4, 1, QStringLiteral("2.5"));
    TypeCell(6, 2, QStringLiteral("0.25"));
    TypeCell(7, 3, QStringLiteral("2"));
    Trigger(Ctl<QAction>(*w, "actSdlCopyNew"));
    // Row 2 of the copied schedule gets repeat 6, different from its source.
    TypeCell(1, 2, QStringLiteral("6"));
    w->Project().GetGeneral()->title = QStringLiteral("study");

    const QString path = root->file("built.tmv");
    ui->fileNames = {path};
    Ctl<QAction>(*w, "actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(w->IsModified());

    // A separate project reads the file, so the checks test what was saved.
    CProject reopened;
    reopened.SetFileName(path);
    ASSERT_TRUE(reopened.Open());
    ASSERT_EQ(reopened.GetStimuli()->GetCount(), 4);
    // Stimulus row 3 is index 2 and keeps the original path and the typed comment.
    EXPECT_EQ((*reopened.GetStimuli())[2].orgFileName, wav);
    EXPECT_EQ((*reopened.GetStimuli())[2].comment, QStringLiteral("loud"));
    ASSERT_EQ(reopened.GetScheduleCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(reopened.GetSchedule(i)->name, w->Project().GetSchedule(i)->name);
        EXPECT_EQ(reopened.GetSchedule(i)->trials, w->Project().GetSchedule(i)->trials) << "schedule " << i;
    }
    const CTrial& first = reopened.GetSchedule(0)->trials[0];
    // Infinity is stored as a repeat of -1 and Pause as a start wait of -1.0.
    EXPECT_EQ(first.repeatCount, -1);
    EXPECT_EQ(first.startWait, -1.0);
    // The unfilled second presentation is stored as -1.
    EXPECT_EQ(first.stimuli, (std::vector<int>{3, -1}));
    EXPECT_EQ(first.intervals.at(0), 2.5);
    EXPECT_EQ(reopened.GetSchedule(0)->trials[1].responseWait, 0.25);
    EXPECT_EQ(reopened.GetSchedule(0)->trials[2].correctAnswer, 2);
    EXPECT_EQ(reopened.GetSchedule(1)->trials[1].repeatCount, 6);
    EXPECT_EQ(reopened.GetSchedule(1)->name, QStringLiteral("Schedule1 (L2)"));
    EXPECT_EQ(reopened.GetExperimentParameter()->GetTraining()->buttonLabels.size(), 3u);

    // Opened in the window, the grid shows the stored texts.
    ui->fileNames = {path};
    Ctl<QAction>(*w, "actFileOpenPrj")->trigger();
    ASSERT_EQ(w->Project().GetFileName(), path);
    QStringList row;
    for (int c = 1; c <= 7; ++c)
        row << grid()->Cell(c, 1);
    // Reopened, the grid shows Infinity and Pause again rather than -1.
    EXPECT_EQ(row, (QStringList{"Infinity", "Pause", "3", "2.5", "", "1.0", "-1"}));
    EXPECT_EQ(grid()->Cell(6, 2), QStringLiteral("0.25")) << "shown as stored";
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(2, 3), QStringLiteral("loud"));
    EXPECT_EQ(Tabs(), (QStringList{"Schedule1", "Schedule1 (L2)"}));
}

// A project stored without a schedule (the library may hold such) opens with one to edit,
// and what is typed into it is saved.
TEST_F(ScheduleEditingTest, AProjectStoredWithoutAScheduleKeepsTheEditsMadeToIt) {
    NewProject(0);
    w->Project().GetGeneral()->title = QStringLiteral("study");
    const QString path = root->file("noschedule.tmv");
    ui->fileNames = {path};
    Ctl<QAction>(*w, "actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    {
        TestDir unpacked;
        const QString folder = unpacked.file("x");
        CTmvFile tmv;
        tmv.SetExtensions({QStringLiteral("INI"), QStringLiteral("WAV"), QStringLiteral("TXT")});
        ASSERT_TRUE(tmv.Unpack(path, folder));
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/SCH0000.INI")));
        // The repacked archive lacks SCH0000.INI, so the project has no schedule on disk.
        ASSERT_TRUE(tmv.Pack(folder, path, false));
    }
    ui->fileNames = {path};
    Ctl<QAction>(*w, "actFileOpenPrj")->trigger();
    ASSERT_EQ(w->Project().GetFileName(), path);
    // Opening supplies one schedule tab to edit.
    EXPECT_EQ(Tabs(), QStringList{QStringLiteral("Schedule1")});
    ASSERT_EQ(w->Project().GetScheduleCount(), 1);
    TypeCount(Ctl<CountEdit>(*w, "edtTrlNumber"), QStringLiteral("3"));
    TypeCell(2, 1, QStringLiteral("2"));
    Trigger(Ctl<QAction>(*w, "actFileSavePrj"));
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_FALSE(w->IsModified()) << ShownTexts().join(QLatin1Char('|')).toStdString();

    CProject reopened;
    reopened.SetFileName(path);
    ASSERT_TRUE(reopened.Open());
    // Only one schedule can exist, so a zero here means the edits shown as saved were lost.
    ASSERT_EQ(reopened.GetScheduleCount(), 1) << "the edits shown saved were not";
    EXPECT_EQ(reopened.GetSchedule(0)->GetTrialCount(), 3);
    // Start column "2" of trial 1 is stored as 2.0.
    EXPECT_EQ(reopened.GetSchedule(0)->trials.at(0).startWait, 2.0);
}
