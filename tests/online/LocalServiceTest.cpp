// The stand-in service as a program (what `run.sh --local-service` starts): it writes its
// account into the settings folder, and the main window gets full rights from it. Its
// simulated subjects and its library carry a first test from a new project to exported
// totals, through the windows.
#include "AlsaTestHome.h"
#include "FindControl.h"
#include "LibraryFixture.h"

#include "Cexectable.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "ExecDlgUnit.h"
#include "ExecuteUnit.h"
#include "GridInput.h"
#include "LocalLibrary.h"
#include "OptionIni.h"
#include "PrjDownloadUnit.h"
#include "PrjInfoUnit.h"
#include "PrjUploadUnit.h"
#include "ReplyRecord.h"
#include "ResultUnit.h"
#include "RstDlgUnit.h"
#include "ServiceClient.h"
#include "ServiceForm.h"
#include "SimulatedSubjects.h"
#include "TestRunClose.h"
#include "WavWriter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <csignal>

class LocalServiceTest : public MainWindowTest {
protected:
    // The service process is stopped before the base teardown runs. terminate() sends SIGTERM, and
    // the test expects the program to end on it within 30 seconds with exit code 0, so a crash or
    // a hang on shutdown fails the test here.
    void TearDown() override {
        if (service.state() != QProcess::NotRunning) {
            service.terminate();
            EXPECT_TRUE(service.waitForFinished(30000)) << "the service ends on SIGTERM";
            EXPECT_EQ(service.exitCode(), 0);
        }
        MainWindowTest::TearDown();
    }
    // Starts the program with the test's settings folder and waits until Option.ini names
    // it (the window may have written the file already).
    void Start(const QStringList& arguments) {
        // FAKESERVICE_PROGRAM is a string macro naming the program's path; each test passes its
        // own arguments, such as --write-settings with the settings folder.
        service.setProgram(QStringLiteral(FAKESERVICE_PROGRAM));
        service.setArguments(arguments);
        service.start();
        ASSERT_TRUE(service.waitForStarted(30000));
        // The program writes Option.ini itself, so polling until its URL is non-empty is how the
        // test knows the service is listening. On a timeout, the program's standard error is
        // printed with the failure.
        ASSERT_TRUE(PumpUntil([] {
            QString folder, url, id, password;
            LoadOptionSettings(folder, url, id, password, true);
            return !url.isEmpty();
        })) << service.readAllStandardError().toStdString();
    }
    // The service runs as a separate process for each test. TearDown ends it only when it is still
    // running.
    QProcess service;
};

