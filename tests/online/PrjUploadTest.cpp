// The Upload command and its dialog: the look-ups, the checks, the parameter file and the
// multipart post as the service receives them.
#include "FindControl.h"
#include "LibraryFixture.h"
#include "UserEdits.h"

#include "PrjUploadUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* kCategories = "CATEGORY_SEQ=1,CATEGORY_NAME=Piano,CTGR_LEVEL=2\r\n"
                          "CATEGORY_SEQ=2,CATEGORY_NAME=Voice,CTGR_LEVEL=4\r\n";
const char* kTags = "TAG_DETAIL_ID=T1,TAG_NAME_JP=Tones\r\nTAG_DETAIL_ID=T2,TAG_NAME_JP=Noise\r\n";

// Everything written to standard error while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const QString& path) : m_path(path) {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Restores standard error even when Text() is never called, so a failing test cannot leave
    // later output going into the file.
    ~StderrCapture() { Restore(); }
    // Restores first, so that everything written during the capture is flushed into the file
    // before it is read. Later writes go to the real stream again. An unreadable file gives an
    // empty array.
    QByteArray Text() {
        Restore();
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Can run more than once: m_saved of -1 marks the capture as already ended. The flush sends
    // the last buffered text into the file before descriptor 2 is switched back.
    void Restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QString m_path;
    // A duplicate of the original descriptor 2 while the capture runs, and -1 once it has been
    // restored.
    int m_saved = -1;
};

} // namespace

// A fixture that opens a project, runs the Upload command against the fake service and inspects
// the dialog, the requests and the files the upload leaves behind.
class PrjUploadTest : public LibraryTest {
protected:
    // Both set-up look-ups get the canned lists. The project's name and title contain '+' and '='
    // so the tests can see how each request carries them.
    void SetUp() override {
        LibraryTest::SetUp();
        service->SetReply("searchCategoryList", kCategories);
        service->SetReply("getMasterInfo", kTags);
        projectPath = root->file(QStringLiteral("Tone+set.TMV"));
        projectBytes = MakeProjectFile(projectPath, QStringLiteral("Pitch+Level=1"));
    }
    // Opens the project file through the Open command.
    void OpenProject() {
        // The Open command takes its file name from ui->fileNames. A window title ending with the
        // path shows that the project really opened.
        ShowWindow();
        ui->fileNames.push_back(projectPath);
        Find<QAction>("actFileOpenPrj")->trigger();
        ASSERT_TRUE(w->windowTitle().endsWith(projectPath));
    }
    // The dialog of the latest Upload command. It is null before the first one, which is why
    // Upload tests for that.
    TfrmPrjUpload* dialog() const { return w->Online().UploadDialog(); }
    template <class T> T* Control(const char* name) const { return LibraryTest::Control<T>(dialog(), name); }
    // The command runs the dialog modally, so the script cannot run after trigger() returns. It
    // has to run from a timer that fires inside the dialog's event loop.
    void Upload(std::function<void()> script) {
        // The command makes a new dialog, shown once an unsaved project has been written:
        // the script finds it once it is shown.
        bool ran = false;
        // The context object of every pending single-shot timer. Those timers are dropped when
        // Upload returns, so none can fire later against the dead locals that whenShown refers to.
        QObject scope;
        // Re-arms itself every 1 ms until a dialog exists and is visible. An unsaved project is
        // first written through a save, so the dialog may appear only after several turns.
        std::function<void()> whenShown = [&] {
            if (!dialog() || !dialog()->isVisible()) {
                QTimer::singleShot(1, &scope, whenShown);
                return;
            }
            ran = true;
            // The look-ups that fill the combo boxes must have ended, or the script would see
            // half-filled controls.
            ASSERT_TRUE(Settled(dialog())) << "the dialog's look-ups never ended";
            script();
            // Rejecting here lets the modal command return, so a faulty script fails the test
            // instead of hanging it.
            if (dialog()->isVisible()) {
                ADD_FAILURE() << "the script left the upload dialog open";
                dialog()->reject();
            }
        };
        // Queued before trigger(), so the first check runs inside the loop that trigger() enters.
        QTimer::singleShot(0, &scope, whenShown);
        Find<QAction>("projectUpload")->trigger();
        EXPECT_TRUE(PumpUntil([&] { return ran; })) << "the upload dialog never showed";
    }
    // Key clicks pick an item by its first letter. "V" gives Voice (CATEGORY_SEQ 2, level 4) and
    // "T" gives Tones (T1).
    void ChooseCategoryAndContent() {
        Control<QComboBox>("CategoryComboBox")->setFocus();
        QTest::keyClicks(Control<QComboBox>("CategoryComboBox"), QStringLiteral("V"));
        QTest::keyClicks(Control<QComboBox>("ContentComboBox"), QStringLiteral("T"));
    }
    // Returns once the dialog has settled, so the confirmation, the requests and the final message
    // are all in place for the checks after it.
    void ClickOk() { ClickAndSettle(dialog(), Control<QPushButton>("OkBtn")); }
    static QString ParameterFile() { return TfrmPrjUpload::ParameterFilePath(); }
    // The temporary copies of the project that the post sends; part 0's file name starts with the
    // temp path and "/TAM". An empty list means no copy was left behind.
    QStringList TemporaryCopies() const {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("TAM*")}, QDir::Files);
    }

    QString projectPath;
    // The bytes part 0 must carry. The first test reloads them after saving, because the save
    // rewrites the file.
    QByteArray projectBytes;
};

