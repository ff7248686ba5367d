// The parameter panel driven as a user does: captions typed into its grids, counts moved by
// their arrows, options clicked, the project saved and opened again; projects whose
// stored lists do not fit the editors; and the questionnaire page's commands.
#include "EditorFixture.h"
#include "FindControl.h"
#include "PopupMenu.h"
#include "SaveProject.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Points p at path and reads it back through the model's own Open, apart from the window. It
// yields p on success and nullptr on failure, so callers can stop with ASSERT_NE before reading a
// project that never loaded.
CProject* OpenStored(CProject& p, const QString& path) {
    p.SetFileName(path);
    return p.Open() ? &p : nullptr;
}

} // namespace

// The helpers drive the main window w only through its controls and commands. Dialog results and
// answers to questions are queued in ui beforehand, so that each command finds its file name or
// reply waiting.
class ParameterPanelEditingTest : public EditorTest {
protected:
    // Clicks the centre of the page's tab, as a user would, instead of setting the current widget
    // directly. Any focus or activation handling tied to the click therefore runs, and the
    // assertion proves the click reached the page.
    void ShowPage(QWidget* page) {
        QTabBar* bar = Ctl<QTabWidget>(*w, "pgeParameter")->tabBar();
        const int index = Ctl<QTabWidget>(*w, "pgeParameter")->indexOf(page);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(Ctl<QTabWidget>(*w, "pgeParameter")->currentWidget(), page);
    }

    // Clicks the cell and types text (the first key opens the editor), then Enter.
    static void TypeCell(StringGrid* grid, int col, int row, const QString& text) {
        // The grid must own the focus after the click, or the keys sent to the focus widget would
        // land elsewhere.
        ClickCell(grid, col, row);
        ASSERT_EQ(QApplication::focusWidget(), grid);
        QTest::keyClicks(nullptr, text);
        // Once the first key has opened an editor, the focus has left the grid, so a grid that
        // still has it means nothing was typed into a cell.
        ASSERT_NE(QApplication::focusWidget(), grid) << "typing opened no editor";
        // Enter goes to the open editor, which commits the typed text into the cell.
        PressEnter(QApplication::focusWidget());
    }

    // The save dialog will return path.
    void SaveAs(const QString& path) {
        ui->fileNames = {path};
        // A file already there brings up the replace question first, so Yes is queued for it.
        // Without that answer the save would stop at the question.
        if (QFileInfo::exists(path))
            ui->answers = {UiServices::Answer::Yes}; // replace it

        // The two assertions that follow check that the save ran to its end and cleared the
        // modified mark.
        Trigger(Ctl<QAction>(*w, "actFileSaveAsPrj"));
        ASSERT_TRUE(SaveEnded(*w));
        ASSERT_FALSE(w->IsModified());
    }

    // The window's file name equal to path is the sign that the open went through rather than
    // being cancelled.
    void Open(const QString& path) {
        ui->fileNames = {path};
        Trigger(Ctl<QAction>(*w, "actFileOpenPrj"));
        ASSERT_EQ(w->Project().GetFileName(), path);
    }

    // A project file written by the model itself, changed by edit first.
    QString WriteProject(int method, const std::function<void(CProject&)>& edit) {
        // The name carries only the method, so a second call for the same method overwrites the
        // earlier file. Each test opens its file right after writing it.
        const QString path = root->file(QStringLiteral("stored%1.tmv").arg(method));
        CProject p;
        EXPECT_TRUE(p.New());
        p.SetMethod(method);
        p.GetGeneral()->title = QStringLiteral("Stored");
        EXPECT_TRUE(p.SetStimulusCount(2));
        CSchedule* s = p.AddSchedule(nullptr);
        s->name = QStringLiteral("Main");
        s->SetTrialCount(2);
        // Method 2's schedule gets two stimuli and every other method gets one.
        s->SetStimulusCount(method == 2 ? 2 : 1);
        // edit runs after all the defaults above, so it can replace any of them before the file is
        // written.
        edit(p);
        p.SetFileName(path);
        EXPECT_TRUE(p.Save());
        return path;
    }

    // Starts at the first row below the fixed header rows, so only data rows are returned. A grid
    // of RowCount 4 with one fixed row gives three cells.
    static QStringList Column(const StringGrid* grid, int col) {
        QStringList cells;
        for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
            cells << grid->Cell(col, row);
        return cells;
    }
};