TEST_F(LocalServiceTest, ItsAccountGivesFullRights) {
    Start({"--write-settings", root->file("projects")});
    QString folder, url, id, password;
    LoadOptionSettings(folder, url, id, password, true);
    // The settings folder is stored with a trailing slash added to the path given by
    // --write-settings, and the program creates that folder.
    EXPECT_EQ(folder, root->file("projects") + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The service listens on the loopback address at a port the program picks, so only the prefix
    // is checked.
    EXPECT_TRUE(url.startsWith(QLatin1String("http://127.0.0.1:")));
    EXPECT_EQ(id, QStringLiteral("operator"));

    ShowWindow();
    // The open-project button becomes visible once the login has succeeded, so it is polled rather
    // than read at once.
    EXPECT_TRUE(PumpUntil([&] { return Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->isVisible(); }));
    EXPECT_TRUE(Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->isEnabled());
    // With a good account, the window shows no message at all.
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(LocalServiceTest, AnotherPasswordIsRefused) {
    // The program is given "secret" as its password; the test then rewrites Option.ini with
    // "wrong" under the same folder, URL and id, before the window logs in.
    Start({"--write-settings", root->file("projects"), "--password", "secret"});
    QString folder, url, id, password;
    LoadOptionSettings(folder, url, id, password, true);
    ASSERT_TRUE(SaveOptionSettings(folder, url, id, QStringLiteral("wrong"), QStringLiteral("0"), QString(),
                                   QString()));
    ShowWindow();
    // The open-project button stays hidden when the login is refused.
    EXPECT_TRUE(Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->isHidden());
    EXPECT_TRUE(ui->messages.empty()) << "a refused login is no connection failure";
}

// --- the stand-in's subjects and library, as the program runs them ---------------------

namespace {

// One form post to the service, as the windows send it.
QString Post(const std::string& url, const QStringList& lines) {
    // A fresh client is made for each post, so no state carries from one call to the next.
    tamvik::ServiceClient client;
    QString reply;
    // A failed post records a test failure that names the URL, and the reply is still returned, so
    // callers go on and fail on its contents.
    EXPECT_TRUE(PostServiceForm(client, QString::fromStdString(url), lines, reply).ok()) << url;
    return reply;
}

// A minimal run description: one trial (QUESTION_NUM=1) with one stimulus line that refers to it.
// Each string is one form line of the startTest post.
QStringList RunLists() {
    return {"TEST_RUN_LIST=QUESTION_NUM=1,QUESTION_STATUS=0,REPEAT_NUM=1,START_WAIT_TIME=0,LIMIT_TIME=1,"
            "CORRECT_QUES_ID=2,SHOW_TIME=1;",
            "TEST_RUN_STIM_LIST=STIMULUS_ID=1,QUESTION_NUM=1,SOUND_NUM=1,SOUND_LONG=0.05,STOP_TIME=0;"};
}

} // namespace

TEST_F(LocalServiceTest, ASubjectAddedWhileItRunsJoinsTheOpenRun) {
    // --subjects 1 starts the program with one simulated subject, which is why only S01 is
    // expected at first.
    Start({"--write-settings", root->file("projects"), "--subjects", "1"});
    QString folder, url, id, password;
    // The last argument is false here but true in Start; only the URL is needed from the file.
    LoadOptionSettings(folder, url, id, password, false);
    const std::string base = url.toStdString();
    const ReplyRecord started =
        ParseKeyValueText(Post(base + "startTest", QStringList{"USER_ID=operator"} + RunLists()));
    // EXEC_SEQ from the startTest reply identifies the run; every later returnTestResult post
    // names it as TEST_RUN_SEQ.
    const QString seq = ReplyValue(started, "EXEC_SEQ");
    ASSERT_FALSE(seq.isEmpty());
    // Polls the run's results and lists the ANSWERER_ID of each record, in the list's key order,
    // so a subject shows up once it has joined the run.
    const auto answerers = [&] {
        ReplyRecordList records;
        ParseRecordListText(Post(base + "returnTestResult", {"TEST_RUN_SEQ=" + seq}), records);
        QStringList ids;
        for (const auto& [n, record] : records)
            ids << ReplyValue(record, "ANSWERER_ID");
        return ids;
    };
    ASSERT_TRUE(PumpUntil([&] { return answerers() == QStringList{"S01"}; }));
    ::kill(pid_t(service.processId()), SIGUSR1);
    EXPECT_TRUE(PumpUntil([&] { return answerers() == QStringList({"S01", "S02"}); }));
}

// A project named at the start is in the library as if it had been uploaded: listed with
// its title in the first category. A file that is no project stops the start with its
// cause.
TEST_F(LocalServiceTest, ItsLibraryHoldsTheProjectsItIsGiven) {
    // The project is saved in a block of its own, so the CProject is gone before the program reads
    // the file.
    const QString given = root->file("given.tmv");
    {
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(0);
        p.GetGeneral()->title = QStringLiteral("Given");
        p.SetFileName(given);
        ASSERT_TRUE(p.Save());
    }
    // --project hands the saved file to the program's library at start.
    Start({"--write-settings", root->file("projects"), "--project", given});
    QString folder, url, id, password;
    LoadOptionSettings(folder, url, id, password, false);
    ReplyRecordList records;
    // The login fields are sent as given, and the reply is parsed as a record list; exactly one
    // record, the given project, is expected.
    ParseRecordListText(
        Post(url.toStdString() + "getProjectInfo", {"USER_ID=operator", "USER_PWD=tamvik", "OP_KBN=1"}),
        records);
    ASSERT_EQ(records.size(), 1u);
    const ReplyRecord& listed = records.begin()->second;
    EXPECT_EQ(ReplyValue(listed, "PROJECT_TITLE"), QStringLiteral("Given"));
    EXPECT_EQ(ReplyValue(listed, "PROJECT_NAME"), QStringLiteral("given.tmv"));
    EXPECT_EQ(ReplyValue(listed, "CATEGORY_NAME"), QStringLiteral("Listening"));

    // The second process gets no settings folder and a file that does not exist. It must end by
    // itself with exit code 1 and name the file on standard error.
    QProcess refused;
    refused.start(QStringLiteral(FAKESERVICE_PROGRAM), {"--project", root->file("missing.tmv")});
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_TRUE(refused.readAllStandardError().contains("missing.tmv"));
}

// The stand-in's library and two subjects on the test's service, with short delays.
class LocalServiceRunTest : public LibraryTest {
protected:
    // The AlsaTestHome object is created in the fixture's BeforeWindow hook and released in
    // TearDown only after the base teardown.
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }

    void SetUp() override {
        LibraryTest::SetUp();
        // The library keeps its files under root/service and answers on the fixture's in-process
        // service.
        localLibrary = std::make_unique<fake::LocalLibrary>(*service, root->file("service"));
        // Two subjects answer on the same service. Their first callback asks the library for the
        // style of a project seq, and their second hands each finished run to the library, so the
        // subjects depend on localLibrary for as long as they exist.
        subjects = std::make_unique<fake::SimulatedSubjects>(
            *service, 2, [this](int seq) { return localLibrary->StyleOf(seq); },
            [this](fake::SavedRun run) { localLibrary->Keep(std::move(run)); },
            fake::SimulatedSubjects::Timing{std::chrono::milliseconds(50), std::chrono::milliseconds(40)});
    }

    // The order of teardown matters. The run window is closed and the main window dropped while
    // the service is still up. The service is stopped next. Then the subjects are destroyed before
    // localLibrary, because their callbacks use it. Only then does the base fixture tear down.
    void TearDown() override {
        if (w)
            CloseTestRunWindow(*w);
        w.reset();
        service->Stop(); // no handler runs past the library and the subjects
        subjects.reset();
        localLibrary.reset();
        LibraryTest::TearDown();
        alsa.reset();
    }

    // Writes a 16-bit mono 44100 Hz WAV of 2205 samples, that is 0.05 s. Each sample has low byte
    // 0x40 and high byte 0, so in little-endian PCM every sample is 64, a faint constant signal.
    QString Wav(const QString& name) {
        const QString path = root->file(name);
        std::vector<uint8_t> data(2205 * 2, 0);
        for (size_t i = 0; i < data.size(); i += 2)
            data[i] = 0x40;
        EXPECT_TRUE(WriteWav(path, WavLayout::pcm(1, 44100, 16), data));
        return path;
    }

    // Focus and selectAll make the typed text replace the edit's whole content, and Return commits
    // it the way a user would.
    static void TypeCount(CountEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Clicks the cell, types text (the first key opens the editor) and presses Enter.
    static void TypeCell(StringGrid* grid, int col, int row, const QString& text) {
        // The cell is scrolled into view first, because visualRect gives a usable click point only
        // for a visible cell.
        grid->scrollTo(grid->model()->index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, col)).center());
        // With a null widget, QTest sends the keys to the widget that has the focus. The first key
        // opens the cell editor, which then takes focus and receives the rest.
        QTest::keyClicks(nullptr, text);
        // If focus has left the grid, an editor is open, so Return commits it and the events are
        // processed. If the grid still has focus, no editor opened and nothing is pressed.
        if (QApplication::focusWidget() != grid) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
    }

    // Downloads the library's one project as a user does, by a double click on its row
    // (listed with its title); it is then the project the window has open.
    void DownloadTheOnlyProject(const QString& title, const QString& path) {
        // The download dialog is fetched before the command runs, so the script and later checks
        // act on the same object.
        TfrmPrjDownload* download = w->Online().DownloadDialog();
        Command("projectDownload", download, [&] {
            StringGrid* grid = Control<StringGrid>(download, "ProjectListGrid");
            // Two rows means the header row plus exactly one listed project. Column 2 holds the
            // title.
            ASSERT_EQ(grid->RowCount(), 2);
            EXPECT_EQ(grid->Cell(2, 1), title);
            DoubleClick(grid, 2, 1);
            EXPECT_TRUE(Settled(download));
        });
        // The path is checked only after the command has returned, once the downloaded file has
        // been opened in the window. On a mismatch, every message shown so far is printed.
        ASSERT_EQ(w->Project().GetFileName(), path) << ShownTexts().join(" | ").toStdString();
    }

    // Runs script in the upload dialog that the Upload command makes and shows.
    void Upload(const std::function<void(TfrmPrjUpload*)>& script) {
        // The dialog shows once an unsaved project has been written.
        bool ran = false;
        // Timers posted with scope as their context object are dropped when scope is destroyed at
        // return, so a pending retry cannot call whenShown after this frame is gone.
        QObject scope;
        // whenShown captures itself by reference so that it can re-post itself. This is valid
        // because the std::function lives until Upload returns.
        std::function<void()> whenShown = [&] {
            TfrmPrjUpload* d = w->Online().UploadDialog();
            // The Upload command may first save the project, so the dialog can be missing or
            // hidden for a while. The check is retried every millisecond from inside the command's
            // own event loop.
            if (!d || !d->isVisible()) {
                QTimer::singleShot(1, &scope, whenShown);
                return;
            }
            ran = true;
            ASSERT_TRUE(Settled(d)) << "the dialog's look-ups never ended";
            script(d);
            // The script is expected to close the dialog, for example through OK. Otherwise the
            // test fails and the dialog is rejected, so the command can return.
            if (d->isVisible()) {
                ADD_FAILURE() << "the upload dialog stayed open: " << ShownTexts().join(" | ").toStdString();
                d->reject();
            }
        };
        // The first check is posted before the trigger, because triggering blocks in the command's
        // modal loop, and the posted timer runs inside it.
        QTimer::singleShot(0, &scope, whenShown);
        Find<QAction>("projectUpload")->trigger();
        // The trigger has returned by this point; ran tells whether the script ever got the
        // dialog.
        EXPECT_TRUE(PumpUntil([&] { return ran; })) << "the upload dialog never showed";
    }

    std::unique_ptr<AlsaTestHome> alsa;
    std::unique_ptr<fake::LocalLibrary> localLibrary;
    std::unique_ptr<fake::SimulatedSubjects> subjects;
};