TEST_F(PrjUploadTest, OverwriteUploadWritesTheParameterFileAndPostsBothParts) {
    OpenProject();
    // A newline and an '=' in the instruction. The parameter file keeps the bare newline but
    // writes "a&=b", while its own lines end in CRLF.
    Ctl<QPlainTextEdit>(*w, "memExplain")->setPlainText(QStringLiteral("Listen.\nThen a=b."));
    Find<QAction>("actFileSavePrj")->trigger(); // nothing left unsaved
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_FALSE(w->IsModified());
    {
        QFile saved(projectPath); // what the upload sends is the file as now saved
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        projectBytes = saved.readAll();
    }
    // The first record is no candidate; the project's own earlier upload follows it.
    service->SetReply("getTmvTitleInfo",
                      "TMV_NAME=else.TMV,CATEGORY_SEQ=1,TAG1_ID=T1,API_RESULT=0,API_MESSAGE=\r\n"
                      "TMV_NAME=Tone+set.TMV,CATEGORY_SEQ=2,TAG1_ID=T2,API_RESULT=1,"
                      "API_MESSAGE=E00030\r\n");
    // TMV_SEQ=77 is the number that the parameter file's TMV_SEQ must then carry.
    service->SetReply("getTmvInfo", "API_RESULT=1,API_MESSAGE=E00030,TMV_SEQ=77");
    QByteArray sentInfo;
    bool infoPrivate = false;
    // Runs while the post is in flight, the only time the parameter file must exist. The mask 0777
    // drops the file-type bits, so the permission bits must be exactly 0600.
    service->SetHandler("setProjectInfo", [&](const fake::FakeRequest&) {
        // While the post runs, the parameter file is there for its owner alone.
        struct stat st {};
        infoPrivate =
            ::stat(ParameterFile().toLocal8Bit().constData(), &st) == 0 && (st.st_mode & 0777) == 0600;
        return fake::FakeReply::Text("API_RESULT=0,API_MESSAGE=");
    });
    bool uploadShownWhole = false;
    // Captures standard error for the whole upload, up to errors.Text() below.
    StderrCapture errors(root->file(QStringLiteral("stderr.txt")));
    Upload([&] {
        // No parameter file before OK; it is written only for the post.
        EXPECT_FALSE(QFile::exists(ParameterFile()));
        EXPECT_EQ(Control<QLabel>("ProjectFileLbl")->text(), projectPath);
        EXPECT_EQ(Control<QLabel>("ProjectTitleLbl")->text(), QStringLiteral("Pitch+Level=1"));
        const auto titles = service->Last("getTmvTitleInfo");
        // The exact fields, in this order, and no others.
        EXPECT_EQ(titles.FieldNames(),
                  (std::vector<std::string>{"USER_ID", "USER_PWD", "TMV_TITLE", "CTGR_LEVEL", "CATEGORY_SEQ",
                                            "TAG1_ID", "TMV_NAME"}));
        // This look-up carries '+' as '<'. TMV_NAME is the full path with its first '+' changed,
        // for example ".../Tone+set.TMV" to ".../Tone<set.TMV".
        EXPECT_EQ(titles.Field("TMV_TITLE"), "Pitch<Level=1");
        EXPECT_EQ(titles.Field("TMV_NAME"),
                  projectPath.toStdString().replace(projectPath.indexOf('+'), 1, "<"));
        // The candidate is the second record: chosen, locked, and its category and tag shown.
        ASSERT_EQ(Control<QComboBox>("uwagakiComboBox")->count(), 2);
        EXPECT_EQ(Control<QComboBox>("uwagakiComboBox")->itemText(0), QStringLiteral("New"));
        EXPECT_EQ(Control<QComboBox>("uwagakiComboBox")->currentText(), QStringLiteral("Tone+set.TMV"));
        EXPECT_FALSE(Control<QComboBox>("uwagakiComboBox")->isEnabled());
        EXPECT_EQ(Control<QComboBox>("CategoryComboBox")->currentText(), QStringLiteral("Voice"));
        // Voice's CTGR_LEVEL from kCategories.
        EXPECT_EQ(Control<QLabel>("DifficultyLbl")->text(), QStringLiteral("4"));
        EXPECT_EQ(Control<QComboBox>("ContentComboBox")->currentText(), QStringLiteral("Noise"));

        EXPECT_FALSE(Control<QProgressBar>("ProgressBar1")->isVisible());
        // The bar follows each direction of the post: the announced size, then the bytes sent.
        QObject::connect(Control<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged, [&](int value) {
            // Only a maximum larger than the file itself can be the whole multipart post rather
            // than the reply, and the flag is set only when the bar reaches that maximum.
            if (Control<QProgressBar>("ProgressBar1")->maximum() > projectBytes.size() &&
                value == Control<QProgressBar>("ProgressBar1")->maximum())
                uploadShownWhole = true;
        });
        // A click near the left edge, at mid height, ticks the box. That is why the parameter file
        // then has STIMFILE_FORCE_UPDATE_FLG=1.
        QTest::mouseClick(Control<QCheckBox>("chkForceUpdate"), Qt::LeftButton, {},
                          QPoint(6, Control<QCheckBox>("chkForceUpdate")->height() / 2));
        ClickOk();
        // The first message is the confirmation and the last is the success notice, so no warning
        // came between them.
        EXPECT_EQ(ui->messages.front().text, QStringLiteral("Is it OK to upload the project file?"));
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("The upload of the project file is completed."));
        EXPECT_FALSE(dialog()->isVisible());
    });
    // The parameter file holds USER_PWD=secret, but nothing on standard error may contain it.
    EXPECT_FALSE(errors.Text().contains("secret")) << "the password is never logged";
    EXPECT_TRUE(uploadShownWhole) << "the bar reached the size of the whole post";
    // Unlike getTmvTitleInfo, this request keeps '+' as it is. Its CATEGORY_SEQ is the candidate's
    // 2.
    EXPECT_EQ(service->Last("getTmvInfo").Field("TMV_TITLE"), "Pitch+Level=1") << "sent unchanged";
    EXPECT_EQ(service->Last("getTmvInfo").Field("CATEGORY_SEQ"), "2");

    ASSERT_EQ(service->Count("setProjectInfo"), 1u);
    const auto post = service->Last("setProjectInfo");
    EXPECT_TRUE(
        QString::fromStdString(post.Header("Content-Type")).startsWith("multipart/form-data; boundary="));
    // The post carries no Expect header at all.
    EXPECT_TRUE(post.Header("Expect").empty());
    ASSERT_EQ(post.parts.size(), 2u);
    EXPECT_EQ(post.parts[0].name, "PROJECT_FILE");
    EXPECT_EQ(post.parts[0].contentType, "application/octet-stream");
    // Part 0 is byte for byte the file as last saved.
    EXPECT_EQ(QByteArray::fromStdString(post.parts[0].content), projectBytes);
    const QString copyName = QString::fromStdString(post.parts[0].fileName);
    EXPECT_TRUE(copyName.startsWith(QDir::tempPath() + QStringLiteral("/TAM"))) << copyName.toStdString();
    EXPECT_EQ(post.parts[1].name, "PROJECT_INFO");
    EXPECT_EQ(QString::fromStdString(post.parts[1].fileName), ParameterFile());
    // Every line ends in CRLF and a blank line closes the section. '=' inside a value becomes
    // "&=". TMV_SIZE is the project file's byte count. TMV_SEQ, CATEGORY_SEQ and TAG1_ID come from
    // the candidate and its look-up. BUTTON_NUM=2 matches the two captions.
    const QString expected =
        QStringLiteral(
            "[Parameter]\r\nUSER_ID=user\r\nUSER_PWD=secret\r\nOP_KBN=2\r\nTMV_SEQ=77\r\n"
            "PROJECT_TITLE=Pitch+Level&=1\r\nCATEGORY_SEQ=2\r\nCATEGORY_NAME=Voice\r\nPROJECT_NAME=%1\r\n"
            "TEACHING_TEXT=Listen.\nThen a&=b.\r\nBUTTON_NUM=2\r\nTMV_SIZE=%2\r\n"
            "BUTTON_CAP_LIST=BTN_ID:1,BTN_CAP_NAME:Left;BTN_ID:2,BTN_CAP_NAME:Right;\r\nTAG1_ID=T2\r\n"
            "STIMFILE_FORCE_UPDATE_FLG=1\r\n\r\n")
            .arg(projectPath)
            .arg(projectBytes.size());
    // The three bytes EF BB BF are the UTF-8 byte-order mark put before the text.
    EXPECT_EQ(QByteArray::fromStdString(post.parts[1].content),
              QByteArray("\xEF\xBB\xBF") + expected.toUtf8())
        << "UTF-8 with a byte-order mark";
    EXPECT_TRUE(infoPrivate) << "tempParameter.ini is 0600";
    // The file existed during the post (infoPrivate) and is gone once the dialog has closed.
    EXPECT_FALSE(QFile::exists(ParameterFile())) << "deleted when the dialog closed";
    EXPECT_TRUE(TemporaryCopies().isEmpty()) << "the copy goes once the post has returned";
}

