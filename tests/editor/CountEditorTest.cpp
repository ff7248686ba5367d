// The count editors, driven through their edit boxes and arrows: limits per member,
// refusals with their messages, and the grids and project following every change.
#include "EditorFixture.h"
#include "FindControl.h"

#include "CardUnit.h"
#include "WavWriter.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTabBar>

class CountEditorTest : public EditorTest {};

// Each case types text over a count box and presses Enter; a refusal must show exactly its one
// message, leave the arrows where they were and restore the box's previous text.
TEST_F(CountEditorTest, TypedCountsOutsideTheRangeOrNotNumbersAreRefusedWithTheirMessage) {
    // Method 1 starts with 10 stimuli; the checks after the loop show that no refused entry
    // changed that.
    NewProject(1);
    // The field what only labels a failing case in the test output.
    struct Case {
        const char* what;
        CountEdit* edit;
        UpDown* upDown;
        QString typed;
        QString message;
    };
    // An empty box and an 11-digit number both get the not-a-number message rather than a range
    // message; limits differ per member: 1 to 200 stimuli, 3 to 13 scale steps, 1 to 99 word
    // pairs.
    const Case cases[] = {
        {"stimuli 0", Ctl<CountEdit>(*w, "edtStmNumber"), Ctl<UpDown>(*w, "updStmNumber"), "0",
         "Please input the value from 1 to 200."},
        {"stimuli 201", Ctl<CountEdit>(*w, "edtStmNumber"), Ctl<UpDown>(*w, "updStmNumber"), "201",
         "Please input the value from 1 to 200."},
        {"trials empty", Ctl<CountEdit>(*w, "edtTrlNumber"), Ctl<UpDown>(*w, "updTrlNumber"), "",
         "Please input numerical value."},
        {"overflow", Ctl<CountEdit>(*w, "edtTrlNumber"), Ctl<UpDown>(*w, "updTrlNumber"), "99999999999",
         "Please input numerical value."},
        {"scale steps 2", Ctl<CountEdit>(*w, "edtSdmScale"), Ctl<UpDown>(*w, "updSdmScale"), "2",
         "Please input the value from 3 to 13."},
        {"word pairs 100", Ctl<CountEdit>(*w, "edtSdmExpressNum"), Ctl<UpDown>(*w, "updSdmExpressNum"), "100",
         "Please input the value from 1 to 99."},
    };
    for (const Case& c : cases) {
        // Cleared per case so that ShownTexts holds only this case's message.
        ui->messages.clear();
        const int before = c.upDown->Position();
        const QString shown = c.edit->text();
        // TypeCount selects the old text first; for the empty case it sends Backspace instead of
        // typing.
        TypeCount(c.edit, c.typed);
        EXPECT_EQ(ShownTexts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(c.upDown->Position(), before) << c.what;
        EXPECT_EQ(c.edit->text(), shown) << c.what << ": the typing is taken back";
    }
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 10);
    // The grid has one row more than the count, for its header row: 10 stimuli give 11 rows.
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->RowCount(), 11);

    // Only digits reach the box.
    Ctl<CountEdit>(*w, "edtStmNumber")->setFocus();
    Ctl<CountEdit>(*w, "edtStmNumber")->selectAll();
    // With "10" selected, the letters, the minus sign and the point are dropped; the first
    // accepted digit replaces the selection, leaving "12".
    QTest::keyClicks(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("a1-2.x"));
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtStmNumber")->text(), QStringLiteral("12"));
    // Backspace is still let through, so "12" becomes "1".
    QTest::keyClick(Ctl<CountEdit>(*w, "edtStmNumber"), Qt::Key_Backspace);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtStmNumber")->text(), QStringLiteral("1"));
}

