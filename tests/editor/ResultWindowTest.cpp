// The result command of the main window and the result window's close notice.
#include "FindControl.h"
#include "MainWindowFixture.h"

#include "ResultUnit.h"
#include "ShuffleUnit.h"
#include "StringGrid.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class ResultWindowTest : public MainWindowTest {
protected:
    // A result of the open project as a run stores it: one subject's answer to one trial.
    void AddResponse() {
        CResponse* response = w->Project().AddResponse();
        response->schedule.SetTrialCount(1);
        response->schedule.SetStimulusCount(1);
        CTerminalResponse subject;
        subject.id = 1;
        subject.answers = {QStringLiteral("1")};
        response->terminalResponses = {subject};
    }

    // The results put into the project are shown as an opened project shows them (the
    // project written to its file and opened), and the user gives the result command.
    void GiveResultCommand() {
        ReopenProject();
        Find<QAction>("actExecResult")->trigger();
    }
};

TEST_F(ResultWindowTest, OpensOnTheViewThatHasResults) {
    NewProjectByMenu(0);
    w->Project().AddQuestionnaireResults();
    GiveResultCommand();
    TfrmResult* result = w->Results().ResultWindow();
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(Ctl<StringGrid>(*result, "asgdQstList")->RowCount(), 2) << "the project's one set";
    EXPECT_FALSE(Ctl<QToolButton>(*result, "sbtnExec")->isEnabled());
    EXPECT_TRUE(Ctl<QToolButton>(*result, "sbtnQuestion")->isChecked());
    EXPECT_FALSE(result->findChild<QWidget*>("pnlResult")->isVisibleTo(result));
    EXPECT_TRUE(result->findChild<QWidget*>("pnlQuestion")->isVisibleTo(result));

    result->hide();
    AddResponse();
    GiveResultCommand();
    EXPECT_TRUE(Ctl<QToolButton>(*result, "sbtnExec")->isChecked());
    EXPECT_FALSE(Ctl<QToolButton>(*result, "sbtnQuestion")->isChecked());
    EXPECT_TRUE(result->findChild<QWidget*>("pnlResult")->isVisibleTo(result));
    EXPECT_EQ(Ctl<StringGrid>(*result, "asgdRstList")->RowCount(), 2) << "the project's one result";
    result->hide();
}

TEST_F(ResultWindowTest, HiddenCommandDoesNothing) {
    NewProjectByMenu(0);
    AddResponse();
    ReopenProject();
    // No account in the options: the log-in restricts at once.
    w->Online().AuthenticateUser();
    ASSERT_FALSE(w->IsWaiting());
    Find<QAction>("actExecResult")->trigger();
    EXPECT_FALSE(w->Results().ResultWindow()->isVisible());
}

TEST_F(ResultWindowTest, ClosingReportsOnceWhatWasDeleted) {
    NewProjectByMenu(0);
    AddResponse();
    AddResponse();
    w->Project().AddQuestionnaireResults();
    ui->fileNames = {root->file(QStringLiteral("results.tmv"))};
    Find<QAction>("actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_FALSE(w->IsModified()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    GiveResultCommand();
    TfrmResult* result = w->Results().ResultWindow();

    // Nothing deleted: the notice says so and changes nothing.
    result->close();
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(w->Project().GetResponseCount(), 2);
    EXPECT_FALSE(w->IsModified());

    // The user deletes every experiment result; the questionnaire's stay.
    GiveResultCommand();
    ui->answers = {UiServices::Answer::Yes};
    QTest::mouseClick(result->findChild<QToolButton*>("tbtnDelRstAll"), Qt::LeftButton);
    result->close();
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(w->Project().GetResponseCount(), 0);
    EXPECT_EQ(w->Project().GetQuestionnaireResultsCount(), 1);
    EXPECT_TRUE(w->IsModified());
    EXPECT_TRUE(Ctl<QAction>(*w, "actExecResult")->isEnabled());

    // A later close must not report it again: the saved project with a later run's result
    // keeps that result and stays unmodified.
    ui->fileNames = {root->file(QStringLiteral("kept.tmv"))};
    Find<QAction>("actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_FALSE(w->IsModified()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    AddResponse();
    GiveResultCommand();
    ASSERT_TRUE(result->isVisible());
    result->close();
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(w->Project().GetResponseCount(), 1);
    EXPECT_FALSE(w->IsModified());
}

TEST_F(ResultWindowTest, RearrangingDialogIsBuiltOnce) {
    TfrmShuffle* shuffle = w->findChild<TfrmShuffle*>(QStringLiteral("frmShuffle"));
    ASSERT_NE(shuffle, nullptr);
    EXPECT_EQ(shuffle->parent(), w.get());
    EXPECT_EQ(shuffle->windowTitle(), QStringLiteral("Rearranging"));
    EXPECT_EQ(Ctl<QListWidget>(*shuffle, "lstShuffle")->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(Ctl<QPushButton>(*shuffle, "btnOK")->isDefault());
    EXPECT_EQ(Ctl<QPushButton>(*shuffle, "btnCancel")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w->Results().ResultWindow()->windowTitle(), QStringLiteral("Result report"));
}