TEST_F(PrjUploadTest, NewIsAlwaysANewUploadAndARefusalKeepsTheDialogOpen) {
    OpenProject();
    // The only record names another project, so the list holds just "New" and stays enabled.
    service->SetReply("getTmvTitleInfo",
                      "TMV_NAME=other.TMV,CATEGORY_SEQ=1,TAG1_ID=T1,API_RESULT=1,API_MESSAGE=\r\n");
    // Only the first post is refused; the queue is then empty and later posts get the default
    // reply.
    service->QueueReply("setProjectInfo", fake::FakeReply::Text("API_RESULT=1,API_MESSAGE=E00031"));
    Upload([&] {
        EXPECT_TRUE(Control<QComboBox>("uwagakiComboBox")->isEnabled());
        EXPECT_EQ(Control<QComboBox>("uwagakiComboBox")->currentIndex(), 0);
        // -1: no category chosen, which the first OK must catch.
        EXPECT_EQ(Control<QComboBox>("CategoryComboBox")->currentIndex(), -1);
        // Nothing chosen yet: each check in its turn, nothing sent.
        ClickOk();
        // Category is checked before content; each OK stops at the first gap.
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("Please select a category."));
        Control<QComboBox>("CategoryComboBox")->setFocus();
        QTest::keyClicks(Control<QComboBox>("CategoryComboBox"), QStringLiteral("P"));
        // Piano's CTGR_LEVEL.
        EXPECT_EQ(Control<QLabel>("DifficultyLbl")->text(), QStringLiteral("2"));
        ClickOk();
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("Please select the content."));
        QTest::keyClicks(Control<QComboBox>("ContentComboBox"), QStringLiteral("T"));
        // The next confirmation is answered with Cancel, so nothing reaches the service.
        ui->answers.push_back(UiServices::Answer::Cancel);
        ClickOk();
        EXPECT_EQ(service->Count("getTmvInfo"), 0u) << "Cancel at the confirmation";

        // The service refuses: a warning, OK usable again.
        ui->messages.clear();
        ClickOk();
        // The refusal from the queued reply appears as a warning, while the dialog stays usable.
        EXPECT_EQ(ui->messages.back().text,
                  QStringLiteral(
                      "Could not be verified. Please double check \"Password\" and \"Administrator ID\"."));
        EXPECT_EQ(ui->messages.back().kind, UiServices::Kind::Warning);
        EXPECT_TRUE(dialog()->isVisible());
        EXPECT_TRUE(Control<QPushButton>("OkBtn")->isEnabled());
        // Written by the refused upload and left in place for the retry.
        EXPECT_TRUE(QFile::exists(ParameterFile())) << "kept until the dialog closes";
        // A second OK uploads again, as a new project although the service knows it.
        ClickOk();
        EXPECT_FALSE(dialog()->isVisible());
    });
    ASSERT_EQ(service->Count("setProjectInfo"), 2u);
    const std::string info = service->Last("setProjectInfo").parts[1].content;
    // OP_KBN=1 and TMV_SEQ=0, against 2 and 77 in the overwrite case. The force flag is 0 because
    // the box was never ticked.
    EXPECT_NE(info.find("\r\nOP_KBN=1\r\nTMV_SEQ=0\r\n"), std::string::npos);
    EXPECT_NE(info.find("\r\nSTIMFILE_FORCE_UPDATE_FLG=0\r\n"), std::string::npos);
}

