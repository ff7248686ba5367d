// The result command of the main window and the result window's close notice.
#include "FindControl.h"
#include "MainWindowFixture.h"

#include "IniFile.h"
#include "MainSettings.h"
#include "Messages.h"
#include "OptionIni.h"
#include "ResultUnit.h"
#include "ShuffleUnit.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class ResultWindowTest : public MainWindowTest {
protected:
    // The results put into the project are announced as a closing run announces them
    // (nothing deleted, nothing marked), and the user gives the result command.
    void GiveResultCommand() {
        PostMessage(w->handle(), WM_RESULTS_CHANGED, 0, 0);
        ASSERT_TRUE(DrainPosted());
        Find<QAction>("actExecResult")->trigger();
    }
};

TEST_F(ResultWindowTest, OpensOnTheViewThatHasResults) {
    // The subject database a lab names in the main settings, read as the window is made.
    {
        MainSettings settings;
        settings.useSubDB = true;
        settings.subDBFile = QStringLiteral("/data/subjects.tmv");
        ASSERT_TRUE(CreateSettingsFolder());
        tamvik::IniFile ini(MainSettingsPath());
        settings.Write(ini, 99);
        ASSERT_TRUE(ini.UpdateFile());
    }
    w.reset();
    MakeWindow();
    w->NewProject(0);
    w->Project().AddQuestionnaireResults();
    GiveResultCommand();
    TfrmResult* result = w->Results().ResultWindow();
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(result->project, &w->Project());
    EXPECT_TRUE(result->textSubjectIds);
    EXPECT_EQ(result->subjectDbPath, QStringLiteral("/data/subjects.tmv"));
    EXPECT_FALSE(result->sbtnExec->isEnabled());
    EXPECT_TRUE(result->sbtnQuestion->isChecked());
    EXPECT_FALSE(result->findChild<QWidget*>("pnlResult")->isVisibleTo(result));
    EXPECT_TRUE(result->findChild<QWidget*>("pnlQuestion")->isVisibleTo(result));

    result->hide();
    w->Project().AddResponse();
    GiveResultCommand();
    EXPECT_TRUE(result->sbtnExec->isChecked());
    EXPECT_FALSE(result->sbtnQuestion->isChecked());
    EXPECT_TRUE(result->findChild<QWidget*>("pnlResult")->isVisibleTo(result));
    result->hide();
}

TEST_F(ResultWindowTest, HiddenCommandDoesNothing) {
    w->NewProject(0);
    w->Project().AddResponse();
    // No account in the options: the log-in restricts at once.
    w->Online().AuthenticateUser();
    ASSERT_FALSE(w->IsWaiting());
    GiveResultCommand();
    EXPECT_FALSE(w->Results().ResultWindow()->isVisible());
    EXPECT_EQ(w->Results().ResultWindow()->project, nullptr);
}

TEST_F(ResultWindowTest, ClosingReportsOnceWhatWasDeleted) {
    w->NewProject(0);
    w->Project().AddResponse();
    w->Project().AddResponse();
    w->Project().AddQuestionnaireResults();
    ui->fileNames = {root->file(QStringLiteral("results.tmv"))};
    Find<QAction>("actFileSaveAsPrj")->trigger();
    ASSERT_FALSE(w->IsModified()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    GiveResultCommand();
    TfrmResult* result = w->Results().ResultWindow();
    EXPECT_EQ(result->notifyWindow, w->handle());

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
    EXPECT_FALSE(result->resultsChanged || result->deleteAllResponses) << "a later close must not ask again";
}

TEST_F(ResultWindowTest, RearrangingDialogIsBuiltOnce) {
    TfrmShuffle* shuffle = w->findChild<TfrmShuffle*>(QStringLiteral("frmShuffle"));
    ASSERT_NE(shuffle, nullptr);
    EXPECT_EQ(shuffle->parent(), w.get());
    EXPECT_EQ(shuffle->windowTitle(), QStringLiteral("Rearranging"));
    EXPECT_EQ(shuffle->lstShuffle->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(shuffle->btnOK->isDefault());
    EXPECT_EQ(shuffle->btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w->Results().ResultWindow()->windowTitle(), QStringLiteral("Result report"));
}