// What a new user does first: a new project, two stimuli, a schedule, a test run that
// simulated subjects answer, the results saved on the service, the project uploaded and
// downloaded again with the results inside, their totals and an export.
TEST_F(LocalServiceRunTest, AFirstTestFromANewProjectToExportedTotals) {
    // The visible open button is the sign that the login gave full rights.
    ShowWindow();
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->isVisible(); }))
        << "full rights";
    Find<QAction>("actPrjTrn")->trigger();
    TfrmPrjInfo* info = w->InfoDialog();
    // The title is typed and OK clicked from a zero-delay timer with info as its context. It fires
    // inside the modal loop started by the next trigger, which would otherwise block the test.
    QTimer::singleShot(0, info, [info] {
        Ctl<QLineEdit>(*info, "edtPrjTitle")->setText(QStringLiteral("First test"));
        Ctl<QPushButton>(*info, "btnOK")->click();
    });
    Find<QAction>("actFilePrjInfo")->trigger();

    // Both files are dropped onto the stimulus grid at column 1, row 1. They fill rows 1 and 2,
    // which is why row 2 must show high.wav.
    ASSERT_TRUE(
        grid_input::DropFiles(Ctl<StringGrid>(*w, "asgdStimulus"), {Wav("low.wav"), Wav("high.wav")}, 1, 1));
    // Stimulus copies run asynchronously, so the grid is read only after copying has ended.
    ASSERT_TRUE(PumpUntil([&] { return !w->Stimuli().Copying(); })); // the copies run on
    ASSERT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(1, 2), QStringLiteral("high.wav"))
        << ShownTexts().join(" | ").toStdString();
    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("2"));
    TypeCount(Ctl<CountEdit>(*w, "edtTrlNumber"), QStringLiteral("3"));
    const char* const stimulus[] = {"1", "2", "1"};
    const char* const correct[] = {"1", "2", "1"};
    // For each of trials 1 to 3, schedule columns 2 to 5 receive a start wait of 0, the stimulus
    // number, a response wait of 0.5 and the correct answer. For example, trial 2 plays stimulus 2
    // and expects answer 2.
    for (int trial = 1; trial <= 3; ++trial) {
        TypeCell(Ctl<StringGrid>(*w, "asgdSchedule"), 2, trial, QStringLiteral("0"));
        TypeCell(Ctl<StringGrid>(*w, "asgdSchedule"), 3, trial, QString::fromLatin1(stimulus[trial - 1]));
        TypeCell(Ctl<StringGrid>(*w, "asgdSchedule"), 4, trial, QStringLiteral("0.5"));
        TypeCell(Ctl<StringGrid>(*w, "asgdSchedule"), 5, trial, QString::fromLatin1(correct[trial - 1]));
    }
    // Two answer buttons with their captions.
    QTabBar* pages = Ctl<QTabWidget>(*w, "pgeParameter")->tabBar();
    // The tab is clicked at the centre of the tab rectangle of the page holding shtPrmButton, as a
    // user switches pages, rather than by setting the current index.
    QTest::mouseClick(
        pages, Qt::LeftButton, {},
        pages->tabRect(Ctl<QTabWidget>(*w, "pgeParameter")->indexOf(Ctl<QWidget>(*w, "shtPrmButton")))
            .center());
    TypeCount(Ctl<CountEdit>(*w, "edtTrnBtnNum"), QStringLiteral("2"));
    TypeCell(Ctl<StringGrid>(*w, "asgdTrnBtn"), 1, 1, QStringLiteral("Low"));
    TypeCell(Ctl<StringGrid>(*w, "asgdTrnBtn"), 1, 2, QStringLiteral("High"));
    const QString path = root->file("mine/first.tmv");
    QDir().mkpath(root->file("mine"));
    // The queued file name answers the Save As file dialog. The folder is made first because the
    // file is saved into it.
    ui->fileNames = {path};
    Find<QAction>("actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_TRUE(QFileInfo::exists(path)) << ShownTexts().join(" | ").toStdString();

    // The test run: both subjects join, then answer every trial while it plays.
    Find<QAction>("actExecShow")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    TfrmExecute* x = w->TestRunWindow();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    StringGrid* answers = Ctl<StringGrid>(*x, "asgdResponse");
    // Both simulated subjects have joined once their ids fill the header row. S02 appears in
    // column 1 and S01 in column 2.
    ASSERT_TRUE(PumpUntil([&] { return answers->Cell(1, 1) == "S02" && answers->Cell(2, 1) == "S01"; }));
    // The execute dialog is modal, so its OK is clicked from a timer that runs inside the dialog's
    // loop started by the Execute click.
    QTimer::singleShot(0, x, [x] { Ctl<QPushButton>(*x->findChild<TfrmExecDlg*>(), "btnOK")->click(); });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    // Play is offered once the service has taken the pass.
    ASSERT_TRUE(
        PumpUntil([&] { return x->findChild<QToolButton*>("sbtnPlay")->isEnabled() && !x->IsWaiting(); }));
    x->findChild<QToolButton*>("sbtnPlay")->click();
    // Rows 2 to 4 are the three trials in each subject's column. The run is over only when every
    // cell is filled, the window is idle and Save is enabled.
    const auto answered = [&] {
        for (int col = 1; col <= 2; ++col)
            for (int row = 2; row <= 4; ++row)
                if (answers->Cell(col, row).isEmpty())
                    return false;
        return x->WindowState() == ExecWindowIdle && x->findChild<QPushButton*>("btnSave")->isEnabled();
    };
    ASSERT_TRUE(PumpUntil(answered)) << ShownTexts().join(" | ").toStdString();
    // S01 misses trial 3 and S02 trial 2: each is right two times in three.
    EXPECT_EQ(answers->Cell(2, 4), QStringLiteral("2"));
    EXPECT_EQ(answers->Cell(1, 3), QStringLiteral("1"));
    // Row 5 holds each subject's score: 2 right out of 3 is 66.666…%, which is shown rounded to
    // two decimals as 66.67.
    EXPECT_EQ(answers->Cell(1, 5), QStringLiteral("66.67"));
    EXPECT_EQ(answers->Cell(2, 5), QStringLiteral("66.67"));
    // The queued Yes answers the question asked by Save about keeping the result. After the click,
    // the library must hold exactly one saved run.
    ui->answers.push_back(UiServices::Answer::Yes);
    x->findChild<QPushButton*>("btnSave")->click();
    ASSERT_TRUE(PumpUntil([&] { return !x->IsWaiting(); }));
    EXPECT_EQ(localLibrary->SavedRunCount(), 1u);
    x->findChild<QPushButton*>("btnEnd")->click();
    ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr; }))
        << ShownTexts().join(" | ").toStdString();

    // Upload into a category of the library, then download it: the results come with it.
    ui->messages.clear();
    Upload([&](TfrmPrjUpload* d) {
        Control<QComboBox>(d, "CategoryComboBox")->setFocus();
        // Typing a letter into a combo box selects the first entry that starts with it. The "L"
        // choice is why the download lands in the library's Listening folder.
        QTest::keyClicks(Control<QComboBox>(d, "CategoryComboBox"), QStringLiteral("L"));
        QTest::keyClicks(Control<QComboBox>(d, "ContentComboBox"), QStringLiteral("T"));
        ClickAndSettle(d, Control<QPushButton>(d, "OkBtn"));
    });
    // Message 1, the second one shown since the clear, must report the finished upload.
    ASSERT_EQ(ShownTexts().value(1), QStringLiteral("The upload of the project file is completed."))
        << ShownTexts().join(" | ").toStdString();
    // The library folder from Option.ini plus the category name plus the file name is where a
    // download is stored.
    const QString downloaded = library + QStringLiteral("Listening/first.tmv");
    DownloadTheOnlyProject(QStringLiteral("First test"), downloaded);
    // The dialog pointer is kept, because the later synchronisation reopens the same dialog.
    TfrmPrjDownload* download = w->Online().DownloadDialog();

    // The result viewer on the run's answers: totals and their export.
    QAction* results = Find<QAction>("actExecResult");
    ASSERT_TRUE(results->isEnabled());
    results->trigger();
    TfrmResult* r = w->Results().ResultWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r));
    // Two rows means the header plus the one result the downloaded project carries.
    ASSERT_EQ(r->findChild<StringGrid*>("asgdRstList")->RowCount(), 2) << "one result";
    // The header cell holds the column name and the subject id on two lines, joined by CR LF.
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0), QStringLiteral("SubjectID\r\nS01"));
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 3), QStringLiteral("2"))
        << "S01 missed trial 3";
    r->findChild<StringGrid*>("asgdRstList")->setFocus();
    grid_input::ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1);
    bool totalled = false;
    // The total dialog is modal, so OK is clicked from a timer that fires inside its loop.
    // totalled is therefore already true when the mouse click returns.
    QTimer::singleShot(0, r, [&] {
        QTRY_VERIFY(r->findChild<TfrmRstDlg*>()->isVisible());
        Ctl<QPushButton>(*r->findChild<TfrmRstDlg*>(), "btnOK")->click();
        totalled = true;
    });
    ASSERT_TRUE(r->findChild<QAction*>("actTotalRst")->isEnabled());
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnTotalRst"), Qt::LeftButton);
    ASSERT_TRUE(totalled);
    StringGrid* totals = r->findChild<StringGrid*>("asgdTtlData");
    QStringList shown;
    for (int row = 0; row < totals->RowCount(); ++row)
        for (int col = 0; col < totals->ColCount(); ++col)
            shown << totals->Cell(col, row);
    EXPECT_TRUE(shown.contains(QStringLiteral("66.67"))) << shown.join(" ").toStdString();
    const QString csv = root->file("totals.csv");
    // The file name is queued without an extension, and type 1 is picked in the save dialog; the
    // export is expected to add ".csv".
    ui->fileNames = {root->file("totals")};
    ui->fileTypes = {1};
    ASSERT_TRUE(r->findChild<QAction*>("actExportRstTotal")->isEnabled());
    r->findChild<QAction*>("actExportRstTotal")->trigger();
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly)) << ShownTexts().join(" | ").toStdString();
    const QByteArray bytes = exported.readAll();
    // The export is read as UTF-16 after skipping its first two bytes. The length in characters is
    // half the remaining byte count.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.contains(QStringLiteral("66.67"))) << text.toStdString();
    r->close();

    // Uploaded again and synchronised, the project still holds the run once.
    ui->messages.clear();
    Upload([&](TfrmPrjUpload* d) {
        // The overwrite box already offers the project's own earlier upload, so clicking OK
        // replaces it rather than adding a second project.
        EXPECT_EQ(Control<QComboBox>(d, "uwagakiComboBox")->currentText(), QStringLiteral("first.tmv"))
            << "its own upload, overwritten";
        ClickAndSettle(d, Control<QPushButton>(d, "OkBtn"));
    });
    Command("projectDownload", download, [&] {
        // AllsyncBtn synchronises every library project into the local folder. The dialog is then
        // rejected so that the command returns.
        ClickAndSettle(download, Control<QPushButton>(download, "AllsyncBtn"));
        download->reject();
    });
    EXPECT_EQ(ShownTexts().value(ShownTexts().size() - 1),
              QStringLiteral("The download of the project file is completed."));
    // The synchronised file is opened fresh from disk rather than through the window. One response
    // shows that a second upload and download do not duplicate the run.
    CProject synchronised;
    synchronised.SetFileName(downloaded);
    ASSERT_TRUE(synchronised.Open());
    EXPECT_EQ(synchronised.GetResponseCount(), 1);
}