// Each limit is tried at its length and at one more: 100 for the title, 500 for the instruction
// and 100 for a caption.
TEST_F(PrjUploadTest, LengthChecksAtTheirLimits) {
    struct Case {
        const char* what;
        QString title;
        QString instruction;
        QString caption;
        QString message; // empty: uploaded
    };
    const Case cases[] = {
        {"limits", QString(100, 't'), QString(500, 'i'), QString(100, 'c'), ""},
        {"title", QString(101, 't'), "", "c", "Please input a title within 100 characters."},
        {"instruction", "t", QString(501, 'i'), "c", "Please input description within 500 characters."},
        {"caption", "t", "", QString(101, 'c'), "Please input button caption within 100 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round rewrites the project with this title and a single caption.
        MakeProjectFile(projectPath, c.title, {c.caption});
        OpenProject();
        Ctl<QPlainTextEdit>(*w, "memExplain")->setPlainText(c.instruction);
        Find<QAction>("actFileSavePrj")->trigger(); // nothing left unsaved
        ASSERT_TRUE(SaveEnded(*w));
        // Cleared, so the counts and messages below belong to this case alone.
        service->ClearRequests();
        ui->messages.clear();
        Upload([&] {
            ChooseCategoryAndContent();
            ClickOk();
            if (!c.message.isEmpty()) {
                // Exactly one message, with no confirmation before it, so the length checks run
                // before the user is asked.
                ASSERT_EQ(ui->messages.size(), 1u);
                EXPECT_EQ(ui->messages[0].text, c.message);
                // Closes the dialog that the refusal leaves open, so Upload does not report it.
                dialog()->reject();
            }
        });
        // One post at the limits, none for any case that is over them.
        EXPECT_EQ(service->Count("setProjectInfo"), c.message.isEmpty() ? 1u : 0u);
    }
}

TEST_F(PrjUploadTest, AnUnsavedProjectIsSavedFirstAndTheDialogShowsTheSavedFile) {
    ShowWindow();
    // A new project with a title and captions but no file yet.
    Find<QAction>("actPrjTrn")->trigger();
    w->Project().GetGeneral()->title = QStringLiteral("Fresh");
    // Column 1 of every row from 1 gets a caption.
    for (int row = 1; row < Ctl<StringGrid>(*w, "asgdTrnBtn")->RowCount(); ++row)
        Ctl<StringGrid>(*w, "asgdTrnBtn")->SetCell(1, row, QStringLiteral("Button %1").arg(row));
    EditTheProject(*w);
    const QString saved = root->file(QStringLiteral("Saved.TMV"));
    // The name that the save dialog will answer before the upload dialog opens.
    ui->fileNames.push_back(saved);
    Upload([&] {
        // The dialog shows the file just written, not an empty name.
        EXPECT_EQ(Control<QLabel>("ProjectFileLbl")->text(), saved);
        dialog()->reject();
    });
    EXPECT_TRUE(QFile::exists(saved));
    // OK was never clicked, so no parameter file was made.
    EXPECT_FALSE(QFile::exists(ParameterFile()));

    // An empty caption stops the command before any save or look-up.
    Ctl<StringGrid>(*w, "asgdTrnBtn")->SetCell(1, 1, QStringLiteral("  "));
    service->ClearRequests();
    ui->messages.clear();
    Find<QAction>("projectUpload")->trigger();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Please input the button caption."));
    // The refusal comes before the first look-up.
    EXPECT_EQ(service->Count("searchCategoryList"), 0u);
}

// Only the captions of the project's own method are checked, never the hidden panel of
// another method; what is sent stays the training buttons, as for every upload.
TEST_F(PrjUploadTest, OnlyTheCaptionsOfTheProjectsMethodCount) {
    struct Case {
        const char* what;
        int method;
        std::vector<QString> captions;
        bool refused; // with IDS_548
    };
    const Case cases[] = {
        {"semantic differential", 1, {}, false},
        {"pair", 2, {"Same", "Other"}, false},
        {"category", 3, {"Low", "Mid", "High"}, false},
        {"no buttons", 4, {}, false},
        {"category with an empty caption", 3, {"Low", " ", "High"}, true},
    };
    // Keeps file names distinct when one method appears in more than one case.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++index;
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(c.method);
        p.GetGeneral()->title = QStringLiteral("Method %1").arg(c.method);
        CExperimentParameter* parameter = p.GetExperimentParameter();
        // A pair project keeps its labels on the pair panel and the others on the category panel.
        // A null panel leaves the captions untouched.
        if (CExpCategory* buttons = c.method == 2 ? parameter->GetPair() : parameter->GetCategory())
            buttons->buttonLabels = c.captions;
        p.AddSchedule(nullptr)->name = QStringLiteral("Only");
        projectPath = root->file(QStringLiteral("method%1-%2.TMV").arg(c.method).arg(index));
        p.SetFileName(projectPath);
        // Saved directly, not through the window, so OpenProject loads exactly this method and
        // these captions.
        ASSERT_TRUE(p.Save());
        OpenProject();
        service->ClearRequests();
        ui->messages.clear();
        if (c.refused) {
            Find<QAction>("projectUpload")->trigger();
            EXPECT_EQ(ShownTexts(), QStringList{"Please input the button caption."});
            EXPECT_EQ(service->Count("searchCategoryList"), 0u);
            continue;
        }
        Upload([&] {
            ChooseCategoryAndContent();
            ClickOk();
        });
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("The upload of the project file is completed."));
        ASSERT_EQ(service->Count("setProjectInfo"), 1u);
        const std::string info = service->Last("setProjectInfo").parts[1].content;
        // BUTTON_NUM must match the window's training button count, whichever panel the method
        // uses.
        EXPECT_NE(info.find("BUTTON_NUM=" + Find<QLineEdit>("edtTrnBtnNum")->text().toStdString() + "\r\n"),
                  std::string::npos)
            << info;
    }
}

