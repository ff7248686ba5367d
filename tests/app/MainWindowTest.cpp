// The main window as constructed, its message hub and its close query.
#include "FindControl.h"
#include "MainWindowFixture.h"
#include "UserEdits.h"

#include "CardUnit.h"
#include "Cexectable.h"
#include "Cstim.h"
#include "ExecuteUnit.h"
#include "FakeService.h"
#include "Messages.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "PanelStatusBar.h"
#include "PrjInfoUnit.h"
#include "ResultUnit.h"
#include "StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

namespace {

// ASSERT_EQ inside this void helper ends only the helper on failure, not the test. PostMessage
// must return 1 to show the message was queued, and the single processEvents call delivers it
// before the caller checks any state.
void PostToWindow(TfrmMain& w, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    ASSERT_EQ(PostMessage(w.handle(), msg, wParam, lParam), 1);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(MainWindowTest, ConstructedStateHasTheDefaultsAndNoProject) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tamvik"));
    EXPECT_EQ(w->Settings().maxStimuli, 200);
    EXPECT_EQ(w->Settings().maxTrials, 200);
    EXPECT_EQ(w->Settings().maxPresentations, 99);
    EXPECT_EQ(w->Settings().maxSdWordPairs, 99);
    EXPECT_EQ(w->Settings().maxQuestions, 99);
    EXPECT_EQ(w->Run().playColumn, -1);
    EXPECT_EQ(w->Run().playRow, -1);
    EXPECT_EQ(w->Run().playStimulusRow, -1);
    EXPECT_FALSE(w->IsModified());
    EXPECT_TRUE(w->Settings().rememberExecute);
    EXPECT_TRUE(w->Settings().mono2Stereo);
    EXPECT_TRUE(w->Settings().showStimulusPanel && w->Settings().showParameterPanel &&
                w->Settings().showSchedulePanel);
    EXPECT_EQ(w->Settings().feedbackTenths, 10);
    EXPECT_EQ(w->Settings().terminalCount, 99);
    EXPECT_EQ(w->Settings().udpInterval, 100);
    EXPECT_EQ(w->Settings().broadcastAddress, QStringLiteral("255.255.255.255"));
    EXPECT_EQ(w->Settings().ipPort, 57000);
    EXPECT_EQ(w->Settings().sortMode, 0);
    EXPECT_EQ(w->Settings().delayTimes, 0);

    // No driver is registered: the wave-out path, silently.
    EXPECT_TRUE(w->outputDevice().UsesWaveOut());
    // The wave-out path and its objects come as a pair: a Sound object is made and no WaveRead, as
    // the start-up tests check for each command-line switch.
    EXPECT_NE(w->outputDevice().Sound(), nullptr);
    EXPECT_EQ(w->outputDevice().WaveRead(), nullptr);
    EXPECT_TRUE(ui->messages.empty());

    // State 0 is the sequencer's idle state. The feedback time of 1.0 seconds is the
    // feedbackTenths default of 10 divided by ten.
    EXPECT_EQ(w->audition().Sequencer().state(), 0);
    EXPECT_DOUBLE_EQ(w->audition().Sequencer().feedbackSeconds(), 1.0);

    // Dialogs made once, reporting to this window; those seldom opened are made when first
    // used, and then only once.
    EXPECT_NE(w->handle(), 0);
    // Each pointer is cast to const void* so that the four different dialog types fit in one
    // initializer list.
    for (const void* dialog : {static_cast<const void*>(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))),
                               static_cast<const void*>(w->InfoDialog()),
                               static_cast<const void*>(w->findChild<QDialog*>(QStringLiteral("frmShuffle"))),
                               static_cast<const void*>(w->OptionsDialog())})
        EXPECT_NE(dialog, nullptr);
    // None of these groups of dialogs is built yet. The ResultWindow call below builds the result
    // window on demand.
    EXPECT_FALSE(w->Results().Built() || w->ShellDialogsBuilt() || w->Online().DialogsBuilt());
    EXPECT_EQ(w->TestRunWindow(), nullptr);
    TfrmResult* result = w->Results().ResultWindow();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->parent(), w.get());
    // A second call returns the same pointer, so the result window is made only once and stays
    // parented to the main window.
    EXPECT_EQ(w->Results().ResultWindow(), result);
    // The card window's output settings agree with UsesWaveOut above.
    EXPECT_TRUE(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Output().useMME);

    auto* status = Find<PanelStatusBar>("stbInformation");
    ASSERT_EQ(status->PanelCount(), 4);
    EXPECT_EQ(status->PanelText(0), QStringLiteral("Experiment:"));
    EXPECT_EQ(status->PanelText(1), QStringLiteral("Title:"));
    EXPECT_EQ(status->PanelText(2), QStringLiteral("User:"));
    EXPECT_EQ(status->PanelText(3), QStringLiteral("Comments:"));

    // Only New and Open are offered without a project.
    for (const char* name :
         {"actPrjTrn", "actPrjSdm", "actPrjPar", "actPrjCat", "actPrjMem", "actFileOpenPrj"})
        EXPECT_TRUE(Find<QAction>(name)->isEnabled()) << name;
    for (const char* name : {"actExecResult", "actExecQst", "actExecShow", "actFilePrjInfo",
                             "actFileSaveAsPrj", "actFilePrintStm", "actFileExportSdl", "actFileReferQst",
                             "actSdlListListen", "actExecCtrlPlay", "actExecCtrlStop"})
        EXPECT_FALSE(Find<QAction>(name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QToolButton>("tbtnFileSavePrj")->isEnabled());
    for (const char* name : {"pnlStimulus", "pnlParameter", "pnlSchedule", "sptHor", "sptVer"})
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
    // These three actions are hidden rather than disabled, so isVisible is what gets checked.
    for (const char* name : {"actPrjAdj", "actPrjLmt", "actPrjPst"})
        EXPECT_FALSE(Find<QAction>(name)->isVisible()) << name;

    // The Options dialog shows the feedback time on its slider of tenths.
    ChangeOptions([](TfrmOption* options) {
        // The slider counts tenths of a second, so its range of 1 to 100 spans 0.1 to 10 seconds,
        // and 10 is the feedbackTenths default. The callback returns false here, while the
        // delay-times test returns true to keep its edit.
        const auto* feedback = Ctl<QSlider>(*options, "trbFeedback");
        EXPECT_EQ(feedback->minimum(), 1);
        EXPECT_EQ(feedback->maximum(), 100);
        EXPECT_EQ(feedback->value(), 10);
        return false;
    });
}

