// The result window on a project with three results: lists, pages, sorting and deletion,
// the totaling command and the close notice.
#include "ResultWindowFixture.h"

#include "AccessKeys.h"
#include "CommandSweep.h"
#include "CountEditor.h"
#include "IniFile.h"
#include "MainSettings.h"
#include "OptionIni.h"
#include "RstDlgUnit.h"
#include "TableText.h"
#include "TextFits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// OpenResults is called with no arguments, and the list opens on the last result, Charlie. So the
// answer grid is headed by P2 and the stimulus grid has 4 rows: a header plus three stimuli.
TEST_F(ResultViewerTest, OpensOnTheLastResultAndClickingShowsAnother) {
    OpenResults();
    EXPECT_EQ(r->windowTitle(), QStringLiteral("Result report"));
    // Column(grid, 0) returns the header text followed by each row's cell. So the result list
    // holds one header row and three result rows, in project order.
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdRstList"), 0),
              QStringList({"Index", "Result01", "Result02", "Result03"}));
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdRstList"), 2),
              QStringList({"Schedule name", "Alpha", "Bravo", "Charlie"}));
    // Cell and ClickCell take the column first and the row second. Cell(1, 0) is therefore the
    // header of answer column 1, which names the subject of the shown result.
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0), QStringLiteral("SubjectID\r\nP2"));
    EXPECT_EQ(r->findChild<StringGrid*>("asgdStmData")->RowCount(), 4);

    // Clicking row 1 (Alpha) replaces every detail grid with that result's data. The stimulus grid
    // shrinks to 2 rows, a header plus one stimulus.
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1);
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0), QStringLiteral("SubjectID\r\nP0"));
    EXPECT_EQ(r->findChild<StringGrid*>("asgdStmData")->RowCount(), 2);
    EXPECT_EQ(r->findChild<StringGrid*>("asgdSdlData")->Cell(3, 1), QStringLiteral("1"));

    // The detail pages switch by their tabs; the link buttons work on the schedule page.
    QTabBar* tabs = r->findChild<QTabWidget*>("pgeOtherList")->tabBar();
    // Tab 2 is the schedule page. The link button is enabled only while that page is current, as
    // the check after tab 1 confirms.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
    EXPECT_EQ(r->findChild<QTabWidget*>("pgeOtherList")->currentWidget(),
              r->findChild<QWidget*>("shtSchedule"));
    EXPECT_TRUE(r->findChild<QToolButton*>("sbtnLink")->isEnabled());
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    // The parameter page is a QScrollArea, so it is cast to QWidget to compare it with
    // currentWidget.
    EXPECT_EQ(r->findChild<QTabWidget*>("pgeOtherList")->currentWidget(),
              static_cast<QWidget*>(r->findChild<QScrollArea*>("shtExecPrm")));
    EXPECT_FALSE(r->findChild<QToolButton*>("sbtnLink")->isEnabled());
    EXPECT_EQ(r->findChild<QLabel*>("lblBtnNum")->text(), QStringLiteral("No. of categories:"));

    // Hiding the detail pages leaves the answers.
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnOtherListVisible"), Qt::LeftButton);
    // Only pnlOtherData hides. The answer grid asgdRstData stays visible, so the toggle affects
    // the detail panel alone.
    EXPECT_FALSE(r->findChild<QWidget*>("pnlOtherData")->isVisible());
    EXPECT_TRUE(r->findChild<StringGrid*>("asgdRstData")->isVisible());
}