// Before any project is open there is nothing to upload: the command is not offered.
TEST_F(PrjUploadTest, NoProjectNoUpload) {
    ShowWindow();
    EXPECT_FALSE(Find<QAction>("projectUpload")->isEnabled());
    // Triggering the disabled action shows nothing and asks the service nothing.
    Find<QAction>("projectUpload")->trigger();
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_EQ(service->Count("searchCategoryList"), 0u);
    // Any new project makes the command available.
    Find<QAction>("actPrjSdm")->trigger();
    EXPECT_TRUE(Find<QAction>("projectUpload")->isEnabled());
}

// Cancel and Escape stop the upload at each of its requests: the look-up before the post
// can take as long as the post itself. Nothing is reported, neither failure nor success.
TEST_F(PrjUploadTest, CancelAndEscapeStopEveryStepOfTheUpload) {
    OpenProject();
    // Four runs: each of the two requests, each stopped by Cancel and by Escape.
    for (const char* step : {"getTmvInfo", "setProjectInfo"}) {
        for (const char* how : {"Cancel", "Escape"}) {
            SCOPED_TRACE(std::string(step) + " " + how);
            // Undoes the previous round's delay, so that only this round's step is slow.
            service->ResetOperation("getTmvInfo");
            // A 30 s reply keeps the request in flight long enough for the stop to reach it.
            service->SetReply(step, fake::FakeReply::Delayed(std::chrono::seconds(30), "API_RESULT=0"));
            service->ClearRequests();
            ui->messages.clear();
            Upload([&] {
                ChooseCategoryAndContent();
                // Polls every 5 ms from inside the dialog's loop. Once the request has arrived, OK
                // must be disabled before the stop is sent.
                QTimer watch;
                QObject::connect(&watch, &QTimer::timeout, [&] {
                    if (service->Count(step) == 1) {
                        watch.stop();
                        EXPECT_FALSE(Control<QPushButton>("OkBtn")->isEnabled());
                        if (std::string(how) == "Cancel")
                            QTest::mouseClick(Control<QPushButton>("CancelBtn"), Qt::LeftButton);
                        else // where the keyboard focus is, as a user's key goes
                            QTest::keyClick(dialog()->focusWidget() ? dialog()->focusWidget() : dialog(),
                                            Qt::Key_Escape);
                    }
                });
                watch.start(5);
                ClickOk();
                EXPECT_FALSE(dialog()->isVisible());
            });
            // Stopping the look-up means no post is sent; stopping the post leaves the one that
            // was already made.
            EXPECT_EQ(service->Count("setProjectInfo"), std::string(step) == "getTmvInfo" ? 0u : 1u)
                << "a stopped look-up uploads nothing";
            // Only the confirmation appears: no failure and no success message.
            EXPECT_EQ(ShownTexts(), QStringList{"Is it OK to upload the project file?"});
            EXPECT_FALSE(QFile::exists(ParameterFile()));
            EXPECT_TRUE(TemporaryCopies().isEmpty());
            service->ResetOperation(step);
        }
    }
}