// Each subject answers in the form the project's method asks for, read from the project
// file the run names; training subjects are now and then wrong.
TEST_F(LocalServiceRunTest, SubjectsAnswerInTheFormOfTheMethod) {
    // Each case pairs a method number with a regular expression that every answer given under it
    // must match in full.
    struct Case {
        int method;
        const char* pattern;
    };
    // The patterns follow what each project gets below: three button labels, two SD scales (one
    // signed digit each), two pair labels, four category labels, and for method 4 a number that
    // may end in .5.
    const Case cases[] = {
        {0, "^[1-3]$"}, {1, "^(-?[0-3]){2}$"}, {2, "^[12]$"}, {3, "^[1-4]$"}, {4, "^[0-9]+(\\.5)?$"},
    };
    // The base URL is the service's operation URL with an empty operation; each post appends the
    // operation name to it.
    const std::string base = service->OperationUrl("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const QString path = root->file(QStringLiteral("method%1.tmv").arg(c.method));
        {
            CProject p;
            ASSERT_TRUE(p.New());
            p.SetMethod(c.method);
            CExperimentParameter& e = *p.GetExperimentParameter();
            // Each setter applies only where the method's parameter object exists, so one loop
            // body suits every method.
            if (CExpTraining* t = e.GetTraining())
                t->buttonLabels = {"a", "b", "c"};
            if (CExpSD* sd = e.GetSD())
                sd->scales = {{"warm", "cold"}, {"soft", "hard"}};
            if (CExpCategory* pair = e.GetPair())
                pair->buttonLabels = {"first", "second"};
            if (CExpCategory* category = e.GetCategory())
                category->buttonLabels = {"1", "2", "3", "4"};
            p.SetFileName(path);
            ASSERT_TRUE(p.Save());
        }
        const QStringList login{"USER_ID=user", "USER_PWD=secret"};
        // getTmvInfo registers the file by its path and returns TMV_SEQ. startTest sends it as
        // PROJECT_SEQ, and the subjects use it to read the project file and its method.
        const QString project = ReplyValue(
            ParseKeyValueText(Post(base + "getTmvInfo", login + QStringList{"TMV_NAME=" + path})), "TMV_SEQ");
        QString list = "TEST_RUN_LIST=", stimuli = "TEST_RUN_STIM_LIST=", pass = "QUESTION_LIST=";
        // The correct answer for trial n is n % 3 + 1. Trials 1 to 4 therefore expect 2, 3, 1 and
        // 2.
        for (int n = 1; n <= 4; ++n) {
            list += QStringLiteral(
                        "QUESTION_NUM=%1,QUESTION_STATUS=0,REPEAT_NUM=1,START_WAIT_TIME=0,LIMIT_TIME=1,"
                        "CORRECT_QUES_ID=%2,SHOW_TIME=1;")
                        .arg(n)
                        .arg(n % 3 + 1);
            stimuli +=
                QStringLiteral("STIMULUS_ID=1,QUESTION_NUM=%1,SOUND_NUM=1,SOUND_LONG=0.05,STOP_TIME=0;")
                    .arg(n);
            pass += QStringLiteral("QUESTION_NUM=%1,QUSETION_STATUS=1;").arg(n);
        }
        const QString run =
            ReplyValue(ParseKeyValueText(Post(base + "startTest",
                                              login + QStringList{"PROJECT_SEQ=" + project, list, stimuli})),
                       "EXEC_SEQ");
        const QStringList seq{"TEST_RUN_SEQ=" + run};
        ReplyRecordList records;
        // Each of the two subjects adds one record as it joins, so two records mean both have
        // joined.
        ASSERT_TRUE(PumpUntil([&] {
            ParseRecordListText(Post(base + "returnTestResult", login + seq), records);
            return records.size() == 2;
        })) << "both subjects joined";
        // The pass is prepared, and then each of the four trials is started with QUESTION_STATUS=2
        // and round 1.
        Post(base + "prepareTest", login + seq + QStringList{pass});
        for (int n = 1; n <= 4; ++n)
            Post(base + "enforcementTest", login + seq +
                                               QStringList{QStringLiteral("QUESTION_NUM=%1").arg(n),
                                                           "QUESTION_STATUS=2", "RUN_ROUND_NUM=1"});
        // Eight records means two subjects times four trials, all answered.
        ASSERT_TRUE(PumpUntil([&] {
            ParseRecordListText(Post(base + "returnTestResult", login + seq), records);
            return records.size() == 8;
        }));
        int wrong = 0;
        for (const auto& [index, record] : records) {
            const QString answer = ReplyValue(record, "ANSWER");
            EXPECT_TRUE(QRegularExpression(c.pattern).match(answer).hasMatch()) << answer.toStdString();
            // The bool comparison adds 1 for each answer that differs from that trial's n % 3 + 1.
            wrong += answer != QString::number(ReplyValue(record, "QUESTION_NUM").toInt() % 3 + 1);
        }
        // The count of wrong answers is checked only for method 0: 2 out of 8 answers.
        if (c.method == 0) {
            EXPECT_EQ(wrong, 2) << "each subject misses one trial in four";
        }
    }
}