TEST_F(MainWindowTest, MenuItemsFollowTheirActionButKeepTheirOwnState) {
    // The menu item takes its enabled state, its text and its triggering from the action, but it
    // keeps its own visibility.
    auto* action = Find<QAction>("actFileSaveAsPrj");
    auto* item = Find<QAction>("mnuFileSaveAsPrj");
    action->setEnabled(true);
    EXPECT_TRUE(item->isEnabled());
    item->setVisible(false);
    action->setText(QStringLiteral("renamed"));
    EXPECT_FALSE(item->isVisible()) << "a text change must not show a hidden item";
    EXPECT_EQ(item->text(), QStringLiteral("renamed"));
    bool ran = false;
    QObject::connect(action, &QAction::triggered, [&] { ran = true; });
    item->trigger();
    EXPECT_TRUE(ran);
}

// The result window reports as it closes; a report of nothing changed leaves a change the
// user made before marked.
TEST_F(MainWindowTest, AResultWindowClosedUnchangedKeepsTheProjectsChangeMarked) {
    NewProjectByMenu(0);
    // The results are added before the reopen so that they belong to the unmodified project. Only
    // the later edit sets the changed mark.
    w->Project().AddQuestionnaireResults();
    ReopenProject();
    EditTheProject(*w);
    ASSERT_TRUE(w->IsModified());
    Find<QAction>("actExecResult")->trigger();
    TfrmResult* result = w->Results().ResultWindow();
    ASSERT_TRUE(result->isVisible());
    // Closing the window unchanged must neither clear the mark nor drop the one questionnaire
    // result.
    result->close();
    EXPECT_TRUE(w->IsModified());
    EXPECT_EQ(w->Project().GetQuestionnaireResultsCount(), 1);
    EXPECT_TRUE(Ctl<QAction>(*w, "actExecResult")->isEnabled());
}