// A look-up of the set-up that fails closes the dialog, and the command returns: a close
// from inside the showing once left the modal loop running with no dialog to end it.
TEST_F(PrjUploadTest, AFailedSetUpLookUpClosesTheDialog) {
    OpenProject();
    for (const char* failing : {"getMasterInfo", "getTmvTitleInfo"}) {
        SCOPED_TRACE(failing);
        service->SetReply(failing, fake::FakeReply::Status(500));
        ui->messages.clear();
        // The command must come back rather than stay in a modal loop with no dialog.
        EXPECT_TRUE(CommandReturns("projectUpload"));
        EXPECT_EQ(ShownHeadlines(),
                  QStringList{"Unable to connect the server, please double check the URL."});
        EXPECT_FALSE(dialog()->isVisible());
        service->ResetOperation(failing);
        // Resetting getMasterInfo drops SetUp's tags, so they are put back for the next round.
        service->SetReply("getMasterInfo", kTags);
    }
}

TEST_F(PrjUploadTest, MissingLoginHoldsOk) {
    OpenProject();
    // Keeps the service URL but leaves the other text settings empty.
    ASSERT_TRUE(SaveOptionSettings(library, QString::fromStdString(service->BaseUrl()), QStringLiteral("0"),
                                   QString(), QStringLiteral("0"), QString(), QString()));
    Upload([&] {
        // OK stays disabled and an error is shown, before any look-up is made.
        EXPECT_FALSE(Control<QPushButton>("OkBtn")->isEnabled());
        EXPECT_EQ(ui->messages.back().kind, UiServices::Kind::Error);
        dialog()->reject();
    });
    EXPECT_EQ(service->Count("searchCategoryList"), 0u);
}