// The download mark tells the projects that the local library holds as the library hands
// them out: one just downloaded shows it at the next search, and again once downloaded
// after the service has kept a run of it (the results come inside the archive).
TEST_F(LocalServiceRunTest, AProjectJustDownloadedIsMarkedAtTheNextSearch) {
    const QString mine = root->file(QStringLiteral("mine/marked.tmv"));
    QDir().mkpath(root->file(QStringLiteral("mine")));
    // A local project outside the library folder is saved and opened through the file dialog's
    // queued answer, and is then uploaded.
    MakeProjectFile(mine, QStringLiteral("Marked"));
    ShowWindow();
    ui->fileNames = {mine};
    Find<QAction>("actFileOpenPrj")->trigger();
    ASSERT_EQ(w->Project().GetFileName(), mine) << ShownTexts().join(" | ").toStdString();
    Upload([&](TfrmPrjUpload* d) {
        Control<QComboBox>(d, "CategoryComboBox")->setFocus();
        QTest::keyClicks(Control<QComboBox>(d, "CategoryComboBox"), QStringLiteral("L"));
        QTest::keyClicks(Control<QComboBox>(d, "ContentComboBox"), QStringLiteral("T"));
        ClickAndSettle(d, Control<QPushButton>(d, "OkBtn"));
    });
    ASSERT_EQ(ShownTexts().value(ShownTexts().size() - 1),
              QStringLiteral("The upload of the project file is completed."));

    TfrmPrjDownload* download = w->Online().DownloadDialog();
    const QString mark = QStringLiteral("✓");
    // The lambda downloads by a double click and searches again. The first listing must be
    // unmarked and the second marked, so both the change and its reason are checked each time it
    // runs.
    const auto downloadAndSearchAgain = [&](const char* when) {
        SCOPED_TRACE(when);
        Command("projectDownload", download, [&] {
            StringGrid* grid = Control<StringGrid>(download, "ProjectListGrid");
            ASSERT_EQ(grid->RowCount(), 2);
            // Column 1 carries the download mark, and it is empty while the local file differs
            // from what the library hands out.
            EXPECT_EQ(grid->Cell(1, 1).toStdString(), "") << "the local copy is not the library's";
            DoubleClick(grid, 2, 1); // downloads and opens it
            EXPECT_TRUE(Settled(download));
        });
        // Downloading opens the library copy in the Listening folder, not the original under
        // mine/.
        ASSERT_EQ(w->Project().GetFileName(), library + QStringLiteral("Listening/marked.tmv"))
            << ShownTexts().join(" | ").toStdString();
        Command("projectDownload", download, [&] {
            StringGrid* grid = Control<StringGrid>(download, "ProjectListGrid");
            ASSERT_EQ(grid->RowCount(), 2);
            EXPECT_EQ(grid->Cell(1, 1).toStdString(), mark.toStdString())
                << "the copy just downloaded, " << QFileInfo(library + "Listening/marked.tmv").size()
                << " bytes";
            download->reject();
        });
    };
    downloadAndSearchAgain("first download");

    // Uploaded again from the library's copy: that copy is what the library holds now.
    Upload([&](TfrmPrjUpload* d) {
        // The overwrite box defaults to the library project of the same name.
        EXPECT_EQ(Control<QComboBox>(d, "uwagakiComboBox")->currentText(), QStringLiteral("marked.tmv"));
        ClickAndSettle(d, Control<QPushButton>(d, "OkBtn"));
    });
    ASSERT_EQ(ShownTexts().value(ShownTexts().size() - 1),
              QStringLiteral("The upload of the project file is completed."));
    Command("projectDownload", download, [&] {
        StringGrid* grid = Control<StringGrid>(download, "ProjectListGrid");
        ASSERT_EQ(grid->RowCount(), 2);
        // After uploading from the library's copy, the local file and the library's file match, so
        // the mark shows without any new download.
        EXPECT_EQ(grid->Cell(1, 1).toStdString(), mark.toStdString()) << "the copy just uploaded";
        download->reject();
    });

    int projectSeq = 0;
    Command("projectDownload", download, [&] {
        // Column 7 of the project's row holds its seq in the library; the listing is read and the
        // dialog rejected.
        projectSeq = Control<StringGrid>(download, "ProjectListGrid")->Cell(7, 1).toInt();
        download->reject();
    });
    ASSERT_GT(projectSeq, 0);
    // A run is handed to the library directly, with no window involved. This changes what the
    // library hands out for the project, so the next search must show no mark until it is
    // downloaded again.
    fake::SavedRun run;
    run.runSeq = 1;
    run.projectSeq = projectSeq;
    run.date = 45000.5;
    run.trials = {fake::RunTrial{1, 1, 0.0, 1.0, 1, {1}, {}}};
    run.subjects = {fake::SubjectAnswers{"S01", {{1, "1"}}}};
    localLibrary->Keep(run);
    downloadAndSearchAgain("after a saved run");
}