// A count's box answers the standard edit keys itself, before the window's shortcuts of
// the same keys: Ctrl+A selects the box's text, not the stimulus list, so "Ctrl+A, 4"
// over 10 makes 4 stimuli. A paste is held to what typing lets in: digits.
TEST_F(CountEditorTest, EditKeysActOnTheBoxAndPastesTakeOnlyDigits) {
    NewProject(0);
    auto* edit = Ctl<CountEdit>(*w, "edtStmNumber");
    StringGrid* list = Ctl<StringGrid>(*w, "asgdStimulus");
    // Kept so that the Ctrl+A below can be shown not to have reached the list.
    const QRect listSelection = list->Selection();
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    // Focus arrives through the event loop, so the test waits for it before sending keys.
    ASSERT_TRUE(PumpUntil([&] { return edit->hasFocus(); }));
    ASSERT_EQ(edit->text(), QStringLiteral("10"));

    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("10"));
    EXPECT_EQ(list->Selection(), listSelection) << "the list's Select All did not run";
    // Ctrl+C copies the box's selection to the system clipboard, not the list's cells.
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("10"));
    // The 4 replaces the selected "10", and Return commits it to the project.
    QTest::keyClick(edit, Qt::Key_4);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 4);

    // Ctrl+A, Ctrl+V over "4".
    for (const char* refused : {"1.5", "-3", "7 ", "x"}) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(refused));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("4")) << "pasted " << refused;
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    // The box's own undo takes back the paste; "12" was never committed because no Return followed
    // it.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("4")) << "Ctrl+Z takes the paste back";
    // Refused pastes show no message, and the joined texts appear in the failure output.
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(" | ").toStdString();
}

TEST_F(CountEditorTest, RangeMessageInJapanese) {
    NewProject(2);
    // Switches the shared text table, so messages from here on come in Japanese.
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("0"));
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("1から200までの間で指定してください。")});
    ui->messages.clear();
    // Paired comparison keeps two presentations.
    TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("3"));
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("2から2までの間で指定してください。")});
    EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Position(), 2);
}

TEST_F(CountEditorTest, PairedComparisonAcceptsOnlyTwoPresentations) {
    NewProject(2);
    TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("3"));
    EXPECT_EQ(ShownTexts(), QStringList{"Please input the value from 2 to 2."});
    // The up arrow at the upper limit of 2 changes nothing.
    ClickArrow(Ctl<UpDown>(*w, "updPrsNumber"), true);
    EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Position(), 2) << "an arrow past the range does nothing";
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtPrsNumber")->text(), QStringLiteral("2"));
    // The schedule still holds two stimuli per trial.
    EXPECT_EQ(w->Project().GetSchedule(0)->GetStimulusCount(), 2);
}

TEST_F(CountEditorTest, ScaleStepsAreOdd) {
    NewProject(1);
    TypeCount(Ctl<CountEdit>(*w, "edtSdmScale"), QStringLiteral("9"));
    EXPECT_EQ(Ctl<UpDown>(*w, "updSdmScale")->Position(), 9);
    // An even step count is taken down to the odd one below: 6 becomes 5, shown both in the arrows
    // and in the box.
    TypeCount(Ctl<CountEdit>(*w, "edtSdmScale"), QStringLiteral("6"));
    EXPECT_EQ(Ctl<UpDown>(*w, "updSdmScale")->Position(), 5);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtSdmScale")->text(), QStringLiteral("5"));
    // 14 becomes 13 with no message (checked at the end), while 2 in the first test is refused.
    TypeCount(Ctl<CountEdit>(*w, "edtSdmScale"), QStringLiteral("14"));
    EXPECT_EQ(Ctl<UpDown>(*w, "updSdmScale")->Position(), 13);
    // The down arrow moves by two, keeping the count odd: 13 becomes 11.
    ClickArrow(Ctl<UpDown>(*w, "updSdmScale"), false);
    EXPECT_EQ(Ctl<UpDown>(*w, "updSdmScale")->Position(), 11);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtSdmScale")->text(), QStringLiteral("11"));
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(CountEditorTest, StimulusCountResizesListAndProjectAndDropsWavCopies) {
    NewProject(0);
    // A temporary folder for the source wav files.
    TestDir wavs;
    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("12"));
    ASSERT_EQ(w->Project().GetStimuli()->GetCount(), 12);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->RowCount(), 13);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(0, 12), QStringLiteral("Stimulus12"));
    QStringList copies;
    // Stimuli at indexes 9, 10 and 11 each get a wav; the paths collected are the copies in the
    // work folder, not the sources.
    for (int i : {9, 10, 11}) {
        const QString wav = wavs.file(QStringLiteral("s%1.wav").arg(i));
        // 100 bytes of pattern data as mono 16-bit PCM at 44100 Hz.
        ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(1, 44100, 16), PatternBytes(100)));
        copies << w->Project().GetWorkFolder() + w->Project().SetStimulusFile(i, wav, false);
    }
    // The card shows the last stimulus; the list shrinks under it.
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 12);
    EXPECT_EQ(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Shown().number, 12);
    // Going down to 10 keeps the copy for index 9 and deletes those for 10 and 11, so the index
    // counts from 0.
    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("10"));
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 10);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->RowCount(), 11);
    EXPECT_TRUE(QFileInfo::exists(copies[0]));
    EXPECT_FALSE(QFileInfo::exists(copies[1]));
    EXPECT_FALSE(QFileInfo::exists(copies[2]));
    EXPECT_EQ(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Shown().number, 10)
        << "the card is kept within the list";
    EXPECT_EQ(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Shown().count, 10);

    // The arrows do the same one step at a time.
    ClickArrow(Ctl<UpDown>(*w, "updStmNumber"), false);
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 9);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->RowCount(), 10);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtStmNumber")->text(), QStringLiteral("9"));
    EXPECT_EQ(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Shown().number, 9);
    EXPECT_TRUE(w->IsModified());
}