// Sorting moves rows, so ResultIndexOfRow maps a shown row back to its index in the project.
// Deletion must go through that mapping and not through the row number itself.
TEST_F(ResultViewerTest, RowsKeepTheirResultsThroughSortingAndDeletion) {
    OpenResults();
    // Sorted by date, then by date again: the latest first.
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 5, 0);
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdRstList"), 2),
              QStringList({"Schedule name", "Alpha", "Bravo", "Charlie"}));
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 5, 0);
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdRstList"), 2),
              QStringList({"Schedule name", "Charlie", "Bravo", "Alpha"}));
    // Charlie, result index 2, was current at row 3 before the sort. After the reversal it sits at
    // row 1, and the current row moved with it.
    EXPECT_EQ(r->ResultIndexOfRow(r->findChild<StringGrid*>("asgdRstList")->Row()), 2)
        << "the current row keeps its result";
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1);
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0), QStringLiteral("SubjectID\r\nP2"))
        << "row 1 shows Charlie now";

    // In the reversed list, row 2 holds Bravo, which is result index 1. Deleting it leaves the
    // project with Alpha at 0 and Charlie at 1.
    ASSERT_TRUE(r->DeleteResultOfRow(2)); // Bravo
    ASSERT_EQ(w->Project().GetResponseCount(), 2);
    EXPECT_EQ(w->Project().GetResponse(0)->schedule.name, QStringLiteral("Alpha"));
    EXPECT_EQ(w->Project().GetResponse(1)->schedule.name, QStringLiteral("Charlie"));
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdRstList"), 2),
              QStringList({"Schedule name", "Charlie", "Alpha"}));
    // The list keeps its descending order after the deletion: row 1 is Charlie, now at index 1,
    // and row 2 is Alpha at index 0.
    EXPECT_EQ(r->ResultIndexOfRow(1), 1) << "Charlie moved up one place";
    EXPECT_EQ(r->ResultIndexOfRow(2), 0);
    // Row 2 now shows Alpha, whose answers are headed by P0. This confirms that clicks use the
    // updated row mapping.
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 2);
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0), QStringLiteral("SubjectID\r\nP0"));

    // Deleting again by the row that now shows Charlie removes Charlie.
    ASSERT_TRUE(r->DeleteResultOfRow(1));
    ASSERT_EQ(w->Project().GetResponseCount(), 1);
    EXPECT_EQ(w->Project().GetResponse(0)->schedule.name, QStringLiteral("Alpha"));
    // Row 0 is the header, so deleting by it returns false and leaves the single remaining result
    // in place.
    EXPECT_FALSE(r->DeleteResultOfRow(0)) << "the header row stands for no result";

    r->close();
    // The modified flag is polled with PumpUntil rather than checked straight after close. This
    // allows the deletion report to arrive after the close returns.
    EXPECT_TRUE(PumpUntil([&] { return w->IsModified(); })) << "the deletions are reported";
}

// Results 1 and 3 are totaled together. The totals grid gets two stimulus columns plus one column
// per subject of the two results: P0 and Q0 from one, P2 and Q2 from the other.
TEST_F(ResultViewerTest, TotalingTheSelectedResultsOfACategoryProject) {
    OpenResults();
    r->findChild<StringGrid*>("asgdRstList")->setFocus();
    // Results 1 and 3 selected (result 3 is marked when the window opens).
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1, Qt::ControlModifier);
    // For this project the dialog shows the other-options panel and hides the training panel. The
    // test switches the complete-match default to order-only and toggles the overlap check box
    // before confirming.
    TotalWith([](TfrmRstDlg* dialog) {
        EXPECT_TRUE(Ctl<QWidget>(*dialog, "pnlOther")->isVisible());
        EXPECT_FALSE(Ctl<QWidget>(*dialog, "pnlTraining")->isVisible());
        EXPECT_TRUE(Ctl<QRadioButton>(*dialog, "rdbComplete")->isChecked());
        Ctl<QRadioButton>(*dialog, "rdbOrder")->click();
        Ctl<QCheckBox>(*dialog, "chkOverLap")->click();
        Ctl<QPushButton>(*dialog, "btnOK")->click();
    });
    // While totals are shown, the total panel replaces the result panel and the detail-page toggle
    // is disabled.
    EXPECT_TRUE(r->findChild<QWidget*>("pnlTotalData")->isVisible());
    EXPECT_FALSE(r->findChild<QWidget*>("pnlResultData")->isVisible());
    EXPECT_FALSE(r->findChild<QToolButton*>("tbtnOtherListVisible")->isEnabled());
    StringGrid* totals = r->findChild<StringGrid*>("asgdTtlData");
    QStringList header;
    // The header is read cell by cell across all columns. This makes the comparison catch both the
    // column order and any extra column.
    for (int c = 0; c < totals->ColCount(); ++c)
        header << totals->Cell(c, 0);
    EXPECT_EQ(header, QStringList({"Stimulus1", "Stimulus2", "SubjectID\r\nP0", "SubjectID\r\nP2",
                                   "SubjectID\r\nQ0", "SubjectID\r\nQ2"}));
    // In row 3, columns 2 and 3 belong to subjects P0 and P2. They show 1.000 and 3.000 with three
    // decimals.
    EXPECT_EQ(totals->Cell(2, 3), QStringLiteral("1.000"));
    EXPECT_EQ(totals->Cell(3, 3), QStringLiteral("3.000"));

    // sbtnClose leaves the totals view and restores the result panel.
    QTest::mouseClick(r->findChild<QToolButton*>("sbtnClose"), Qt::LeftButton);
    EXPECT_FALSE(r->findChild<QWidget*>("pnlTotalData")->isVisible());
    EXPECT_TRUE(r->findChild<QWidget*>("pnlResultData")->isVisible());
}