// The service takes its time over each look-up that fills the dialog as it opens: meanwhile
// the dialog serves its user (its event loop runs) and shows that it waits; Cancel stops
// the look-up and closes the dialog, without a message and without the look-ups after it.
TEST_F(PrjUploadTest, TheDialogServesItsUserWhileTheServiceTakesItsTime) {
    OpenProject();
    struct Case {
        const char* operation;
        const char* reply;
        bool cancel;
    };
    // Each set-up look-up is held back in turn. An empty title reply leaves just "New". Cancel is
    // tried on the first two look-ups.
    const Case cases[] = {
        {"searchCategoryList", kCategories, false},
        {"getMasterInfo", kTags, false},
        {"getTmvTitleInfo", "", false},
        {"searchCategoryList", kCategories, true},
        {"getMasterInfo", kTags, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + (c.cancel ? " cancelled" : ""));
        service->SetReply("searchCategoryList", kCategories); // the probe before resets its operation
        service->SetReply("getMasterInfo", kTags);
        service->ClearRequests();
        ui->messages.clear();
        bool waitShown = false;
        // Copied, so the handler owns its reply for as long as the service may call it.
        const std::string reply = c.reply;
        ServiceStepProbe probe(
            *service, c.operation, [reply](const fake::FakeRequest&) { return fake::FakeReply::Text(reply); },
            [&] {
                // Runs on the window's thread while the reply is held back. The dialog must report
                // that it is waiting and show the busy cursor.
                waitShown = dialog()->IsWaiting() && dialog()->cursor().shape() == Qt::BusyCursor;
                if (c.cancel)
                    QTest::mouseClick(Control<QPushButton>("CancelBtn"), Qt::LeftButton);
            });
        Upload([&] {
            // The busy cursor is gone once the look-ups have ended.
            EXPECT_NE(dialog()->cursor().shape(), Qt::BusyCursor);
            // A cancelled dialog has already closed before the script runs.
            EXPECT_EQ(dialog()->isVisible(), !c.cancel);
            if (!c.cancel) {
                EXPECT_EQ(Control<QComboBox>("CategoryComboBox")->count(), 2);
                EXPECT_EQ(Control<QComboBox>("ContentComboBox")->count(), 2);
                dialog()->reject();
            }
        });
        EXPECT_TRUE(probe.Served()) << "the dialog's thread waited on the network";
        EXPECT_TRUE(waitShown);
        EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(" | ").toStdString();
        // After a Cancel, the title look-up that follows is never made.
        EXPECT_EQ(service->Count("getTmvTitleInfo"), c.cancel ? 0u : 1u);
    }
}