// A library project that carries a questionnaire, as the library hands it out: downloaded,
// run through Run > Questionnaire on its schedule's answer grid (the questionnaire itself
// is not asked on the service), Execute announces the pass, the subjects answer it, Save
// keeps the run, and the next download brings it back as the project's stored result,
// with the questionnaire as it was and no questionnaire answers made up.
TEST_F(LocalServiceRunTest, AQuestionnaireRunOfALibraryProjectKeepsTheRunItPlayed) {
    const QString source = root->file(QStringLiteral("upload/asked.tmv"));
    QDir().mkpath(root->file(QStringLiteral("upload")));
    {
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(0);
        p.GetGeneral()->title = QStringLiteral("Asked");
        p.GetExperimentParameter()->GetTraining()->buttonLabels = {"Low", "High"};
        ASSERT_TRUE(p.SetStimulusCount(2));
        // An empty return from SetStimulusFile counts as failure. Each WAV is attached to one of
        // the two stimulus slots.
        ASSERT_FALSE(p.SetStimulusFile(0, Wav("low.wav"), false).isEmpty());
        ASSERT_FALSE(p.SetStimulusFile(1, Wav("high.wav"), false).isEmpty());
        CSchedule* s = p.AddSchedule(nullptr);
        s->name = QStringLiteral("Only");
        s->SetTrialCount(2);
        s->SetStimulusCount(1);
        // Trial i plays stimulus i + 1, waits 0.5 for the answer and expects i + 1. With two
        // trials, the answer rows are 2 and 3.
        for (int i = 0; i < 2; ++i) {
            CTrial& t = s->trials[size_t(i)];
            t.startWait = 0.0;
            t.stimuli = {i + 1};
            t.responseWait = 0.5;
            t.correctAnswer = i + 1;
        }
        CQuestionnaire* q = p.GetQuestionnaire();
        q->SetTermCount(4);
        const char* const items[][2] = {{"Age", "How old are you?"},
                                        {"Ear", "Which ear hears better?"},
                                        {"Years", "Years of training?"},
                                        {"Note", "Anything else?"}};
        // The kinds line up with the items: Age and Years are numbers, Ear is a selection and Note
        // is text. Only the selection term gets choices.
        const int kinds[] = {QuestionnaireTermNumber, QuestionnaireTermSelection, QuestionnaireTermNumber,
                             QuestionnaireTermText};
        for (int i = 0; i < 4; ++i) {
            CQuestionnaireTerm* term = q->GetTerm(i);
            term->itemName = QString::fromLatin1(items[i][0]);
            term->question = QString::fromLatin1(items[i][1]);
            term->kind = kinds[i];
            if (term->kind == QuestionnaireTermSelection)
                term->choices = {"left", "right"};
        }
        p.SetFileName(source);
        ASSERT_TRUE(p.Save());
    }
    QString error;
    // A seq greater than 0 means the library took the file; on failure, error holds the cause.
    ASSERT_GT(localLibrary->AddProject(source, 1, "1", error), 0) << error.toStdString();

    ShowWindow();
    const QString downloaded = library + QStringLiteral("Listening/asked.tmv");
    DownloadTheOnlyProject(QStringLiteral("Asked"), downloaded);
    // The four terms must survive the download before the questionnaire run starts.
    ASSERT_EQ(w->Project().GetQuestionnaire()->GetTermCount(), 4);

    // The run shows the schedule's trials, and its subjects join as in a test run.
    QAction* questionnaire = Find<QAction>("actExecQst");
    ASSERT_TRUE(questionnaire->isEnabled());
    questionnaire->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    TfrmExecute* x = w->TestRunWindow();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    StringGrid* answers = Ctl<StringGrid>(*x, "asgdResponse");
    EXPECT_TRUE(answers->isVisible());
    EXPECT_EQ(Ctl<QComboBox>(*x, "cboSchedule")->currentText(), QStringLiteral("Only"));
    // The subjects join as in a test run, S02 in column 1 and S01 in column 2.
    ASSERT_TRUE(PumpUntil([&] { return answers->Cell(1, 1) == "S02" && answers->Cell(2, 1) == "S01"; }));

    // Execute asks for the trials and announces them; Play runs them and the answers come.
    bool asked = false;
    // asked records whether the execute dialog was visible when the timer ran inside its modal
    // loop. The dialog is then confirmed with OK.
    QTimer::singleShot(0, x, [x, &asked] {
        asked = x->findChild<TfrmExecDlg*>()->isVisible();
        Ctl<QPushButton>(*x->findChild<TfrmExecDlg*>(), "btnOK")->click();
    });
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(asked) << "Execute asked nothing";
    ASSERT_TRUE(PumpUntil([&] {
        return x->findChild<QToolButton*>("sbtnPlay")->isEnabled() && !x->IsWaiting();
    })) << ShownTexts().join(" | ").toStdString();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] {
        for (int col = 1; col <= 2; ++col)
            for (int row = 2; row <= 3; ++row)
                if (answers->Cell(col, row).isEmpty())
                    return false;
        return x->WindowState() == ExecWindowIdle && x->findChild<QPushButton*>("btnSave")->isEnabled();
    })) << ShownTexts().join(" | ").toStdString();
    // Yes answers Save's keep question. The run is kept once, and Save is disabled afterwards.
    ui->answers.push_back(UiServices::Answer::Yes);
    x->findChild<QPushButton*>("btnSave")->click();
    ASSERT_TRUE(PumpUntil([&] { return !x->IsWaiting(); }));
    EXPECT_EQ(localLibrary->SavedRunCount(), 1u);
    EXPECT_FALSE(x->findChild<QPushButton*>("btnSave")->isEnabled()) << "saved";
    x->findChild<QPushButton*>("btnEnd")->click();
    ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr; }))
        << ShownTexts().join(" | ").toStdString();
    // Save's question must be the only message shown during the whole questionnaire run.
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("Is the experimental result kept?")})
        << "only the question of the Save";

    // The library's copy holds the run as a stored result of the schedule's two trials.
    // The saved run marked the project changed: the download asks, and its changes go.
    ui->messages.clear();
    // The No is for the question about saving the changed project before it is replaced by the
    // download. An empty queue afterwards shows the question was asked.
    ui->answers.push_back(UiServices::Answer::No);
    DownloadTheOnlyProject(QStringLiteral("Asked"), downloaded);
    EXPECT_TRUE(ui->answers.empty()) << "the question to save the changes";
    CProject& stored = w->Project();
    ASSERT_EQ(stored.GetResponseCount(), 1);
    const CResponse* run = stored.GetResponse(0);
    // The stored result holds the schedule's two trials and one answer list per subject. Each list
    // has two non-empty answers.
    EXPECT_EQ(run->schedule.GetTrialCount(), 2);
    ASSERT_EQ(run->terminalResponses.size(), 2u);
    for (const CTerminalResponse& subject : run->terminalResponses) {
        ASSERT_EQ(subject.answers.size(), 2u);
        EXPECT_FALSE(subject.answers[0].isEmpty() || subject.answers[1].isEmpty());
    }
    // No questionnaire results are stored, while the questionnaire's four terms remain in the
    // project.
    EXPECT_EQ(stored.GetQuestionnaireResultsCount(), 0);
    EXPECT_EQ(stored.GetQuestionnaire()->GetTermCount(), 4);
    EXPECT_TRUE(Find<QAction>("actExecResult")->isEnabled()) << "the result is offered";
}