// The row a list shows chosen is what its commands take, wherever the focus is: the one
// result's row as the window opens is totaled, the questionnaire set's row deleted.
TEST_F(ResultViewerTest, ListCommandsTakeTheRowShownChosen) {
    // Deleting response 0 twice leaves only the last of the three results. Two questionnaire sets
    // with one term each are added, so both views have content.
    OpenResults(3, [](CProject& project) {
        project.DeleteResponse(0);
        project.DeleteResponse(0);
        for (int i = 0; i < 2; ++i)
            project.AddQuestionnaireResults()->GetQuestionnaire()->SetTermCount(1);
    });
    auto* list = r->findChild<StringGrid*>("asgdRstList");
    // RowCount is 2 because the list has a header plus the one remaining result. That result is
    // already current and selected on opening.
    ASSERT_EQ(list->RowCount(), 2);
    ASSERT_EQ(list->Row(), 1);
    ASSERT_TRUE(list->selectionModel()->isRowSelected(1)) << "the one result is shown chosen";
    // Focus is moved to the answer grid. Totaling must then take the list's shown selection, not
    // whatever grid has focus.
    r->findChild<StringGrid*>("asgdRstData")->setFocus();
    TotalWith([](TfrmRstDlg* dialog) { Ctl<QPushButton>(*dialog, "btnOK")->click(); });
    EXPECT_TRUE(r->findChild<QWidget*>("pnlTotalData")->isVisible());
    const StringGrid* totals = r->findChild<StringGrid*>("asgdTtlData");
    QStringList header;
    for (int c = 0; c < totals->ColCount(); ++c)
        header << totals->Cell(c, 0);
    // The header is joined into the failure message so a mismatch shows every column the totals
    // produced.
    EXPECT_TRUE(header.contains(QStringLiteral("SubjectID\r\nP2"))) << header.join(u'|').toStdString();

    QTest::mouseClick(r->findChild<QToolButton*>("sbtnQuestion"), Qt::LeftButton);
    auto* sets = r->findChild<StringGrid*>("asgdQstList");
    // In the questionnaire view the last set, row 2, is current on entry. The totaling action is
    // disabled there because the view holds no experiment results.
    ASSERT_EQ(sets->Row(), 2) << "the last set is shown chosen";
    EXPECT_FALSE(r->findChild<QAction*>("actTotalRst")->isEnabled()) << "no results in this view";
    ASSERT_TRUE(r->findChild<QToolButton*>("tbtnDelRstList")->isEnabled());
    // The Yes answer is queued before the click. The delete command's confirmation takes it and
    // goes ahead.
    ui->answers.push_back(UiServices::Answer::Yes);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstList"), Qt::LeftButton);
    // Only the set in the shown row is removed, leaving one of the two.
    EXPECT_EQ(w->Project().GetQuestionnaireResultsCount(), 1);
}

// Totals of many results take a while: the hourglass shows from the options dialog's OK
// until the totals are in the grid, never while the user chooses, and goes with the end.
TEST_F(ResultViewerTest, TotalingShowsTheHourglassWhileItWorks) {
    // The test records the override cursor at each reset of the totals model and once while the
    // dialog is open.
    OpenResults();
    r->findChild<StringGrid*>("asgdRstList")->setFocus();
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1, Qt::ControlModifier);
    // The cursor as the totals grid takes its cells; -1 for none.
    std::vector<int> whileFilled;
    // Connecting to modelReset samples the cursor at the moment the totals grid is filled. The
    // context object r disconnects the lambda when r goes away.
    QObject::connect(r->findChild<StringGrid*>("asgdTtlData")->model(), &QAbstractItemModel::modelReset, r,
                     [&] {
                         const QCursor* cursor = QApplication::overrideCursor();
                         whileFilled.push_back(cursor ? cursor->shape() : -1);
                     });
    // The flag starts true, so the EXPECT_FALSE below fails if the dialog lambda never runs.
    bool busyWhileChoosing = true;
    TotalWith([&](TfrmRstDlg* dialog) {
        busyWhileChoosing = QApplication::overrideCursor() != nullptr;
        Ctl<QPushButton>(*dialog, "btnOK")->click();
    });
    EXPECT_FALSE(busyWhileChoosing);
    // Without this assertion an unfilled grid would leave the loop empty and let every shape check
    // pass vacuously.
    ASSERT_FALSE(whileFilled.empty());
    for (const int shape : whileFilled)
        EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_TRUE(r->findChild<QWidget*>("pnlTotalData")->isVisible());
    // After the totals are in, no override cursor remains.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ResultViewerTest, FailedTotalingLeavesTheViewAsItWas) {
    // Blanking the first answer of response 2's first terminal response makes totaling fail for
    // the result that includes it.
    OpenResults(4, [](CProject& project) {
        project.GetResponse(2)->terminalResponses[0].answers[0] = QString(); // unanswered ME trial
    });
    // Row 3 is clicked without Control, so it is the only selected row when totaling starts.
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 3);
    r->findChild<StringGrid*>("asgdRstList")->setFocus();
    TotalWith([](TfrmRstDlg* dialog) { Ctl<QPushButton>(*dialog, "btnOK")->click(); });
    // Exactly one error message is recorded, and it is shown with no busy cursor underneath. The
    // cursor is cleared before the error appears and stays cleared afterwards.
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("It failed in totaling the result."));
    EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error);
    EXPECT_FALSE(ui->messages[0].underBusyCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // On failure the totals panel stays hidden and the result panel remains, as before the
    // command.
    EXPECT_FALSE(r->findChild<QWidget*>("pnlTotalData")->isVisible());
    EXPECT_TRUE(r->findChild<QWidget*>("pnlResultData")->isVisible());
}