// The service's reply to the upload must say that it kept the project: an error page sent
// with status 200, junk, an empty or oversized body is a failed upload whose message says
// what came back, never "completed"; the dialog stays open for another try. A reply that
// trickles ends at the window's bound with the same message.
TEST_F(PrjUploadTest, AReplyThatIsNoAnswerIsAFailedUpload) {
    using namespace std::chrono_literals;
    OpenProject();
    // A bound of 1000, which the trickle case's message reports as 1 s.
    w->SetRequestBound(1000);
    // Each failure reads: the fixed text, the operation's URL, ": " and the cause.
    const QString failed =
        QStringLiteral("Fail to upload the project file. Please double check the settings.\n") +
        QString::fromStdString(service->OperationUrl("setProjectInfo")) + QStringLiteral(": ");
    const struct {
        fake::FakeReply reply;
        const char* cause;
    } cases[] = {
        {fake::FakeReply::Text(""), "the reply is empty"},
        {fake::FakeReply::Text("<html><body>Upload accepted</body></html>"),
         "the reply is no answer of the service (41 characters): \"<html><body>Upload "
         "accepted</body></html>\""},
        {fake::FakeReply::Text(std::string(3 << 20, ' ') + "API_RESULT=0"),
         "the reply is larger than 2097152 bytes, more than any answer of the service"},
        {fake::FakeReply::Trickle("API_RESULT=0,API_MESSAGE=" + std::string(600, ' '), 100ms),
         "the transfer crawled: fewer than 16384 bytes within 1 s"},
    };
    Upload([&] {
        ChooseCategoryAndContent();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.cause);
            ui->messages.clear();
            // One queued reply per OK; once the queue is empty, the default reply answers and the
            // upload completes.
            service->QueueReply("setProjectInfo", c.reply);
            ClickOk();
            EXPECT_EQ(ShownTexts().join(QStringLiteral(" | ")).toStdString(),
                      ("Is it OK to upload the project file? | " + failed + QString::fromUtf8(c.cause))
                          .toStdString());
            EXPECT_TRUE(dialog()->isVisible());
            EXPECT_TRUE(Control<QPushButton>("OkBtn")->isEnabled());
        }
        // The service answers: the upload completes.
        ui->messages.clear();
        ClickOk();
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("The upload of the project file is completed."));
        EXPECT_FALSE(dialog()->isVisible());
    });
    // Four failed posts and one that succeeded.
    EXPECT_EQ(service->Count("setProjectInfo"), std::size(cases) + 1);
}

// The look-up before an overwrite names the stored project under no number: nothing is
// uploaded, as the overwrite would name no project, and the message says what came back.
TEST_F(PrjUploadTest, AnOverwriteWhoseLookUpGivesNoNumberUploadsNothing) {
    OpenProject();
    service->SetReply("getTmvTitleInfo",
                      "TMV_NAME=Tone+set.TMV,CATEGORY_SEQ=2,TAG1_ID=T2,API_RESULT=1,API_MESSAGE=E00030\r\n");
    // A reply with no TMV_SEQ field; its 31 characters are quoted in the message.
    service->SetReply("getTmvInfo", "API_RESULT=1,API_MESSAGE=E00030");
    Upload([&] {
        ASSERT_EQ(Control<QComboBox>("uwagakiComboBox")->currentText(), QStringLiteral("Tone+set.TMV"));
        ClickOk();
        EXPECT_EQ(
            ShownTexts().join(QStringLiteral(" | ")).toStdString(),
            "Is it OK to upload the project file? | Fail to upload the project file. Please double check "
            "the settings.\n" +
                service->OperationUrl("getTmvInfo") +
                ": the reply gives no TMV_SEQ (31 characters): \"API_RESULT=1,API_MESSAGE=E00030\"");
        EXPECT_TRUE(Control<QPushButton>("OkBtn")->isEnabled());
        dialog()->reject();
    });
    // The overwrite stops before the post.
    EXPECT_EQ(service->Count("setProjectInfo"), 0u);
}