TEST_F(MainWindowTest, MessagesNobodyHandlesChangeNothing) {
    Find<QAction>("actPrjTrn")->trigger();
    EditTheProject(*w);
    const int sortMode = w->Settings().sortMode;
    const QString title = w->windowTitle();
    // Each message is posted with arguments 1 and 1 while no audition or test runs; none may
    // change the settings, the title or the changed mark.
    for (uint32_t msg : {WM_AUDIO_DEVICE_CHANGED, WM_WAVEREAD_FILLED, WM_ASIO_INPUT_TIME})
        PostToWindow(*w, msg, 1, 1);
    PostToWindow(*w, WM_EXECUTE_EVENT, 2, 0);
    PostToWindow(*w, WM_EXECUTE_EVENT, 1, -1);
    EXPECT_TRUE(w->IsModified());
    EXPECT_EQ(w->Settings().sortMode, sortMode);
    EXPECT_EQ(w->windowTitle(), title);
    // Dispatch reports whether a handler claimed the message. A device change is claimed even
    // though it changes nothing here, and the other two are not claimed.
    EXPECT_FALSE(w->Dispatch(WM_WAVEREAD_FILLED, 0, 0));
    EXPECT_FALSE(w->Dispatch(WM_ASIO_INPUT_TIME, 0, 0));
    EXPECT_TRUE(w->Dispatch(WM_AUDIO_DEVICE_CHANGED, 0, 0));
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowTest, TheDelayTimesOfTheOptionsAreKept) {
    ChangeOptions([](TfrmOption* options) {
        // Typing 7 and accepting the dialog (the true return) is enough to store 7 in the
        // settings.
        options->findChild<QLineEdit*>(QStringLiteral("edtDelayTimes"))->setText(QStringLiteral("7"));
        return true;
    });
    EXPECT_EQ(w->Settings().delayTimes, 7);
}

TEST_F(MainWindowTest, ClosingIsRefusedWhileAnAuditionRuns) {
    ASSERT_TRUE(w->Project().New());
    CStimuli* stimuli = w->Project().GetStimuli();
    stimuli->SetCount(2);
    w->audition().Sequencer().setNotifyWindow(0); // the run goes on without this window's handlers
    // The run is started with a pause after each of its two stimuli, and the loop waits until the
    // state leaves 0, so the close below is tried while the audition is active.
    w->audition().Sequencer().setPauseEachStimulus(true);
    ASSERT_TRUE(w->audition().Sequencer().StartStimuli(stimuli, QStringLiteral("1-2")));
    ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() != 0; }));
    bool closed = false;
    QObject::connect(w.get(), &TfrmMain::closed, [&] { closed = true; });
    // The close is refused outright: close returns false, the closed signal never fires, and no
    // question is asked.
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(ui->messages.empty()) << "refused without a message";

    // A test-run window refuses it as well: ExecuteTest.TheMainWindowStaysWhileATestRunWindowIsOpen.
    ASSERT_TRUE(w->audition().Sequencer().Stop());
    ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == 0; }));

    // Once Stop has brought the state back to 0, the same close succeeds.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(closed);
}