TEST_F(ResultViewerTest, TrainingTotalsBrowsedByTheNumberControl) {
    // The project is set up by CorrectAnswerTwo, so the options dialog shows its training panel.
    OpenResults(0, CorrectAnswerTwo);
    r->findChild<StringGrid*>("asgdRstList")->setFocus();
    // Control-clicking row 1 adds it to the already selected last result. The totals therefore
    // cover the four subjects P0, Q0, P2 and Q2, which sets the control's maximum of 4.
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1, Qt::ControlModifier);
    TotalWith([](TfrmRstDlg* dialog) {
        EXPECT_TRUE(Ctl<QWidget>(*dialog, "pnlTraining")->isVisible());
        Ctl<QRadioButton>(*dialog, "rdbTrnType2")->click();
        Ctl<QPushButton>(*dialog, "btnOK")->click();
    });
    // The number panel appears for this training total. The database item combo stays hidden
    // because no subject database is configured.
    EXPECT_TRUE(r->findChild<QWidget*>("pnlNumber")->isVisible());
    EXPECT_FALSE(r->findChild<QComboBox*>("cboSubDBItem")->isVisible()) << "no subject database";
    EXPECT_EQ(r->findChild<QLabel*>("lblNumber")->text(), QStringLiteral("Subject"));
    EXPECT_EQ(r->findChild<UpDown*>("updNumber")->Max(), 4) << "P0, Q0, P2, Q2";
    EXPECT_EQ(r->findChild<QLabel*>("lblTrnCaption")->text(), QStringLiteral("SubjectID:P0"));
    // Column 1 is headed Result1, and row 2 shows 100.00 for subject P0.
    EXPECT_EQ(r->findChild<StringGrid*>("asgdTtlData")->Cell(1, 0), QStringLiteral("Result1"));
    EXPECT_EQ(r->findChild<StringGrid*>("asgdTtlData")->Cell(1, 2), QStringLiteral("100.00"));

    // One step up moves the number from 1 to 2. The caption then follows to the second subject,
    // Q0.
    r->findChild<UpDown*>("updNumber")->ClickUp();
    EXPECT_EQ(r->findChild<CountEdit*>("edtNumber")->text(), QStringLiteral("2"));
    EXPECT_EQ(r->findChild<QLabel*>("lblTrnCaption")->text(), QStringLiteral("SubjectID:Q0"));

    // A number out of range is refused and the typing undone.
    r->findChild<CountEdit*>("edtNumber")->setFocus();
    // Whether the edit now holds 9 or 29, the value lies outside 1..4. Return therefore brings the
    // range message and restores the previous 2.
    QTest::keyClick(r->findChild<CountEdit*>("edtNumber"), Qt::Key_9);
    QTest::keyClick(r->findChild<CountEdit*>("edtNumber"), Qt::Key_Return);
    // The caption is checked again after the refusal to show that the shown subject did not
    // change.
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Please input the value from 1 to 4."));
    EXPECT_EQ(r->findChild<CountEdit*>("edtNumber")->text(), QStringLiteral("2"));
    EXPECT_EQ(r->findChild<QLabel*>("lblTrnCaption")->text(), QStringLiteral("SubjectID:Q0"));
}