TEST_F(ParameterPanelEditingTest, TrainingEditsReachTheSavedProjectAndComeBackOnOpen) {
    NewProject(0);
    ShowPage(Ctl<QWidget>(*w, "shtPrmExplain"));
    // Return between the two typed lines is what makes them two stored lines, "Listen." and
    // "Answer.". They are read back joined by a newline further down.
    Ctl<QPlainTextEdit>(*w, "memExplain")->setFocus();
    QTest::keyClicks(Ctl<QPlainTextEdit>(*w, "memExplain"), QStringLiteral("Listen."));
    QTest::keyClick(Ctl<QPlainTextEdit>(*w, "memExplain"), Qt::Key_Return);
    QTest::keyClicks(Ctl<QPlainTextEdit>(*w, "memExplain"), QStringLiteral("Answer."));

    // The focus is put on the schedule grid outside the panel first, so the check after ShowPage
    // shows that choosing a page moves the focus into the panel.
    Ctl<StringGrid>(*w, "asgdSchedule")->setFocus();
    ShowPage(Ctl<QWidget>(*w, "shtPrmButton"));
    EXPECT_TRUE(Ctl<QFrame>(*w, "pnlParameter")->isAncestorOf(QApplication::focusWidget()))
        << "a page chosen: the panel is active";
    // One click up shows 3, so the new training project starts from 2 buttons. Four rows are one
    // header row plus three caption rows.
    ClickArrow(Ctl<UpDown>(*w, "updTrnBtnNum"), true);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtTrnBtnNum")->text(), QStringLiteral("3"));
    ASSERT_EQ(Ctl<StringGrid>(*w, "asgdTrnBtn")->RowCount(), 4);
    // Rows 1 to 3 are the three data rows; column 1 holds the captions.
    TypeCell(Ctl<StringGrid>(*w, "asgdTrnBtn"), 1, 1, QStringLiteral("low"));
    TypeCell(Ctl<StringGrid>(*w, "asgdTrnBtn"), 1, 2, QStringLiteral("mid"));
    TypeCell(Ctl<StringGrid>(*w, "asgdTrnBtn"), 1, 3, QStringLiteral("high"));
    EXPECT_EQ(Column(Ctl<StringGrid>(*w, "asgdTrnBtn"), 1), (QStringList{"low", "mid", "high"}));

    ShowPage(Ctl<QWidget>(*w, "shtPrmOption"));
    QTest::mouseClick(Ctl<QRadioButton>(*w, "rdbJudgeOFF"), Qt::LeftButton);
    QTest::mouseClick(Ctl<QRadioButton>(*w, "rdbYellowON"), Qt::LeftButton);
    QTest::mouseClick(Ctl<QRadioButton>(*w, "rdbPlayOFF"), Qt::LeftButton);
    EXPECT_TRUE(w->IsModified());

    const QString path = root->file(QStringLiteral("training.tmv"));
    // The saved file is read by a separate CProject, so the expectations test what reached the
    // disk, not what the window still holds.
    SaveAs(path);
    CProject stored;
    ASSERT_NE(OpenStored(stored, path), nullptr);
    const CExpTraining* training = stored.GetExperimentParameter()->GetTraining();
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(training->buttonLabels, (std::vector<QString>{"low", "mid", "high"}));
    EXPECT_FALSE(training->judge);
    EXPECT_TRUE(training->yellow);
    EXPECT_FALSE(training->play);
    EXPECT_EQ(stored.GetInstruction()->lines, (QStringList{"Listen.", "Answer."}));

    // Another project in between, then the saved one opened again.
    NewProject(3);
    // A new project empties the instruction box. The text seen after Open can then only have come
    // from the file.
    EXPECT_EQ(Ctl<QPlainTextEdit>(*w, "memExplain")->toPlainText(), QString());
    Open(path);
    EXPECT_EQ(Ctl<QPlainTextEdit>(*w, "memExplain")->toPlainText(), QStringLiteral("Listen.\nAnswer."));
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtTrnBtnNum")->text(), QStringLiteral("3"));
    EXPECT_EQ(Column(Ctl<StringGrid>(*w, "asgdTrnBtn"), 1), (QStringList{"low", "mid", "high"}));
    // Column 0 holds the row numbers, and the grid builds them again on opening.
    EXPECT_EQ(Column(Ctl<StringGrid>(*w, "asgdTrnBtn"), 0), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(Ctl<QRadioButton>(*w, "rdbJudgeOFF")->isChecked());
    EXPECT_TRUE(Ctl<QRadioButton>(*w, "rdbYellowON")->isChecked());
    EXPECT_TRUE(Ctl<QRadioButton>(*w, "rdbPlayOFF")->isChecked());
    // Opening leaves the project unmodified, and three captions sit inside the editors' range, so
    // no warning is recorded.
    EXPECT_FALSE(w->IsModified());
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(ParameterPanelEditingTest, EveryOtherMethodsGridIsTypedIntoAndSaved) {
    struct Case {
        int method;
        StringGrid* grid;
        UpDown* count; // clicked down once, when there is one
        std::vector<std::tuple<int, int, QString>> typed;
        std::function<void(CExperimentParameter&)> check;
    };
    // The controls are looked up once, before any project is made, so the same widgets serve every
    // case. Each case's NewProject refills them.
    const Case cases[] = {
        {1,
         Ctl<StringGrid>(*w, "asgdSdmExpress"),
         Ctl<UpDown>(*w, "updSdmExpressNum"),
         {{1, 1, "dark"}, {2, 1, "bright"}, {2, 4, "hard"}},
         [](CExperimentParameter& p) {
             // Grid row r holds scale r-1, with its first word in column 1 and its second in
             // column 2. Typing into row 4 alone therefore gives four scales, and rows 2 and 3,
             // left untouched, become empty pairs.
             EXPECT_EQ(p.GetSD()->scales, (std::vector<CSDScale>{{"dark", "bright"}, {}, {}, {"", "hard"}}));
             // One click down gives 5 steps, so a new method 1 project starts at 6.
             EXPECT_EQ(p.GetSD()->divisions, 5);
         }},
        {2,
         Ctl<StringGrid>(*w, "asgdParBtn"),
         nullptr,
         {{0, 1, "first"}, {1, 1, "second"}},
         [](CExperimentParameter& p) {
             // The pair grid has no count editor and keeps its captions in columns 0 and 1 of its
             // single row.
             EXPECT_EQ(p.GetPair()->buttonLabels, (std::vector<QString>{"first", "second"}));
         }},
        {3,
         Ctl<StringGrid>(*w, "asgdCatCategory"),
         Ctl<UpDown>(*w, "updCatCategoryNum"),
         {{1, 1, "no"}, {1, 2, "yes"}},
         [](CExperimentParameter& p) {
             // A new category project shows three category rows. One click down leaves two, so
             // exactly the two typed labels are saved.
             EXPECT_EQ(p.GetCategory()->buttonLabels, (std::vector<QString>{"no", "yes"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Each case starts a fresh project of its method, so an earlier case's cells and counts do
        // not carry over.
        NewProject(c.method);
        ShowPage(Ctl<QWidget>(*w, "shtPrmButton"));
        if (c.count)
            ClickArrow(c.count, false);
        for (const auto& [col, row, text] : c.typed)
            TypeCell(c.grid, col, row, text);
        const QString path = root->file(QStringLiteral("method%1.tmv").arg(c.method));
        SaveAs(path);
        CProject stored;
        ASSERT_NE(OpenStored(stored, path), nullptr);
        c.check(*stored.GetExperimentParameter());
    }
}

TEST_F(ParameterPanelEditingTest, AnEditHoldsTheCountsOffAndEnterAloneOpensNothing) {
    NewProject(0);
    ShowPage(Ctl<QWidget>(*w, "shtPrmButton"));
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdTrnBtn");
    // Selecting the cell comes before the save, so the modified mark checked later comes only from
    // the edit.
    ClickCell(grid, 1, 1);
    SaveProjectAs(*w, *ui, root->file("saved.tmv"));
    // Enter on the grid itself, with no editor open, must leave the focus on the grid.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "Enter opens no editor";
    EXPECT_FALSE(grid->IsEditorOpen());

    // A letter key opens the editor and becomes its first character, lowercase "y" because no
    // Shift is held.
    QTest::keyClick(grid, Qt::Key_Y);
    ASSERT_TRUE(grid->IsEditorOpen());
    // While a cell editor is open, the count controls are disabled, including the category count
    // that sits on another method's controls. A count cannot resize the grid under an open edit.
    for (QWidget* control : {static_cast<QWidget*>(Ctl<UpDown>(*w, "updTrnBtnNum")),
                             static_cast<QWidget*>(Ctl<CountEdit>(*w, "edtTrnBtnNum")),
                             static_cast<QWidget*>(Ctl<UpDown>(*w, "updCatCategoryNum"))})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // Committing with Enter closes the editor and enables the training count controls again.
    PressEnter(QApplication::focusWidget());
    EXPECT_FALSE(grid->IsEditorOpen());
    EXPECT_EQ(grid->Cell(1, 1), QStringLiteral("y"));
    EXPECT_TRUE(w->IsModified());
    EXPECT_TRUE(Ctl<UpDown>(*w, "updTrnBtnNum")->isEnabled());
    EXPECT_TRUE(Ctl<CountEdit>(*w, "edtTrnBtnNum")->isEnabled());

    // A double click edits too; the arrows only move.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_FALSE(grid->IsEditorOpen());
    EXPECT_EQ(grid->Row(), 2);
    // The model index takes row first and column second, the reverse of Cell(col, row). Both name
    // row 2, column 1.
    const QModelIndex cell = grid->model()->index(2, 1);
    // A double click is a click followed by the double-click event.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    ASSERT_TRUE(grid->IsEditorOpen());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("no"));
    PressEnter(QApplication::focusWidget());
    EXPECT_EQ(grid->Cell(1, 2), QStringLiteral("no"));
}

TEST_F(ParameterPanelEditingTest, StoredCountsOutsideTheEditorsAreClampedAndLossIsSaid) {
    struct Case {
        const char* what;
        int method;
        std::function<void(CExperimentParameter&)> store;
        StringGrid* grid;
        int rows; // data rows shown
        QString warning;
        std::function<void(CExperimentParameter&)> check; // after a save
    };
    // Twelve captions, c1 to c12, two more than the training editor's maximum of ten.
    std::vector<QString> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back(QStringLiteral("c%1").arg(i));
    const Case cases[] = {
        {"twelve training captions", 0,
         [&](CExperimentParameter& p) { p.GetTraining()->buttonLabels = twelve; },
         Ctl<StringGrid>(*w, "asgdTrnBtn"), 10,
         "No. of buttons: the project holds 12 entries, at most 10 can be edited. The entries after the "
         "first 10 are not kept when the project is saved.",
         [&](CExperimentParameter& p) {
             // Only the first ten captions survive the save, as the warning says.
             EXPECT_EQ(p.GetTraining()->buttonLabels,
                       std::vector<QString>(twelve.begin(), twelve.begin() + 10));
         }},
        // Empty entries that fill a short list up to the minimum are saved: said likewise.
        {"one category", 3, [](CExperimentParameter& p) { p.GetCategory()->buttonLabels = {"only"}; },
         Ctl<StringGrid>(*w, "asgdCatCategory"), 2,
         "No. of categories: the project holds 1, outside the range 2 to 10; 2 is used instead.",
         [](CExperimentParameter& p) {
             EXPECT_EQ(p.GetCategory()->buttonLabels, (std::vector<QString>{"only", ""}));
         }},
        // A project that sets none gets the empty minimum as a new project does.
        {"no categories", 3, [](CExperimentParameter& p) { p.GetCategory()->buttonLabels.clear(); },
         Ctl<StringGrid>(*w, "asgdCatCategory"), 2, QString(),
         [](CExperimentParameter& p) {
             EXPECT_EQ(p.GetCategory()->buttonLabels, (std::vector<QString>{"", ""}));
         }},
        {"one training caption", 0, [](CExperimentParameter& p) { p.GetTraining()->buttonLabels = {"one"}; },
         Ctl<StringGrid>(*w, "asgdTrnBtn"), 1, QString(),
         [](CExperimentParameter& p) {
             // One caption is already inside the training range, so it is shown in one row and
             // saved unchanged, with no warning.
             EXPECT_EQ(p.GetTraining()->buttonLabels, (std::vector<QString>{"one"}));
         }},
        {"no training captions", 0, [](CExperimentParameter& p) { p.GetTraining()->buttonLabels.clear(); },
         Ctl<StringGrid>(*w, "asgdTrnBtn"), 1, QString(),
         [](CExperimentParameter& p) {
             // One empty caption is stored as no caption at all.
             EXPECT_TRUE(p.GetTraining()->buttonLabels.empty());
         }},
        {"fifteen scale steps", 1,
         [](CExperimentParameter& p) {
             // With 15 steps and one scale, the steps are clamped to 13. The scale grid shows one
             // row, one per stored scale.
             p.GetSD()->divisions = 15;
             p.GetSD()->scales = {{"a", "b"}};
         },
         Ctl<StringGrid>(*w, "asgdSdmExpress"), 1,
         "No. of steps: the project holds 15, outside the range 3 to 13; 13 is used instead.",
         [](CExperimentParameter& p) {
             EXPECT_EQ(p.GetSD()->divisions, 13);
             EXPECT_EQ(p.GetSD()->scales, (std::vector<CSDScale>{{"a", "b"}}));
         }},
        {"one pair caption", 2, [](CExperimentParameter& p) { p.GetPair()->buttonLabels = {"left"}; },
         Ctl<StringGrid>(*w, "asgdParBtn"), 1, QString(),
         [](CExperimentParameter& p) {
             // The pair grid always takes two captions. One stored caption is filled up with an
             // empty one silently, and the save writes both.
             EXPECT_EQ(p.GetPair()->buttonLabels, (std::vector<QString>{"left", ""}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A project of the same kind first, with other captions in the grids.
        NewProject(c.method);
        // Every data cell of the grid is filled with "old" from row 1, below the header. A later
        // check then shows the opened project replaced or cleared each of them.
        for (int row = 1; row < c.grid->RowCount(); ++row)
            for (int col = c.grid->FixedCols(); col < c.grid->ColCount(); ++col)
                c.grid->SetCell(col, row, QStringLiteral("old"));
        // The element's distance from the start of cases is its index, 0 to 6, which gives every
        // case its own file. The save also leaves the project unmodified before the Open.
        SaveProjectAs(*w, *ui, root->file(QStringLiteral("old%1.tmv").arg(&c - cases)));
        // The file is written by the model with this case's lists, bypassing the editors, so it
        // can hold counts the panel would never produce.
        const QString path =
            WriteProject(c.method, [&](CProject& p) { c.store(*p.GetExperimentParameter()); });
        Open(path);
        EXPECT_EQ(ShownTexts(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        // The data rows below the fixed rows must equal the case's count exactly. For twelve
        // captions that is 10, not 12.
        EXPECT_EQ(c.grid->RowCount(), c.grid->FixedRows() + c.rows) << "the grid holds exactly the count";
        for (int row = c.grid->FixedRows(); row < c.grid->RowCount(); ++row)
            for (int col = c.grid->FixedCols(); col < c.grid->ColCount(); ++col)
                EXPECT_NE(c.grid->Cell(col, row), QStringLiteral("old")) << col << "," << row;
        // Saving through the window writes only what the clamped editors hold. The model then
        // reads that file back for check.
        const QString saved = root->file(QStringLiteral("saved%1.tmv").arg(&c - cases));
        SaveAs(saved);
        CProject stored;
        ASSERT_NE(OpenStored(stored, saved), nullptr);
        c.check(*stored.GetExperimentParameter());
        // The recorded messages are cleared, so the next case's comparison sees only its own
        // warning.
        ui->messages.clear();
    }
}

TEST_F(ParameterPanelEditingTest, TheLossWarningSpeaksJapanese) {
    // Eleven categories are one past the editor's limit of ten, which brings up the loss warning.
    const QString path = WriteProject(3, [](CProject& p) {
        p.GetExperimentParameter()->GetCategory()->buttonLabels =
            std::vector<QString>(11, QStringLiteral("x"));
    });
    NewProject(3);
    // The language is switched after the new project and before the Open, so the warning raised
    // while opening comes in Japanese.
    Find<QAction>("mnuViewLanguageJapanese")->trigger();
    Open(path);
    EXPECT_EQ(ShownTexts(),
              QStringList{QStringLiteral(
                  "カテゴリ数：プロジェクトには11個の項目がありますが、編集できるのは10個までです。"
                  "10個目より後の項目はプロジェクトの保存時に失われます。")});
    // The count editor shows the clamped 10, not the 11 stored.
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtCatCategoryNum")->text(), QStringLiteral("10"));
}

TEST_F(ParameterPanelEditingTest, QuestionnaireRowsAreInsertedAndDeletedOnTheProject) {
    const QString path = WriteProject(0, [](CProject& p) {
        CQuestionnaire* q = p.GetQuestionnaire();
        q->SetTermCount(2);
        q->GetTerm(0)->itemName = QStringLiteral("age");
        // One item of number type and one of selection type with two choices. Both kinds appear in
        // the grid's type and choices columns.
        q->GetTerm(0)->kind = QuestionnaireTermNumber;
        q->GetTerm(1)->itemName = QStringLiteral("hand");
        q->GetTerm(1)->kind = QuestionnaireTermSelection;
        q->GetTerm(1)->choices = {QStringLiteral("left"), QStringLiteral("right")};
    });
    NewProject(0);
    Open(path);
    EXPECT_TRUE(Ctl<QAction>(*w, "actExecQst")->isEnabled()) << "a questionnaire with items can be run";
    // The insert command waits for the questionnaire grid to take the focus. Only opening the
    // project leaves it disabled.
    EXPECT_FALSE(Ctl<QAction>(*w, "actQstInsRow")->isEnabled()) << "only while its grid has the focus";

    // The page is never offered; shown here to reach its grid.
    Ctl<QTabWidget>(*w, "pgeParameter")
        ->setTabVisible(Ctl<QTabWidget>(*w, "pgeParameter")->indexOf(Ctl<QWidget>(*w, "shtPrmQuestion")),
                        true);
    ShowPage(Ctl<QWidget>(*w, "shtPrmQuestion"));
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdQuestion");
    EXPECT_EQ(Column(grid, 1), (QStringList{"age", "hand"}));
    EXPECT_EQ(Column(grid, 3), (QStringList{"Number type", "Selection type"}));
    // Column 4 shows the number of choices, "2" for the selection item and empty for the number
    // item.
    EXPECT_EQ(Column(grid, 4), (QStringList{"", "2"}));

    // Row 2 is the "hand" item. The save that follows clears the modified mark, so the check after
    // the insert sees the insert's own change.
    ClickCell(grid, 1, 2);
    SaveProjectAs(*w, *ui, root->file("saved.tmv"));
    OpenAndClosePopup(Ctl<QMenu>(*w, "popQstMenu"));
    EXPECT_EQ(Find<QAction>("popQstInsRow")->text(), QStringLiteral("&Insert Row"));
    EXPECT_TRUE(Find<QAction>("popQstInsRow")->isEnabled()) << "the popup offers it";
    EXPECT_EQ(Find<QAction>("popQstDelRow")->text(), QStringLiteral("&Delete Row"));
    // The insert puts a new empty item, of text type, before the selected row. "hand" moves from
    // index 1 to index 2.
    Trigger(Ctl<QAction>(*w, "actQstInsRow"));
    const CQuestionnaire* q = w->Project().GetQuestionnaire();
    ASSERT_EQ(q->GetTermCount(), 3);
    EXPECT_EQ(q->GetTerm(1)->itemName, QString());
    EXPECT_EQ(q->GetTerm(1)->kind, QuestionnaireTermText);
    EXPECT_EQ(q->GetTerm(2)->itemName, QStringLiteral("hand"));
    EXPECT_EQ(Column(grid, 1), (QStringList{"age", "", "hand"}));
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtQstNum")->text(), QStringLiteral("3")) << "the count follows the items";
    EXPECT_TRUE(w->IsModified());

    // Row 1 is "age". After the first delete, the empty inserted item moves into row 1 and is
    // removed by the second, which leaves "hand".
    ClickCell(grid, 1, 1);
    Trigger(Ctl<QAction>(*w, "actQstDelRow"));
    Trigger(Ctl<QAction>(*w, "actQstDelRow"));
    ASSERT_EQ(q->GetTermCount(), 1);
    EXPECT_EQ(q->GetTerm(0)->itemName, QStringLiteral("hand"));
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtQstNum")->text(), QStringLiteral("1"));
    // Deleting the last item leaves two grid rows, a header and one row of no height, which keeps
    // the grid's shape with no items.
    Trigger(Ctl<QAction>(*w, "actQstDelRow"));
    EXPECT_EQ(q->GetTermCount(), 0);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtQstNum")->text(), QStringLiteral("0"));
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->rowHeight(1), 0) << "no item: one invisible row";
    EXPECT_FALSE(Ctl<QAction>(*w, "actQstInsRow")->isEnabled()) << "an empty questionnaire takes no insert";
    EXPECT_FALSE(Ctl<QAction>(*w, "actQstDelRow")->isEnabled());
    EXPECT_FALSE(Ctl<QAction>(*w, "actExecQst")->isEnabled());

    // The path still holds the file written at the start, so SaveAs answers its replace question.
    // The model then reads back zero items.
    SaveAs(path);
    CProject stored;
    ASSERT_NE(OpenStored(stored, path), nullptr);
    EXPECT_EQ(stored.GetQuestionnaire()->GetTermCount(), 0);
}