TEST_F(MainWindowTest, UnsavedChangesAnswers) {
    struct Case {
        const char* what;
        std::vector<UiServices::Answer> answers;
        bool saveAsChosen;
        bool closes;
        bool stillModified;
    };
    // Each case is an answer to the question plus whether a Save As path is given. For example,
    // the third case answers Yes with no path, so the Save As is cancelled: the window stays open,
    // the changes stay marked, and saved2.tmv is never written.
    const std::vector<Case> cases = {
        {"Cancel keeps the window", {UiServices::Answer::Cancel}, false, false, true},
        {"No closes without saving", {UiServices::Answer::No}, false, true, true},
        {"Yes and a cancelled Save As keeps window and changes",
         {UiServices::Answer::Yes},
         false,
         false,
         true},
        {"Yes and a saved project closes", {UiServices::Answer::Yes}, true, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting a new project below asks about the previous case's changes, and this queued No
        // answers that question.
        ui->answers = {UiServices::Answer::No}; // the changes of the case before go
        Find<QAction>("actPrjSdm")->trigger();
        EditTheProject(*w);
        ui->messages.clear();
        ui->answers.assign(c.answers.begin(), c.answers.end());
        // Each case gets its own file, saved0 to saved3, so a file written by an earlier case
        // cannot satisfy this case's existence check.
        const QString path = root->file(QStringLiteral("saved%1.tmv").arg(n++));
        if (c.saveAsChosen)
            ui->fileNames.push_back(path);
        bool closed = false;
        auto connection = QObject::connect(w.get(), &TfrmMain::closed, [&] { closed = true; });
        // Yes closes once the save has written the project.
        w->close();
        // SaveEnded is awaited in every case, including those that never save, so the checks after
        // it never race a save still in progress.
        ASSERT_TRUE(SaveEnded(*w));
        if (c.closes) {
            // The test waits only when a close is expected; otherwise PumpUntil would run out its
            // whole wait for a signal that never comes.
            EXPECT_TRUE(PumpUntil([&] { return closed; }));
        }
        QObject::disconnect(connection);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(w->IsModified(), c.stillModified);
        // In every case the first message is the Yes/No/Cancel question about unsaved changes.
        ASSERT_FALSE(ui->messages.empty());
        EXPECT_EQ(ui->messages.front().text, QStringLiteral("Project is changed.\r\nSave changes?"));
        EXPECT_EQ(ui->messages.front().buttons, UiServices::Buttons::YesNoCancel);
        EXPECT_EQ(QFileInfo::exists(path), c.saveAsChosen);
    }
}

// The rights decide, not what the window happens to show: a restricted user cannot save,
// so the close asks nothing; the Save controls hidden on their own ask as ever.
TEST_F(MainWindowTest, RestrictedModeClosesWithoutAskingAboutChanges) {
    Find<QAction>("actPrjTrn")->trigger();
    QTest::keyClicks(Ctl<QPlainTextEdit>(*w, "memExplain"), QStringLiteral("Listen."));
    ASSERT_TRUE(w->IsModified());
    // Hiding the Save controls by hand does not change the user's rights. The question still
    // comes, and the queued Cancel keeps the window open.
    Ctl<QToolButton>(*w, "tbtnFileSavePrj")->hide();
    Ctl<QAction>(*w, "mnuFileSavePrj")->setVisible(false);
    ui->answers.push_back(UiServices::Answer::Cancel);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("Project is changed.\r\nSave changes?")});

    // No account in the options: the log-in restricts.
    ui->messages.clear();
    w->Online().AuthenticateUser();
    // The log-in has finished by the time this returns (nothing is waiting), and it hides the Save
    // button as restricted mode does.
    ASSERT_FALSE(w->IsWaiting());
    ASSERT_TRUE(Ctl<QToolButton>(*w, "tbtnFileSavePrj")->isHidden());
    EXPECT_TRUE(w->IsModified());
    // The changes are still marked, yet the close goes through without a question because the
    // rights forbid saving.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(ui->messages.empty());
}

namespace {

// An object whose event handler fails the way a window's handler might.
class ThrowingObject : public QObject {
public:
    // Only QEvent::User throws; every other event goes to the base handler.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("invalid method!!");
        return QObject::event(e);
    }
};

} // namespace

TEST_F(MainWindowTest, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    ThrowingObject target;
    // The wait cursor is set before the event is posted, so the check below shows that handling
    // the exception also removes any override cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // The program keeps running and shows exactly one message: the exception's own text, as an
    // error.
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages.front().text, QStringLiteral("invalid method!!"));
    EXPECT_EQ(ui->messages.front().kind, UiServices::Kind::Error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, ShownWindowMarksItsLanguageAndAnOrdinaryCloseEndsTheLoopWithZero) {
    w->show();
    EXPECT_TRUE(Find<QAction>("mnuViewLanguageEnglish")->isChecked());
    EXPECT_FALSE(Find<QAction>("mnuViewLanguageJapanese")->isChecked());
    // The queued connection makes quit run from the event loop after the close handling returns.
    // Exit is triggered by a zero-time timer so that it fires only once exec has started, and an
    // ordinary exit then gives exec a return value of 0.
    QObject::connect(w.get(), &TfrmMain::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QTimer::singleShot(0, w.get(), [this] { Find<QAction>("mnuFileExit")->trigger(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(w->isVisible());
}