// The program's settings name a subject database: a project whose questionnaire answers
// describe the subjects P0 and Q0 by their hand.
class SubjectDatabaseTotalsTest : public ResultViewerTest {
protected:
    // BeforeWindow writes the settings and the database project before the window opens. Each
    // ASSERT here returns from BeforeWindow only, so a failure stops setup at that point.
    void BeforeWindow() override {
        database = root->file(QStringLiteral("subjects.tmv"));
        ASSERT_TRUE(CreateSettingsFolder());
        // The settings turn on the subject database and point it at the database path.
        tamvik::IniFile settings(MainSettingsPath());
        settings.WriteBool(QStringLiteral("General"), QStringLiteral("UseSubDB"), true);
        settings.WriteString(QStringLiteral("General"), QStringLiteral("SubDBFile"), database);
        ASSERT_TRUE(settings.UpdateFile());

        // The database is an ordinary saved project. Its questionnaire set holds one answer per
        // subject, and its single term is named Hand.
        CProject project;
        ASSERT_TRUE(project.New());
        project.SetMethod(0);
        project.GetGeneral()->comment = QStringLiteral("1"); // IDs stored as sub-ID texts
        tamvik::IniFile answers;
        const QString section = CQuestionnaireResults::Section;
        // The answer section is built in memory: NRESULTS gives the count, and RESULT0 and RESULT1
        // each hold the packed sub-ID pair followed by the answer text.
        answers.WriteInteger(section, "NRESULTS", 2);
        const char* rows[][2] = {{"P0", "left"}, {"Q0", "right"}};
        for (int i = 0; i < 2; ++i) {
            // PackSubId splits each ID text into the two numbers stored in front of the answer. P0
            // is thus written as id, id2, left.
            const auto [id, id2] = PackSubId(QString::fromLatin1(rows[i][0]));
            answers.WriteString(section, QString("RESULT%1").arg(i),
                                QString("%1,%2,%3").arg(id).arg(id2).arg(QString::fromLatin1(rows[i][1])));
        }
        CQuestionnaireResults* set = project.AddQuestionnaireResults();
        // The set is loaded from the in-memory file before its questionnaire is given the term, so
        // the item name Hand is set on the loaded questionnaire.
        set->Load(answers);
        set->GetQuestionnaire()->SetTermCount(1);
        set->GetQuestionnaire()->GetTerm(0)->itemName = QStringLiteral("Hand");
        project.SetFileName(database);
        ASSERT_TRUE(project.Save());
    }

    // Training totals of the first result, subjects across, headed by the chosen item.
    QStringList SubjectHeaders() {
        r->findChild<StringGrid*>("asgdRstList")->setFocus();
        ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1);
        TotalWith([](TfrmRstDlg* dialog) {
            Ctl<QRadioButton>(*dialog, "rdbTrnType1")->click();
            Ctl<QPushButton>(*dialog, "btnOK")->click();
        });
        // Only the first two data columns are returned, one per subject of the chosen result.
        return {r->findChild<StringGrid*>("asgdTtlData")->Cell(1, 0),
                r->findChild<StringGrid*>("asgdTtlData")->Cell(2, 0)};
    }

    QString database;
};

TEST_F(SubjectDatabaseTotalsTest, AnUnreadableDatabaseLeavesTheAttributesEmpty) {
    // With SubjectID still the chosen item, the headers name the subjects by their IDs.
    OpenResults(0);
    EXPECT_EQ(SubjectHeaders(), QStringList({"SubjectID\r\nP0", "SubjectID\r\nQ0"}));
    ASSERT_TRUE(r->findChild<QComboBox*>("cboSubDBItem")->isVisible());
    // The combo offers two entries: SubjectID and the database's single item Hand.
    ASSERT_EQ(r->findChild<QComboBox*>("cboSubDBItem")->count(), 2);
    r->findChild<QComboBox*>("cboSubDBItem")->setFocus();
    // Pressing Down moves the combo to Hand. This relabels each subject column with that subject's
    // answer from the database: left for P0 and right for Q0.
    QTest::keyClick(r->findChild<QComboBox*>("cboSubDBItem"), Qt::Key_Down);
    ASSERT_EQ(r->findChild<QComboBox*>("cboSubDBItem")->currentText(), QStringLiteral("Hand"));
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdTtlData"), 1).value(0), QStringLiteral("Hand\r\nleft"));
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdTtlData"), 2).value(0), QStringLiteral("Hand\r\nright"));

    // The database goes away: its items stay to choose from, its answers do not.
    ASSERT_TRUE(QFile::remove(database));
    EXPECT_EQ(SubjectHeaders(), QStringList({"Hand\r\n", "Hand\r\n"}));
    EXPECT_EQ(r->findChild<QComboBox*>("cboSubDBItem")->count(), 2);
    EXPECT_TRUE(ui->messages.empty());
}