TEST_F(CountEditorTest, TrialAndPresentationCountsStoreTheGridFirstAndResizeTheSchedule) {
    NewProject(0);
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdSchedule");
    // Written straight into the grid, so the value exists only in the grid until something stores
    // it.
    grid->SetCell(1, 1, QStringLiteral("7")); // as left by a cell edit
    // The arrow click must store the grid into the schedule before resizing it, or trial 1's
    // repeat count of 7 would be lost.
    ClickArrow(Ctl<UpDown>(*w, "updTrlNumber"), true);
    CSchedule* schedule = w->Project().GetSchedule(0);
    ASSERT_EQ(schedule->GetTrialCount(), 11);
    EXPECT_EQ(schedule->trials[0].repeatCount, 7) << "the cell typed before the click survives";
    EXPECT_EQ(grid->RowCount(), 12);
    // A new row gets the next trial name, a repeat count of 1 and 1.0 in column 2.
    EXPECT_EQ(grid->Cell(0, 11), QStringLiteral("Trial11"));
    EXPECT_EQ(grid->Cell(1, 11), QStringLiteral("1"));
    EXPECT_EQ(grid->Cell(2, 11), QStringLiteral("1.0"));

    // Each presentation adds two columns: 2 presentations give 8 columns and 3 give 10, with the
    // third stimulus's ID header in column 7.
    TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("3"));
    EXPECT_EQ(schedule->GetStimulusCount(), 3);
    EXPECT_EQ(grid->ColCount(), 10);
    EXPECT_EQ(grid->Cell(7, 0), QStringLiteral("Stimulus3\r\n[ID]"));
    // The stored 7 survives the grid being rebuilt.
    EXPECT_EQ(grid->Cell(1, 1), QStringLiteral("7"));
    TypeCount(Ctl<CountEdit>(*w, "edtTrlNumber"), QStringLiteral("2"));
    EXPECT_EQ(schedule->GetTrialCount(), 2);
    EXPECT_EQ(grid->RowCount(), 3);
    // One down arrow click goes from 3 presentations back to 2 and removes two columns again.
    ClickArrow(Ctl<UpDown>(*w, "updPrsNumber"), false);
    EXPECT_EQ(schedule->GetStimulusCount(), 2);
    EXPECT_EQ(grid->ColCount(), 8);
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(CountEditorTest, ParameterCountsResizeOnlyTheirGrids) {
    NewProject(0);
    // A copy taken before any change, to compare against the project later.
    const auto labels = w->Project().GetExperimentParameter()->GetTraining()->buttonLabels;
    // From 3 buttons to 4 (header plus 3 rows before); the new row's label is "3".
    ClickArrow(Ctl<UpDown>(*w, "updTrnBtnNum"), true);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdTrnBtn")->RowCount(), 4);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdTrnBtn")->Cell(0, 3), QStringLiteral("3"));
    TypeCount(Ctl<CountEdit>(*w, "edtTrnBtnNum"), QStringLiteral("10"));
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdTrnBtn")->RowCount(), 11);
    // 11 is over the limit of 10 buttons, so it is refused with its message.
    TypeCount(Ctl<CountEdit>(*w, "edtTrnBtnNum"), QStringLiteral("11"));
    EXPECT_EQ(ShownTexts(), QStringList{"Please input the value from 1 to 10."});
    // Only the grid changes; the project's labels stay as they were.
    EXPECT_EQ(w->Project().GetExperimentParameter()->GetTraining()->buttonLabels, labels)
        << "the project takes the buttons when the panel is saved";

    // Method 3 has a category count and a category grid.
    NewProject(3);
    TypeCount(Ctl<CountEdit>(*w, "edtCatCategoryNum"), QStringLiteral("5"));
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdCatCategory")->RowCount(), 6);
    ClickArrow(Ctl<UpDown>(*w, "updCatCategoryNum"), false);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdCatCategory")->RowCount(), 5);
}
