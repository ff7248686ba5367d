// The parameter panel between the window and the project, and the rows of its grids.
#include "FindControl.h"
#include "MainWindowFixture.h"
#include "SaveProject.h"

#include "CountEditor.h"
#include "OptionIni.h"
#include "StringGrid.h"

#include <QAction>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// The helpers change counts only through their edit boxes, as a user would.
class ParameterPanelTest : public MainWindowTest {
protected:
    // Types a count into its edit box over the old one and presses Enter.
    void TypeCount(const char* edit, const QString& text) {
        auto* box = Ctl<CountEdit>(*w, edit);
        // Selecting everything first makes the typed text replace the old count instead of adding
        // to it. Return then commits it.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
};

TEST_F(ParameterPanelTest, TrainingButtonCountDecidesTheLabelsSaved) {
    NewProjectByMenu(0);
    // The two captions go straight into the cells, so only the count editor and SaveParameterPanel
    // take part in what is saved.
    Ctl<StringGrid>(*w, "asgdTrnBtn")->SetCell(1, 1, QStringLiteral("yes"));
    Ctl<StringGrid>(*w, "asgdTrnBtn")->SetCell(1, 2, QStringLiteral("no"));
    TypeCount("edtTrnBtnNum", QStringLiteral("4"));
    ASSERT_EQ(Ctl<StringGrid>(*w, "asgdTrnBtn")->RowCount(), 5);
    ASSERT_TRUE(w->Parameters().SaveParameterPanel());
    const CExpTraining* training = w->Project().GetExperimentParameter()->GetTraining();
    // The count of 4 decides the number of labels saved. Rows 3 and 4 were never filled, so they
    // are saved as empty strings.
    EXPECT_EQ(training->buttonLabels, (std::vector<QString>{"yes", "no", "", ""}));

    TypeCount("edtTrnBtnNum", QStringLiteral("1"));
    ASSERT_TRUE(w->Parameters().SaveParameterPanel());
    // Counting down to 1 and saving drops "no". The same training object is read again because
    // each save writes into it.
    EXPECT_EQ(training->buttonLabels, (std::vector<QString>{"yes"}));
    // 11 lies past the editor's maximum. The box falls back to the last valid count, 1, and the
    // arrow position stays there.
    TypeCount("edtTrnBtnNum", QStringLiteral("11"));
    EXPECT_EQ(Ctl<UpDown>(*w, "updTrnBtnNum")->Position(), 1) << "outside the editor's range";
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtTrnBtnNum")->text(), QStringLiteral("1"));
}

TEST_F(ParameterPanelTest, EveryMethodRoundTripsAndKeepsWhatThePanelDoesNotShow) {
    for (int method = 0; method <= 4; ++method) {
        NewProjectByMenu(method);
        // Saving first clears the modified mark, so the next check sees only what loading the
        // panel does.
        SaveProjectAs(*w, *ui, root->file(QStringLiteral("saved%1.tmv").arg(method)));
        CExperimentParameter* parameter = w->Project().GetExperimentParameter();
        parameter->GetParameters()->fontSize = 31;
        parameter->GetParameters()->play = false;
        w->Project().GetInstruction()->lines = {"Listen.", "", "Then answer."};
        if (auto* t = parameter->GetTraining()) {
            t->buttonLabels = {"A", "B", "C"};
            t->judge = false;
            t->correct = true;
            t->yellow = true;
            t->showAnswer = 2.5;
        }
        if (auto* sd = parameter->GetSD()) {
            sd->scales = {{"dark", "bright"}, {"soft", "hard"}};
            sd->divisions = 7;
        }
        if (auto* pair = parameter->GetPair())
            pair->buttonLabels = {"first", "second"};
        if (auto* category = parameter->GetCategory()) {
            category->buttonLabels = {"low", "mid", "high", "top"};
            category->horizontalButtons = false;
        }
        // This copy of every parameter, taken before the panel is filled, is what the round trip
        // must give back.
        const CExperimentParameter before = *parameter;

        ASSERT_TRUE(w->Parameters().LoadParameterPanel()) << method;
        EXPECT_TRUE(w->IsModified()) << method << ": filling the panel marks the project";
        EXPECT_EQ(Ctl<QPlainTextEdit>(*w, "memExplain")->toPlainText(),
                  QStringLiteral("Listen.\n\nThen answer."))
            << method;
        // After loading, the panel's own value is the one written back. Setting play in the
        // project here must be undone by the save, and the equality below proves it was.
        parameter->GetParameters()->play = true; // the panel, not the project, holds it now
        const bool modified = w->IsModified();
        ASSERT_TRUE(w->Parameters().SaveParameterPanel()) << method;
        EXPECT_EQ(w->IsModified(), modified) << method << ": saving into the project does not mark it";
        // All five methods, including those with no training, SD, pair or category block, must
        // come back equal to the copy. Settings such as fontSize, which the panel does not show,
        // are kept as well.
        EXPECT_TRUE(*parameter == before) << method;
        EXPECT_EQ(w->Project().GetInstruction()->lines, (QStringList{"Listen.", "", "Then answer."}))
            << method;
    }
}

TEST_F(ParameterPanelTest, PairedComparisonSavesExactlyTwoLabels) {
    NewProjectByMenu(2);
    // Three labels are stored, but the pair grid has two caption cells, in columns 0 and 1 of row
    // 1.
    w->Project().GetExperimentParameter()->GetPair()->buttonLabels = {"a", "b", "c"};
    Ctl<StringGrid>(*w, "asgdParBtn")->SetCell(0, 1, QStringLiteral("left"));
    Ctl<StringGrid>(*w, "asgdParBtn")->SetCell(1, 1, QStringLiteral("right"));
    ASSERT_TRUE(w->Parameters().SaveParameterPanel());
    EXPECT_EQ(w->Project().GetExperimentParameter()->GetPair()->buttonLabels,
              (std::vector<QString>{"left", "right"}));
}

TEST_F(ParameterPanelTest, RestrictedUserSeesOwnIndicatorChoices) {
    NewProjectByMenu(0);
    // The stored indicator choices are filed under the name lesson.tmv, the same name the
    // project's file carries.
    w->Project().SetFileName(root->file("lesson.tmv"));
    CExpTraining* training = w->Project().GetExperimentParameter()->GetTraining();
    training->play = true;
    training->judge = false;
    training->correct = true;
    training->yellow = false;
    // Going by the expectations below, "0" turns play off, "1" turns judge on, the empty value
    // keeps correct as stored, and "x" keeps yellow as stored.
    ASSERT_TRUE(SaveRdbSettings(QStringLiteral("lesson.tmv"), "0", "1", "", "x"));

    ASSERT_TRUE(w->Parameters().LoadParameterPanel());
    EXPECT_TRUE(Ctl<QRadioButton>(*w, "rdbPlayON")->isChecked()) << "full rights ignore the stored choices";
    EXPECT_TRUE(Ctl<QRadioButton>(*w, "rdbJudgeOFF")->isChecked());

    // Only after full rights are withdrawn do the stored choices override the project's own
    // settings.
    w->Online().SetFullUser(false);
    ASSERT_TRUE(w->Parameters().LoadParameterPanel());
    EXPECT_TRUE(Ctl<QRadioButton>(*w, "rdbPlayOFF")->isChecked());
    EXPECT_TRUE(Ctl<QRadioButton>(*w, "rdbJudgeON")->isChecked());
    EXPECT_TRUE(Ctl<QRadioButton>(*w, "rdbCorrectON")->isChecked()) << "empty: as stored in the project";
    EXPECT_TRUE(Ctl<QRadioButton>(*w, "rdbYellowOFF")->isChecked())
        << "anything else: as stored in the project";
}

TEST_F(ParameterPanelTest, TheCountEditorsResizeTheirGrids) {
    NewProjectByMenu(3);
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdCatCategory");
    // A new category project has one header row and three category rows.
    ASSERT_EQ(grid->RowCount(), 4);
    grid->SetCell(1, 1, QStringLiteral("one"));
    grid->SetCell(1, 2, QStringLiteral("kept"));
    grid->SetCell(1, 3, QStringLiteral("three"));
    SaveProjectAs(*w, *ui, root->file("saved.tmv"));
    // Saving first clears the modified mark, so the count change alone must set it. Cutting to 2
    // leaves three rows.
    TypeCount("edtCatCategoryNum", QStringLiteral("2"));
    EXPECT_TRUE(w->IsModified());
    EXPECT_EQ(grid->RowCount(), 3);

    TypeCount("edtCatCategoryNum", QStringLiteral("4"));
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_GT(grid->rowHeight(4), 0);
    EXPECT_EQ(grid->Cell(0, 4), QStringLiteral("4"));
    EXPECT_EQ(grid->Cell(1, 2), QStringLiteral("kept"));
    // Row 2's caption survives the shrink, but row 3, cut away and brought back, returns empty
    // with its row number, 4, rebuilt in column 0.
    EXPECT_EQ(grid->Cell(1, 3), QString()) << "a row dropped comes back empty";

    SaveProjectAs(*w, *ui, root->file("saved.tmv"));
    TypeCount("edtCatCategoryNum", QStringLiteral("4"));
    // The project was saved at a count of 4, so typing 4 again must not mark it.
    EXPECT_FALSE(w->IsModified()) << "the same count changes nothing";
}

// With no labels stored the grid keeps one data row of no height, so that its shape stays.
TEST_F(ParameterPanelTest, AGridOfNoRowsKeepsAnInvisibleOne) {
    NewProjectByMenu(3);
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdCatCategory");
    // Cutting the grid to no data rows still leaves one row, kept empty and of zero height.
    w->Parameters().ResizeParameterGrid(grid, 3, 0);
    EXPECT_EQ(grid->RowCount(), 2) << "one invisible data row stays";
    EXPECT_EQ(grid->rowHeight(1), 0);
    EXPECT_EQ(grid->Cell(1, 1), QString());
    w->Parameters().ResizeParameterGrid(grid, 0, 2);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_GT(grid->rowHeight(1), 0);
    // Growing back to two rows makes the kept row visible again and numbers the new one "2".
    EXPECT_EQ(grid->Cell(0, 2), QStringLiteral("2"));
}

TEST_F(ParameterPanelTest, EditsOfThePanelMarkTheProjectAndTheQuestionnaireFollowsItsCount) {
    NewProjectByMenu(0);
    SaveProjectAs(*w, *ui, root->file("saved.tmv"));
    Ctl<QPlainTextEdit>(*w, "memExplain")->setPlainText(QStringLiteral("new text"));
    EXPECT_TRUE(w->IsModified());
    SaveProjectAs(*w, *ui, root->file("saved.tmv"));
    Ctl<QRadioButton>(*w, "rdbJudgeOFF")->click();
    EXPECT_TRUE(w->IsModified());

    // The questionnaire count acts on the project at once, without a save of the panel, and
    // decides whether the questionnaire can be run.
    TypeCount("edtQstNum", QStringLiteral("3"));
    EXPECT_EQ(w->Project().GetQuestionnaire()->GetTermCount(), 3);
    EXPECT_TRUE(Ctl<QAction>(*w, "actExecQst")->isEnabled()) << "the questionnaire run is offered";
    TypeCount("edtQstNum", QStringLiteral("0"));
    EXPECT_EQ(w->Project().GetQuestionnaire()->GetTermCount(), 0);
    EXPECT_FALSE(Ctl<QAction>(*w, "actExecQst")->isEnabled());
}

TEST_F(ParameterPanelTest, PanelCaptionsFollowTheLanguage) {
    auto* pages = Find<QTabWidget>("pgeParameter");
    const int buttons = pages->indexOf(Ctl<QWidget>(*w, "shtPrmButton"));
    EXPECT_EQ(pages->tabText(buttons), QStringLiteral("Buttons"));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Ctl<QWidget>(*w, "shtPrmQuestion"))));
    // The tab and group captions change as soon as the language is set, with no reopening of the
    // window.
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    EXPECT_EQ(pages->tabText(buttons), QStringLiteral("ボタン"));
    EXPECT_EQ(Find<QGroupBox>("grpPlayIndicator")->title(), QStringLiteral("呈示ランプ"));
    TextTable::Instance().setLanguage(TextTable::Language::English);
    EXPECT_EQ(Find<QGroupBox>("grpPlayIndicator")->title(), QStringLiteral("Play indicator"));
}

// File > New's items carry the check mark of the open project's method, also when the
// new project is called off at the question about unsaved changes.
TEST_F(ParameterPanelTest, TheNewCommandsMarkTheMethodOfTheOpenProject) {
    // Reads whether the named File > New action currently shows its check mark.
    const auto checked = [this](const char* name) { return Ctl<QAction>(*w, name)->isChecked(); };
    Ctl<QAction>(*w, "actPrjSdm")->trigger();
    ASSERT_EQ(w->Project().GetMethod(), 1);
    EXPECT_TRUE(checked("actPrjSdm"));
    EXPECT_FALSE(checked("actPrjTrn"));

    // The edit makes the project modified, so the next New asks about unsaved changes and takes
    // the queued Cancel.
    Ctl<QPlainTextEdit>(*w, "memExplain")->setPlainText(QStringLiteral("changed"));
    ui->answers = {UiServices::Answer::Cancel};
    Ctl<QAction>(*w, "actPrjCat")->trigger();
    EXPECT_EQ(w->Project().GetMethod(), 1) << "Cancel keeps the project";
    EXPECT_FALSE(checked("actPrjCat"));
    EXPECT_TRUE(checked("actPrjSdm"));
}