// Opening and closing with no deletion must leave the project's modified flag clear and all three
// results in place.
TEST_F(ResultViewerTest, ClosingWithoutDeletionsReportsNothingChanged) {
    OpenResults();
    ASSERT_FALSE(w->IsModified()) << "as opened";
    r->close();
    // Posted events are drained before checking, so any report that close posts has arrived by the
    // time the flag is read.
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(w->Project().GetResponseCount(), 3);
    EXPECT_FALSE(w->IsModified());
    EXPECT_FALSE(r->isVisible());
}

TEST_F(ResultViewerTest, QuestionnaireViewAndItsAnswers) {
    // Two questionnaire sets are added: set 0 has one term, Item0, and set 1 has two terms, the
    // first named Item1.
    OpenResults(3, [](CProject& project) {
        for (int i = 0; i < 2; ++i) {
            CQuestionnaireResults* set = project.AddQuestionnaireResults();
            set->GetQuestionnaire()->SetTermCount(i + 1);
            set->GetQuestionnaire()->GetTerm(0)->itemName = QStringLiteral("Item%1").arg(i);
        }
    });
    EXPECT_TRUE(Ctl<QToolButton>(*r, "sbtnQuestion")->isEnabled());
    QTest::mouseClick(Ctl<QToolButton>(*r, "sbtnQuestion"), Qt::LeftButton);
    // The questionnaire view replaces the result panel and disables the detail-page toggle.
    EXPECT_TRUE(r->findChild<QWidget*>("pnlQuestion")->isVisible());
    EXPECT_FALSE(r->findChild<QWidget*>("pnlResult")->isVisible());
    EXPECT_FALSE(r->findChild<QToolButton*>("tbtnOtherListVisible")->isEnabled());
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdQstList"), 0),
              QStringList({"Index", "Result01", "Result02"}));
    // Column 2 of the questionnaire data is headed by the first term's item name.
    EXPECT_EQ(r->findChild<StringGrid*>("asgdQstData")->Cell(2, 0), QStringLiteral("Item1"))
        << "the last set is shown first";
    ClickCell(r->findChild<StringGrid*>("asgdQstList"), 1, 1);
    EXPECT_EQ(r->findChild<StringGrid*>("asgdQstData")->Cell(2, 0), QStringLiteral("Item0"));
    // Set 0 with its single term gives the data grid 3 columns.
    EXPECT_EQ(r->findChild<StringGrid*>("asgdQstData")->ColCount(), 3);

    // Clicking the pressed view button again keeps its view.
    QTest::mouseClick(Ctl<QToolButton>(*r, "sbtnQuestion"), Qt::LeftButton);
    // The view button stays checked rather than toggling off, so one view is always pressed.
    EXPECT_TRUE(Ctl<QToolButton>(*r, "sbtnQuestion")->isChecked());
    // Returning to the experiment view re-enables the detail-page toggle.
    QTest::mouseClick(Ctl<QToolButton>(*r, "sbtnExec"), Qt::LeftButton);
    EXPECT_TRUE(r->findChild<QWidget*>("pnlResult")->isVisible());
    EXPECT_TRUE(r->findChild<QToolButton*>("tbtnOtherListVisible")->isEnabled());
}

TEST_F(ResultViewerTest, TextsFollowTheLanguage) {
    OpenResults();
    EXPECT_EQ(Ctl<QToolButton>(*r, "sbtnExec")->text(), QStringLiteral("Experiment"));
    // The & in each text marks the access letter of the action or menu.
    EXPECT_EQ(r->findChild<QAction*>("actTotalRst")->text(), QStringLiteral("Result &totaling ..."));
    // The export items name what the print items name, in menus of their own.
    auto item = [&](QMenu* menu, const char* name) {
        return menu->findChild<QAction*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(item(r->findChild<QMenu*>("popExport"), "popExportRstData"),
              QStringLiteral("&Result data ..."));
    EXPECT_EQ(item(r->findChild<QMenu*>("popExportConnectData"), "popExportRstPrm"),
              QStringLiteral("Experiment &parameter ..."));
    EXPECT_EQ(r->findChild<QMenu*>("popPrintConnectData")->title(), QStringLiteral("Related &data"));
    // Setting the language relabels the open window at once, including menus and the options
    // dialog that is a child of r, without reopening anything.
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    EXPECT_EQ(r->windowTitle(), QStringLiteral("結果レポート"));
    EXPECT_EQ(item(r->findChild<QMenu*>("popExportConnectData"), "popExportRstqst"),
              QStringLiteral("アンケート(&Q) ..."));
    EXPECT_EQ(r->findChild<QAction*>("actPrintRstSdl")->text(), QStringLiteral("スケジュール(&D) ..."));
    EXPECT_EQ(Ctl<QToolButton>(*r, "sbtnExec")->text(), QStringLiteral("実験"));
    EXPECT_EQ(r->findChild<QAction*>("actTotalRst")->text(), QStringLiteral("結果集計(&T) ..."));
    EXPECT_EQ(r->findChild<TfrmRstDlg*>()->windowTitle(), QStringLiteral("集計オプション"));
    // The dialog is checked after switching back to English, so its texts follow the change in
    // both directions.
    TextTable::Instance().setLanguage(TextTable::Language::English);
    EXPECT_EQ(Ctl<QRadioButton>(*r->findChild<TfrmRstDlg*>(), "rdbOrder")->text(),
              QStringLiteral("The data where only order of trial agrees."));
}

// At its usual size the tool bar shows every command as a button of its own, in either
// language, over as many lines as it needs; Delete all data, the last but one, asks.
TEST_F(ResultViewerTest, EveryToolBarCommandIsAButtonAtTheUsualSize) {
    OpenResults();
    // The layout is checked at this exact size of 792 by 566.
    ASSERT_EQ(r->size(), QSize(792, 566));
    for (const auto language : {TextTable::Language::English, TextTable::Language::Japanese}) {
        TextTable::Instance().setLanguage(language);
        // DrainPosted lets the relabelled tool bar finish its layout before visibility is read.
        ASSERT_TRUE(DrainPosted());
        QStringList hidden;
        // A button counts as hidden if isVisible is false. Its object name goes into the failure
        // message.
        for (QToolButton* button : Ctl<QWidget>(*r, "tlbToolBar")->findChildren<QToolButton*>())
            if (!button->isVisible())
                hidden << button->objectName();
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(" | ").toStdString();
        const QStringList cut = TextsThatDoNotFit(r);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();

        // The message log is cleared for each language, so the count covers only this language's
        // click.
        ui->messages.clear();
        // Answering No lets the command ask and then delete nothing. The next language's pass
        // therefore still has data.
        ui->answers.push_back(UiServices::Answer::No);
        QTest::mouseClick(Ctl<QToolButton>(*r, "tbtnDelRstAll"), Qt::LeftButton);
        EXPECT_EQ(ui->messages.size(), 1u) << "the command asks before it deletes";
    }
}

// The letters the tool bar's buttons show are their keys, in either language: Alt+E opens
// the export menu, Alt+P the print menu and Alt+T the totaling options, as clicks do.
TEST_F(ResultViewerTest, TheToolBarButtonsAnswerTheLettersTheyShow) {
    OpenResults();
    // Row 1 is clicked first so that actTotalRst is enabled and Alt+T can open the dialog.
    auto* list = Ctl<StringGrid>(*r, "asgdRstList");
    list->setFocus();
    ClickCell(list, 1, 1);
    ASSERT_TRUE(r->findChild<QAction*>("actTotalRst")->isEnabled());
    const struct {
        Qt::Key key;
        const char* button;
        const char* shows;
    } keys[] = {
        {Qt::Key_E, "tbtnExport", "menu popExport"},
        {Qt::Key_P, "tbtnPrint", "menu popPrint"},
        {Qt::Key_T, "tbtnTotalRst", "dialog frmRstDlg"},
    };
    for (const auto language : {TextTable::Language::English, TextTable::Language::Japanese}) {
        TextTable::Instance().setLanguage(language);
        for (const auto& [key, button, shows] : keys) {
            // SCOPED_TRACE tags each failure with the button and language it came from.
            SCOPED_TRACE(std::string(button) + (language == TextTable::Language::English ? " en" : " ja"));
            // The keys go to the window the user works in, again after a menu closed.
            QApplication::setActiveWindow(r);
            ASSERT_TRUE(QTest::qWaitForWindowActive(r));
            // KeyOf reads the letter marked in the button's text. It must equal the key sent, in
            // both languages.
            EXPECT_EQ(access_keys::KeyOf(Ctl<QToolButton>(*r, button)->text()), int(key))
                << "the letter shown: " << Ctl<QToolButton>(*r, button)->text().toStdString();
            // The canceller records in its shown list what each key opens. The test waits until
            // that list is not empty.
            command_sweep::Canceller canceller(*r);
            QTest::keyClick(r, key, Qt::AltModifier);
            ASSERT_TRUE(PumpUntil([&] { return !canceller.shown.isEmpty(); })) << "Alt+letter did nothing";
            EXPECT_EQ(canceller.shown.join(" | ").toStdString(), shows);
        }
    }
}

// "Show other data" shows the detail pages of the experiment view: the questionnaire view
// offers it in no way, also when the result command opens the window on that view.
TEST_F(ResultViewerTest, ShowOtherDataIsOfferedWithTheExperimentViewOnly) {
    {
        // The project is built and saved inside its own block, so it is destroyed before w loads
        // the saved file.
        CProject project;
        ASSERT_TRUE(project.New());
        project.SetMethod(3);
        project.GetGeneral()->title = QStringLiteral("questionnaire");
        project.AddQuestionnaireResults()->GetQuestionnaire()->SetTermCount(1);
        project.SetFileName(root->file(QStringLiteral("questionnaire.tmv")));
        ASSERT_TRUE(project.Save());
    }
    ASSERT_TRUE(w->LoadProject(root->file(QStringLiteral("questionnaire.tmv"))));
    // The window is opened through actExecResult instead of OpenResults. r is then re-read from w.
    Find<QAction>("actExecResult")->trigger();
    r = w->Results().ResultWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r));
    ASSERT_TRUE(Ctl<QWidget>(*r, "pnlQuestion")->isVisible());
    // Opened on the questionnaire view, the window keeps the detail-page toggle disabled from the
    // start.
    EXPECT_FALSE(Ctl<QToolButton>(*r, "tbtnOtherListVisible")->isEnabled());
}

// A right click on a list or data grid opens the edit menu there; over the totals, where
// none of its commands applies, no menu opens.
TEST_F(ResultViewerTest, TheEditMenuOpensOverTheListsAndDataGridsOnly) {
    OpenResults();
    auto* list = Ctl<StringGrid>(*r, "asgdRstList");
    // rightClick sends a mouse context-menu event at the centre of cell (1, 1). It returns the
    // object name of the popup that opened, or an empty string when none did.
    const auto rightClick = [](StringGrid* grid) {
        const QPoint at = grid->visualRect(grid->model()->index(1, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &event);
        QWidget* popup = QApplication::activePopupWidget();
        const QString shown = popup ? popup->objectName() : QString();
        // The popup is closed before returning, so it cannot catch input in the next check.
        if (popup)
            popup->close();
        return shown.toStdString();
    };
    EXPECT_EQ(rightClick(list), "popRstEdit");
    list->setFocus();
    ClickCell(list, 1, 1, Qt::ControlModifier);
    // The list already has a result selected, so confirming the dialog totals it and switches to
    // the totals grid.
    TotalWith([](TfrmRstDlg* dialog) { Ctl<QPushButton>(*dialog, "btnOK")->click(); });
    ASSERT_TRUE(Ctl<QWidget>(*r, "pnlTotalData")->isVisible());
    EXPECT_EQ(rightClick(Ctl<StringGrid>(*r, "asgdTtlData")), "");
}

// The stimulus page of the result the window opens on shows its comments whole at once,
// before any row is clicked (its widths are the ones a print of it takes), also comments
// longer than the page's share of the width, and so does the page of another result
// chosen while the page is hidden, once it is shown.
TEST_F(ResultViewerTest, TheStimulusPageFitsItsCommentsWhenFirstShown) {
    // Result i gets comments on stimuli 0 to i. The last result, shown first, therefore has three
    // comments, and Bravo, result index 1, has two.
    OpenResults(3, [](CProject& project) {
        for (int i = 0; i < project.GetResponseCount(); ++i)
            for (int k = 0; k <= i; ++k)
                project.GetResponse(i)->stimuli[k].comment =
                    QStringLiteral("recorded loud in the hall, then soft in the booth %1").arg(k);
    });
    auto* stimuli = Ctl<StringGrid>(*r, "asgdStmData");
    ASSERT_TRUE(stimuli->isVisible());
    // Row 3 holds stimulus 2 of the last result, so its comment column ends with booth 2.
    ASSERT_TRUE(stimuli->Cell(2, 3).endsWith(QStringLiteral("booth 2")));
    QStringList cut = TextsThatDoNotFit(stimuli);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();

    auto* pages = Ctl<QTabWidget>(*r, "pgeOtherList");
    // Switching to the schedule page hides the stimulus page before another result is chosen.
    pages->setCurrentWidget(Ctl<QWidget>(*r, "shtSchedule"));
    // Row 2 is Bravo. The hidden stimulus grid refills to a header plus its two stimuli.
    ClickCell(Ctl<StringGrid>(*r, "asgdRstList"), 1, 2);
    ASSERT_EQ(stimuli->RowCount(), 3);
    pages->setCurrentWidget(Ctl<QWidget>(*r, "shtStimulus"));
    // Posted events are drained after the page is shown again, so the grid's widths are settled
    // before the texts are measured.
    ASSERT_TRUE(DrainPosted());
    cut = TextsThatDoNotFit(stimuli);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
}
