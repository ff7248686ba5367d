// New, Open, Save, Save As and Project information in the main window.
#include "../online/ServiceStepProbe.h"
#include "BlockedReads.h"
#include "BlockedWrites.h"
#include "FindControl.h"
#include "MainWindowFixture.h"
#include "UserEdits.h"

#include "CountEditor.h"
#include "FakeService.h"
#include "IniFile.h"
#include "Messages.h"
#include "OptionIni.h"
#include "PanelStatusBar.h"
#include "PrjDownloadUnit.h"
#include "PrjInfoUnit.h"
#include "StringGrid.h"
#include "Utf32Entry.h"
#include "WavWriter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

struct Fixture {
    int method = 1;
    QString title = QStringLiteral("Fixture");
    QStringList schedules{QStringLiteral("Morning"), QStringLiteral("Evening")};
    int stimuli = 3;
    int trials = 4;
    QStringList instruction{QStringLiteral("Listen."), QString::fromUtf8("音をよく聞いてください。")};
};

// A project written by the model itself.
void WriteProject(const QString& path, const Fixture& f) {
    // ASSERT_* in this void helper returns from the helper alone, so the calling test goes on to
    // its own checks. New must succeed before any setter is used.
    CProject p;
    ASSERT_TRUE(p.New());
    p.SetMethod(f.method);
    // The title, user and comment come back in status panels 1 to 3 after an open, as
    // "Title:Fixture", "User:Operator" and "Comments:Note".
    p.GetGeneral()->title = f.title;
    p.GetGeneral()->user = QStringLiteral("Operator");
    p.GetGeneral()->comment = QStringLiteral("Note");
    // The stimulus count becomes the stimulus grid's data rows and updStmNumber's position once
    // the file is opened in the window.
    ASSERT_TRUE(p.SetStimulusCount(f.stimuli));
    p.GetInstruction()->lines = f.instruction;
    // Schedules are appended in list order, so with the defaults Morning becomes tab 0 and Evening
    // becomes tab 1 in the opened window.
    for (const QString& name : f.schedules) {
        CSchedule* s = p.AddSchedule(nullptr);
        s->name = name;
        s->SetTrialCount(f.trials);
        // A pair comparison presents two stimuli per trial, which matches the 2..2 range the
        // window gives updPrsNumber for method 2. Every other method gets one.
        s->SetStimulusCount(f.method == 2 ? 2 : 1);
    }
    // Save writes to the file name set here, so this call has to come before Save.
    p.SetFileName(path);
    ASSERT_TRUE(p.Save());
}

// Returns the whole content of the file, or an empty array when the file cannot be opened, so a
// missing file and an empty one compare equal. Tests compare these bytes before and after a failed
// or cancelled save.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Extends MainWindowTest (window w, scripted dialogs ui, temporary folder root) with helpers the
// project tests share. They read the status bar and schedule tabs, capture the state a failed
// command must keep, and drive opens, saves and log-ins against a fake service.
class MainProjectTest : public MainWindowTest {
protected:
    // New and Open fill the status bar panels in this order: 0 the method, 1 the title, 2 the user
    // and 3 the comments.
    PanelStatusBar* Status() const { return Ctl<PanelStatusBar>(*w, "stbInformation"); }
    // Returns the schedule tab texts in tab order, for comparison with the names of the project's
    // schedules.
    QStringList TabNames() const {
        QStringList names;
        for (int i = 0; i < Ctl<QTabBar>(*w, "tabSchedule")->count(); ++i)
            names << Ctl<QTabBar>(*w, "tabSchedule")->tabText(i);
        return names;
    }
    // The state a failed command must leave untouched.
    struct Snapshot {
        // caption is the window title, fileName the project's file and panel1 the title panel.
        // Together with the method, the tabs and the modified flag they show whether another
        // project or another state took over.
        QString caption, fileName, panel1;
        int method;
        QStringList tabs;
        bool modified;
    };
    // The braces fill the fields in Snapshot's declaration order. Reordering those fields would
    // silently swap values of the same type, such as caption and fileName.
    Snapshot Take() const {
        return {w->windowTitle(),
                w->Project().GetFileName(),
                Status()->PanelText(1),
                w->Project().GetMethod(),
                TabNames(),
                w->IsModified()};
    }
    // The cursor and the status panels are checked against their idle state rather than against
    // the snapshot. Any command that sets a busy cursor, or switches the status bar to its single
    // panel while it works, must undo both when it fails.
    void ExpectUnchanged(const Snapshot& before) const {
        const Snapshot now = Take();
        EXPECT_EQ(now.caption, before.caption);
        EXPECT_EQ(now.fileName, before.fileName);
        EXPECT_EQ(now.panel1, before.panel1);
        EXPECT_EQ(now.method, before.method);
        EXPECT_EQ(now.tabs, before.tabs);
        EXPECT_EQ(now.modified, before.modified);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "cursor restored";
        EXPECT_FALSE(Status()->SimplePanel()) << "status panels restored";
    }
    // The fixture's project written at path and opened as the user does, File > Open.
    void OpenWrittenProject(const QString& path) {
        // Writes the default fixture and then opens it through the menu action, so the window's
        // own open path runs, with the dialog answered from ui->fileNames.
        WriteProject(path, Fixture{});
        ui->fileNames = {path};
        Find<QAction>("actFileOpenPrj")->trigger();
        // This ASSERT ends only this helper; callers go on to their own checks.
        ASSERT_EQ(w->Project().GetFileName(), path);
    }
    // The save's box once it names the archive at path, whose writes do not return; null
    // when it never does.
    QProgressDialog* BoxWaitingFor(const QString& path) const {
        // The label shows the path with native separators, so the expected prefix is built the
        // same way. startsWith lets the label carry more text, as it does once a close is waiting
        // for the save.
        const QString text = QStringLiteral("The save waits for ") + QDir::toNativeSeparators(path) +
                             QStringLiteral(": its disk or network drive does not answer");
        QProgressDialog* box = nullptr;
        // box is reassigned on every poll, so after a timeout it still holds the last dialog found
        // and the failure message can show that dialog's label.
        const bool shown = PumpUntil([&] {
            box = w->findChild<QProgressDialog*>(QStringLiteral("dlgSaveProgress"));
            return box && box->isVisible() && box->labelText().startsWith(text);
        });
        EXPECT_TRUE(shown) << (box ? box->labelText().toStdString() : "no progress box");
        return shown ? box : nullptr;
    }
    // After a Cancel in the save's box: the save has ended and says so, the project keeps
    // its changes and the previous file stays as it was, also once the given-up worker's
    // stuck call returns (release) and it cleans up.
    void ExpectCancelledSave(const QString& path, const QByteArray& before,
                             const std::function<void()>& release) {
        // Checked while the worker's call is still held: the save must already have ended and said
        // so without waiting for that call.
        EXPECT_FALSE(w->IsSaving());
        EXPECT_TRUE(w->IsModified());
        EXPECT_EQ(ShownTexts(),
                  QStringList{QStringLiteral("The save was cancelled: the project was not written, "
                                             "and its file stays as it was.\n") +
                              QDir::toNativeSeparators(path)});
        // The file is compared once while the worker is held and again after it is let go, so a
        // write that lands late would show in the second comparison.
        EXPECT_EQ(ReadAll(path), before);
        // Lets the held read or write return. The given-up worker then carries on and has to
        // remove its temporary file.
        release();
        // QStringList::filter matches substrings, so any name in root that contains ".tmp" counts,
        // hidden files included.
        EXPECT_TRUE(PumpUntil([&] {
            return QDir(root->path())
                .entryList(QDir::Files | QDir::Hidden)
                .filter(QStringLiteral(".tmp"))
                .isEmpty();
        })) << "the temporary file stayed";
        EXPECT_EQ(ReadAll(path), before);
    }
    // Option.ini names an account of the service; its log-in reply decides the rights.
    void UseAccountOf(const fake::FakeService& service) {
        // The empty first argument sets no project folder. The service's base URL and the account
        // "user"/"secret" are what the log-in and the later requests use; the USER_ID field is
        // checked as "user".
        ASSERT_TRUE(SaveOptionSettings(QString(), QString::fromStdString(service.BaseUrl()),
                                       QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("0"),
                                       QString(), QString()));
    }
    // The log-in as the window runs it (after an audition, say): in when the window no
    // longer waits.
    void LogInAs(fake::FakeService& service, bool full) {
        // A reply of USER_AUTH=0 makes a full user and USER_AUTH=1 a restricted one, as the ASSERT
        // on Restricted() below confirms.
        service.SetReply("userAuth", full ? "API_RESULT=0,USER_AUTH=0" : "API_RESULT=0,USER_AUTH=1");
        w->Online().AuthenticateUser();
        // AuthenticateUser only starts the request, and its reply is handled by the event loop.
        // Events are therefore pumped until the window stops waiting.
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
        ASSERT_EQ(w->Online().Restricted(), !full);
    }
    // An open as its callers start it; a restricted one goes on when the service has
    // answered. True when the project is then the open one.
    bool OpenAndWait(const QString& path) {
        // The return value is not used, because for a restricted user the open goes on only after
        // the service's reply. Success is read from the file name once the window no longer waits.
        w->LoadProject(path);
        EXPECT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
        return w->Project().GetFileName() == path;
    }
};

// Each New action makes an unmodified project of its method, with one ten-trial schedule and ten
// stimuli. The table gives what differs per method, and the loop runs the actions one after
// another in the same window.
TEST_F(MainProjectTest, NewProjectOfEachMethod) {
    struct Case {
        const char* action;
        int method;
        const char* status;
        int presentations;
        int minPresentations, maxPresentations;
    };
    // Pair comparison fixes presentations per trial at exactly 2. Every other method starts at 1
    // with a range of 1 to 99.
    const Case cases[] = {
        {"actPrjTrn", 0, "Experiment:Technical Listening Training", 1, 1, 99},
        {"actPrjSdm", 1, "Experiment:Semantic Differential", 1, 1, 99},
        {"actPrjPar", 2, "Experiment:Pair Comparison", 2, 2, 2},
        {"actPrjCat", 3, "Experiment:Category Judgement", 1, 1, 99},
        {"actPrjMem", 4, "Experiment:Magnitude Estimation", 1, 1, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // No answers are scripted here. The previous project in the loop is unmodified, so each
        // action replaces it without asking a question.
        Find<QAction>(c.action)->trigger();
        // Every project here is captioned "New Project 1", even after earlier New actions in the
        // same run.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Tamvik - New Project 1"));
        EXPECT_EQ(w->Project().GetMethod(), c.method);
        EXPECT_TRUE(w->Project().GetFileName().isEmpty());
        EXPECT_EQ(Status()->PanelText(0), QString::fromUtf8(c.status));
        EXPECT_EQ(Status()->PanelText(1), QStringLiteral("Title:"));
        EXPECT_EQ(Status()->PanelText(2), QStringLiteral("User:"));
        EXPECT_EQ(Status()->PanelText(3), QStringLiteral("Comments:"));
        EXPECT_EQ(TabNames(), QStringList{QStringLiteral("Schedule1")});
        ASSERT_EQ(w->Project().GetScheduleCount(), 1);
        EXPECT_EQ(w->Project().GetSchedule(0)->name, QStringLiteral("Schedule1"));
        EXPECT_EQ(w->Project().GetSchedule(0)->GetTrialCount(), 10);
        EXPECT_EQ(w->Project().GetSchedule(0)->GetStimulusCount(), c.presentations);
        EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 10);
        // RowCount includes the header rows, so the fixed rows are subtracted to get the stimulus
        // rows: 10 here.
        EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->RowCount() -
                      Ctl<StringGrid>(*w, "asgdStimulus")->FixedRows(),
                  10);
        EXPECT_EQ(Ctl<UpDown>(*w, "updStmNumber")->Position(), 10);
        EXPECT_EQ(Ctl<UpDown>(*w, "updTrlNumber")->Position(), 10);
        EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Position(), c.presentations);
        EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Min(), c.minPresentations);
        EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Max(), c.maxPresentations);
        // A new project takes its terminal count from the window's settings.
        EXPECT_EQ(w->Project().GetTerminalInfo()->GetTerminalCount(), w->Settings().terminalCount);
        EXPECT_FALSE(w->IsModified());
        EXPECT_TRUE(Ctl<QAction>(*w, "actFileSaveAsPrj")->isEnabled());
        EXPECT_TRUE(Ctl<QFrame>(*w, "pnlStimulus")->isEnabled());
        EXPECT_TRUE(Ctl<UpDown>(*w, "updStmNumber")->isEnabled());
        // The button page of the parameter tabs is visible for every method except 4, Magnitude
        // Estimation.
        EXPECT_EQ(Ctl<QTabWidget>(*w, "pgeParameter")
                      ->isTabVisible(
                          Ctl<QTabWidget>(*w, "pgeParameter")->indexOf(Ctl<QWidget>(*w, "shtPrmButton"))),
                  c.method != 4);
        // After New, the explanation page of the parameter tabs is the current one.
        EXPECT_EQ(Ctl<QTabWidget>(*w, "pgeParameter")->currentWidget(), Ctl<QWidget>(*w, "shtPrmExplain"));
        // The action for the current method is shown checked, like a radio choice.
        EXPECT_TRUE(Find<QAction>(c.action)->isChecked());
        // Only the training layout has the correct-button column.
        bool correctColumn = false;
        // Scans every cell of header row 0; Cell takes the column first. The sought text holds a
        // CRLF line break.
        for (int col = 0; col < Ctl<StringGrid>(*w, "asgdSchedule")->ColCount(); ++col)
            correctColumn |=
                Ctl<StringGrid>(*w, "asgdSchedule")->Cell(col, 0) == QStringLiteral("Correct\r\nbutton");
        EXPECT_EQ(correctColumn, c.method == 0);
    }
}

// New Project that cannot make its work folder in the temporary folder (something else
// stands there) says which folder and why below the message, and the open project stays.
TEST_F(MainProjectTest, ANewProjectWithoutAWorkFolderSaysWhichFolderAndWhy) {
    // Semantic Differential is opened first, so a failed Pair Comparison New shows up as method 1
    // rather than 2.
    Find<QAction>("actPrjSdm")->trigger();
    // The temporary path ends with "/", so the folder itself is that path minus its last
    // character.
    const QString base = w->Project().GetTempPath();
    ASSERT_FALSE(base.isEmpty());
    const QString folder = base.chopped(1); // without its closing "/"
    // Moves the folder aside and puts a plain file under its name, so the next New finds a file
    // where it makes its work folder. The test relies on that New using the same path.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".moved")));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Cleared so that ShownTexts holds only what the failed New shows.
    ui->messages.clear();
    Find<QAction>("actPrjPar")->trigger();
    // The cause is the system's reason for making a folder over a file, shown after the path with
    // its closing "/".
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("Internal error occurred.\n") + base +
                                        QStringLiteral(": Not a directory")});
    EXPECT_EQ(w->Project().GetMethod(), 1) << "the open project stays";
    // Removes the file and moves the folder back, so the project's work folder is at its path
    // again when the test ends.
    QFile::remove(folder);
    QDir().rename(folder + QStringLiteral(".moved"), folder);
}

TEST_F(MainProjectTest, NewAfterYesAndACancelledSaveAsKeepsTheProject) {
    // EditTheProject marks the project modified, so the Pair Comparison New asks about saving
    // first.
    Find<QAction>("actPrjSdm")->trigger();
    EditTheProject(*w);
    const Snapshot before = Take();
    // Yes runs Save As for the unnamed project. With no file name scripted, its dialog counts as
    // cancelled and the New has to stop.
    ui->answers = {UiServices::Answer::Yes};
    Find<QAction>("actPrjPar")->trigger();
    ExpectUnchanged(before);
    // fileDialogCaptions records each file dialog shown. One entry means Save As was asked and no
    // dialog followed it.
    EXPECT_EQ(ui->fileDialogCaptions.size(), 1) << "Save As was asked";
}

TEST_F(MainProjectTest, OpenShowsTheProjectFile) {
    const QString path = root->file(QStringLiteral("fixture.tmv"));
    WriteProject(path, Fixture{});
    // Consumed by the open dialog that the action shows.
    ui->fileNames = {path};
    Find<QAction>("actFileOpenPrj")->trigger();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tamvik - ") + path);
    EXPECT_EQ(w->Project().GetFileName(), path);
    EXPECT_EQ(Status()->PanelText(0), QStringLiteral("Experiment:Semantic Differential"));
    EXPECT_EQ(Status()->PanelText(1), QStringLiteral("Title:Fixture"));
    EXPECT_EQ(Status()->PanelText(2), QStringLiteral("User:Operator"));
    EXPECT_EQ(Status()->PanelText(3), QStringLiteral("Comments:Note"));
    EXPECT_EQ(TabNames(), (QStringList{QStringLiteral("Morning"), QStringLiteral("Evening")}));
    // The first tab is selected after an open, so the trial position shows Morning's count of 4.
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 0);
    EXPECT_EQ(Ctl<UpDown>(*w, "updStmNumber")->Position(), 3);
    EXPECT_EQ(Ctl<UpDown>(*w, "updTrlNumber")->Position(), 4);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->RowCount() -
                  Ctl<StringGrid>(*w, "asgdStimulus")->FixedRows(),
              3);
    EXPECT_FALSE(w->IsModified());
    EXPECT_TRUE(Ctl<QAction>(*w, "actFilePrjInfo")->isEnabled());
    EXPECT_FALSE(Ctl<QAction>(*w, "actExecResult")->isEnabled());
    // A successful open leaves no override cursor, no single status panel and no message behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(Status()->SimplePanel());
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainProjectTest, PairedComparisonLoadFixesPresentationsAtTwo) {
    const QString path = root->file(QStringLiteral("pair.tmv"));
    Fixture f;
    // Method 2 makes WriteProject give each schedule two presentations, matching the window's
    // fixed range.
    f.method = 2;
    WriteProject(path, f);
    // LoadProject opens the file directly, without the file dialog or the unsaved-changes
    // question.
    ASSERT_TRUE(w->LoadProject(path));
    EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Min(), 2);
    EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Max(), 2);
    EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Position(), 2);
}

// Each broken file is opened over a modified good project. The open must fail with a cause below
// the headline, and leave every Snapshot field and the project's title as they were.
TEST_F(MainProjectTest, AFailedOpenLeavesTheOpenProjectAsItWas) {
    const QString good = root->file(QStringLiteral("good.tmv"));
    WriteProject(good, Fixture{});
    // The good archive's bytes are the base for the truncated and altered cases.
    const QByteArray bytes = ReadAll(good);
    struct Case {
        const char* what;
        QByteArray content;
        bool create;
        const char* cause; // what the message names below its text
    };
    // With create false the file stays absent, so the system's own reason is shown. The empty case
    // writes a zero-length file, which is refused as not an archive.
    const Case cases[] = {
        {"garbage", QByteArray("this is not an archive at all"), true, "not a project archive"},
        {"empty file", QByteArray(), true, "not a project archive"},
        {"truncated archive", bytes.left(bytes.size() / 2), true, "the archive is damaged"},
        // The entry count's top bit set: a negative count.
        {"negative entry count", QByteArray(bytes).replace(7, 1, "\x80"), true, "the archive is damaged"},
        {"missing file", QByteArray(), false, "No such file or directory"},
    };
    // The project is opened and edited so that each Open asks about unsaved changes first; the No
    // answer below declines to save.
    ASSERT_TRUE(w->LoadProject(good));
    EditTheProject(*w);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // n++ gives each case its own file, bad0 to bad4, so no case sees another case's file.
        const QString path = root->file(QStringLiteral("bad%1.tmv").arg(n++));
        if (c.create) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // QFile closes at the end of this block, so the content is on disk before the open.
            f.write(c.content);
        }
        const Snapshot before = Take();
        ui->messages.clear();
        ui->answers = {UiServices::Answer::No}; // the unsaved changes are not saved first
        ui->fileNames = {path};
        Find<QAction>("actFileOpenPrj")->trigger();
        // Exactly two messages are expected: the unsaved-changes question, then the failure.
        ASSERT_EQ(ui->messages.size(), 2u);
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("It failed in reading the project.\n") + path +
                                                QStringLiteral(": ") + QString::fromUtf8(c.cause));
        ExpectUnchanged(before);
        // The model's own title is checked as well, not only the status panel's text.
        EXPECT_EQ(w->Project().GetGeneral()->title, QStringLiteral("Fixture"));
    }
}

TEST_F(MainProjectTest, AReaderExceptionEndsTheOpenLikeAnyFailure) {
    // A sound archive whose general entry names no method: the reader throws.
    const QString good = root->file(QStringLiteral("good.tmv"));
    // The good archive is unpacked, its GENERAL.INI is given the method NONE, and it is packed
    // again under another name.
    WriteProject(good, Fixture{});
    const QString folder = root->file(QStringLiteral("unpacked"));
    CTmvFile archive;
    ASSERT_TRUE(archive.Unpack(good, folder));
    tamvik::IniFile general;
    ASSERT_TRUE(general.LoadFromFile(folder + QStringLiteral("/GENERAL.INI")));
    general.WriteString(QStringLiteral("PROJECT"), QStringLiteral("METHOD"), QStringLiteral("NONE"));
    ASSERT_TRUE(general.SaveToFile(folder + QStringLiteral("/GENERAL.INI")));
    const QString bad = root->file(QStringLiteral("no method.tmv"));
    // The listed extensions are the kinds of entry the repacked archive takes from the folder.
    ASSERT_TRUE(archive.SetExtensions({QStringLiteral("INI"), QStringLiteral("WAV"), QStringLiteral("TXT")}));
    ASSERT_TRUE(archive.Pack(folder, bad, false));
    {
        // A bare CProject in its own scope opens the file first. The reader itself must throw
        // here, or the window test below would not be exercising a thrown exception.
        CProject probe;
        probe.SetFileName(bad);
        EXPECT_THROW(probe.Open(), std::exception) << "the fixture must make the reader throw";
    }

    ASSERT_TRUE(w->LoadProject(good));
    const Snapshot before = Take();
    // The exception's text becomes the cause after the file name, and the good project stays open.
    EXPECT_FALSE(w->LoadProject(bad));
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("It failed in reading the project.\n") + bad +
                                        QStringLiteral(": invalid method!!")});
    ExpectUnchanged(before);
}

// A project whose entry is in UTF-32 says that the entry's encoding cannot be read, naming
// it, instead of failing later for a reason it does not have; the open project stays.
TEST_F(MainProjectTest, AnEntryInUtf32SaysItsEncodingCannotBeRead) {
    const QString good = root->file(QStringLiteral("good.tmv"));
    WriteProject(good, Fixture{});
    ASSERT_TRUE(w->LoadProject(good));
    const Snapshot before = Take();
    // Both byte orders are tried in turn. The expected message names GENERAL.INI as the entry
    // whose mark is refused.
    for (const char* mark : {"UTF-32LE", "UTF-32BE"}) {
        SCOPED_TRACE(mark);
        const QString bad = root->file(QStringLiteral("%1.tmv").arg(QLatin1String(mark)));
        // The last argument is true only for the little-endian mark.
        ASSERT_TRUE(WriteProjectWithUtf32Entry(good, bad, root->file(QLatin1String(mark)),
                                               QLatin1String(mark) == QLatin1String("UTF-32LE")));
        ui->messages.clear();
        ui->fileNames = {bad};
        Find<QAction>("actFileOpenPrj")->trigger();
        // Messages are joined with "|", so an extra message would show up in the one compared
        // string.
        EXPECT_EQ(ShownTexts().join(QLatin1Char('|')).toStdString(),
                  QStringLiteral("It failed in reading the project.\n%1: GENERAL.INI: the file's encoding "
                                 "cannot be read (it begins with the %2 byte-order mark)")
                      .arg(bad, QLatin1String(mark))
                      .toStdString());
        // Every round is compared with the same snapshot, so neither byte order may change the
        // open project.
        ExpectUnchanged(before);
    }
}

// The instruction entry is refused as the INI entries are when its text does not decode
// whole: shown and saved back, its garbage would replace the instruction.
TEST_F(MainProjectTest, ADamagedInstructionIsRefusedAndTheOpenProjectStays) {
    const QString good = root->file(QStringLiteral("good.tmv"));
    WriteProject(good, Fixture{});
    ASSERT_TRUE(w->LoadProject(good));
    // Kept to show afterwards that no damaged text reached the model.
    const QStringList instruction = w->Project().GetInstruction()->lines;
    const Snapshot before = Take();
    // The fixture's instruction as text with CRLF line ends, including a closing one.
    const QString text = Fixture{}.instruction.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Offsets below count bytes of this: "Listen." and its CRLF take 0 to 8, the 12 three-byte
    // characters of the second line take 9 to 44, and that line's CR is at 45.
    const QByteArray utf8 = text.toUtf8();
    // The first case damages the entry as the model wrote it; the expected cause shows it is
    // UTF-16, so one lost byte leaves an odd count. Offset 12 starts the second character, and
    // 0xFF is no UTF-8 byte, so 12 is named. The cut keeps left(45 − 1), two of the three bytes of
    // the last character, which starts at 45 − 3 = 42.
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> damage;
        QString cause;
    } cases[] = {
        {"UTF-16 with a byte lost in the middle",
         [](const QByteArray& b) { return QByteArray(b).remove(b.size() / 2, 1); },
         QStringLiteral("the file's UTF-16 text is damaged (it holds an odd number of bytes)")},
        {"UTF-32", [&](const QByteArray&) { return InUtf32(text, true); },
         QStringLiteral("the file's encoding cannot be read (it begins with the UTF-32LE byte-order mark)")},
        {"UTF-8 with a stray byte", [&](const QByteArray&) { return QByteArray(utf8).insert(12, '\xFF'); },
         QStringLiteral("the file's UTF-8 text is damaged (offset 12 is no part of a character)")},
        {"UTF-8 cut inside a character",
         [&](const QByteArray&) { return utf8.left(utf8.indexOf('\r', 8) - 1); },
         QStringLiteral("the file's UTF-8 text is damaged (offset %1 is no part of a character)")
             .arg(utf8.indexOf('\r', 8) - 3)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ++n names the files bad1 upward, each with its own unpacked folder.
        const QString bad = root->file(QStringLiteral("bad%1.tmv").arg(++n));
        // INST.TXT is the instruction's entry. The damage function receives its bytes and returns
        // what is packed in their place.
        ASSERT_TRUE(WriteProjectWithDamagedEntry(good, bad, root->file(QStringLiteral("unpacked%1").arg(n)),
                                                 QStringLiteral("INST.TXT"), c.damage));
        ui->messages.clear();
        ui->fileNames = {bad};
        Find<QAction>("actFileOpenPrj")->trigger();
        EXPECT_EQ(ShownTexts().join(QLatin1Char('|')),
                  QStringLiteral("It failed in reading the project.\n%1: INST.TXT: %2").arg(bad, c.cause));
        ExpectUnchanged(before);
        // The instruction lines are compared too, since they are not part of the Snapshot.
        EXPECT_EQ(w->Project().GetInstruction()->lines, instruction);
    }
}

TEST_F(MainProjectTest, OpenAfterYesAndACancelledSaveAsDoesNotOpen) {
    const QString path = root->file(QStringLiteral("fixture.tmv"));
    // The file exists, so an Open that went ahead would succeed; the test shows it never gets that
    // far.
    WriteProject(path, Fixture{});
    Find<QAction>("actPrjTrn")->trigger();
    EditTheProject(*w);
    const Snapshot before = Take();
    ui->answers = {UiServices::Answer::Yes};
    // The empty name answers Save As as cancelled. path would go to an open dialog, which must not
    // appear.
    ui->fileNames = {QString(), path}; // Save As cancelled; the open dialog would get path
    Find<QAction>("actFileOpenPrj")->trigger();
    ExpectUnchanged(before);
    EXPECT_EQ(ui->fileDialogCaptions.size(), 1) << "no open dialog after the unsaved project";
}

// A project opened from the online library (downloaded, then opened by a double click)
// replaces the open one as File > Open does: unsaved changes are asked about first, and
// Cancel keeps the open project.
TEST_F(MainProjectTest, OpeningADownloadedProjectAsksAboutUnsavedChangesFirst) {
    // The library ends with "/" as the options store the folder, and downloads are put below it.
    const QString library = root->file(QStringLiteral("library")) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(library));
    const QString source = root->file(QStringLiteral("source.tmv"));
    WriteProject(source, Fixture{});
    const QByteArray archive = ReadAll(source);
    service = std::make_unique<fake::FakeService>();
    service->SetReply("userAuth", "API_RESULT=0,USER_AUTH=0");
    // OP_KBN "2" asks for the archive itself and gets the written project's bytes. Any other value
    // gets the list line the dialog's grid shows, with TMV_SIZE set to the archive's byte count.
    service->SetHandler("getProjectInfo", [archive](const fake::FakeRequest& r) {
        if (r.Field("OP_KBN") == "2")
            return fake::FakeReply::Text(archive.toStdString());
        return fake::FakeReply::Text(
            "PROJECT_TITLE=Fixture,DIFFICULTY=2,CATEGORY_NAME=Piano,CONTENT=Tones,PROJECT_NAME=one.TMV,"
            "PROJECT_SEQ=17,TMV_SIZE=" +
            std::to_string(archive.size()) + "\r\n");
    });
    // The library folder, the first option, is where the download is put: here library +
    // "Piano/one.TMV", built from CATEGORY_NAME and PROJECT_NAME.
    ASSERT_TRUE(SaveOptionSettings(library, QString::fromStdString(service->BaseUrl()),
                                   QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("0"),
                                   QString(), QString()));
    ShowWindow();
    struct Case {
        UiServices::Answer answer;
        bool opens;
    };
    // Cancel comes first and must keep the edited project. No then opens the download without
    // saving.
    for (const Case& c : {Case{UiServices::Answer::Cancel, false}, Case{UiServices::Answer::No, true}}) {
        // After the Cancel case the project is still modified, so the next New asks and is
        // answered No.
        if (w->IsModified())
            ui->answers = {UiServices::Answer::No};
        Find<QAction>("actPrjTrn")->trigger();
        EditTheProject(*w);
        ASSERT_TRUE(w->IsModified());
        const Snapshot before = Take();
        ui->messages.clear();
        // The single answer given to the unsaved-changes question that the download's open asks.
        ui->answers = {c.answer};
        TfrmPrjDownload* dialog = w->Online().DownloadDialog();
        // These steps act on the download dialog: wait for its first search, check the title of
        // the first data row, then click and double-click that cell to download and open it.
        WhileModal(dialog, [&] {
            ASSERT_TRUE(PumpUntil([&] { return !dialog->IsWaiting(); })) << "the first search";
            auto* grid = dialog->findChild<StringGrid*>(QStringLiteral("ProjectListGrid"));
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(grid->Cell(2, 1), QStringLiteral("Fixture"));
            // Model index (row 1, column 2) is the cell read above as Cell(2, 1), since Cell takes
            // the column first.
            const QPoint at = grid->visualRect(grid->model()->index(1, 2)).center();
            // The click selects the row, then the double click starts the download.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
            EXPECT_TRUE(PumpUntil([&] { return !dialog->IsWaiting(); })) << "the download";
        });
        Find<QAction>("projectDownload")->trigger();
        // The question is the only text shown; a failed download or open would add its own
        // message.
        EXPECT_EQ(ShownTexts().join(" | ").toStdString(), "Project is changed.\r\nSave changes?");
        if (c.opens)
            EXPECT_EQ(w->Project().GetFileName(), library + QStringLiteral("Piano/one.TMV"));
        else
            ExpectUnchanged(before);
    }
}

TEST_F(MainProjectTest, SaveWithoutATitleWritesNothingButKeepsTheChosenName) {
    Find<QAction>("actPrjSdm")->trigger();
    // The name is chosen without an extension, and the project's file name gets ".tmv" appended.
    const QString chosen = root->file(QStringLiteral("untitled"));
    ui->fileNames = {chosen};
    EditTheProject(*w);
    // The new project has no name, so Save asks for one, then refuses to write a project without a
    // title.
    Find<QAction>("actFileSavePrj")->trigger();
    // SaveEnded is asserted after each save action, because the save may still be running when the
    // action returns.
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("Please input a title.")});
    EXPECT_FALSE(QFileInfo::exists(chosen + QStringLiteral(".tmv")));
    // The refused save still keeps the chosen name, with its extension, as the project's file.
    EXPECT_EQ(w->Project().GetFileName(), chosen + QStringLiteral(".tmv"));
    // No update date is recorded for a save that wrote nothing.
    EXPECT_TRUE(w->Project().GetGeneral()->updateDates.empty());

    // The next Save does not ask for a name again.
    w->Project().GetGeneral()->title = QStringLiteral("Now titled");
    EditTheProject(*w);
    Find<QAction>("actFileSavePrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    // Still only one file dialog, because the kept name is used.
    EXPECT_EQ(ui->fileDialogCaptions.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(chosen + QStringLiteral(".tmv")));
    EXPECT_FALSE(w->IsModified());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tamvik - ") + chosen + QStringLiteral(".tmv"));
    // A save that writes adds exactly one update date.
    EXPECT_EQ(w->Project().GetGeneral()->updateDates.size(), 1u);
}

TEST_F(MainProjectTest, SaveAsWritesTheFileAndRemembersItsFolder) {
    // Category Judgement, method 3, which is checked again after reopening.
    Find<QAction>("actPrjCat")->trigger();
    EditTheProject(*w);
    const QString path = root->file(QStringLiteral("saved as.tmv"));
    ui->fileNames = {path};
    // Save As writes an untitled project, unlike Save.
    Find<QAction>("actFileSaveAsPrj")->trigger(); // no title needed
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(w->IsModified());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tamvik - ") + path);
    EXPECT_EQ(w->Project().GetGeneral()->updateDates.size(), 1u);
    QString folder;
    // FileSaveAsPath keeps the chosen file's folder with a closing "/".
    ReadOtherSetting(QStringLiteral("FileSaveAsPath"), folder);
    EXPECT_EQ(folder, root->path() + QLatin1Char('/'));

    // What was written opens again.
    TfrmMain other;
    EXPECT_TRUE(other.LoadProject(path));
    EXPECT_EQ(other.Project().GetMethod(), 3);
}

// Every name the file system takes is saved: the file written beside it until it is
// complete has a short name of its own, whatever the length of the project's.
TEST_F(MainProjectTest, SaveAsTakesNamesAsLongAsTheFileSystemDoes) {
    const QString folder = root->file(QStringLiteral("long"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* what;
        QString name;
    };
    // 251 'x' plus ".tmv" make 255 UTF-8 bytes, and 1 + 83 × 3 + 4 = 254 in the three-byte case. A
    // temporary name made by adding to either would go past 255 bytes.
    const Case cases[] = {
        {"255 bytes", QString(251, u'x') + QStringLiteral(".tmv")},
        {"254 bytes, three-byte characters",
         QStringLiteral("x") + QString(83, u'\u3042') + QStringLiteral(".tmv")},
    };
    Find<QAction>("actPrjCat")->trigger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards the cases themselves: each name must be at most 255 UTF-8 bytes.
        ASSERT_LE(c.name.toUtf8().size(), 255);
        EditTheProject(*w);
        ui->messages.clear();
        const QString path = folder + QLatin1Char('/') + c.name;
        ui->fileNames = {path};
        Find<QAction>("actFileSaveAsPrj")->trigger();
        ASSERT_TRUE(SaveEnded(*w));
        EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(u'\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_FALSE(w->IsModified());
        // Saved once more over itself: the old file is replaced through a new temporary.
        EditTheProject(*w);
        ui->fileNames = {path};
        // Yes answers the question about replacing the file just written.
        ui->answers = {UiServices::Answer::Yes};
        Find<QAction>("actFileSaveAsPrj")->trigger();
        ASSERT_TRUE(SaveEnded(*w));
        ASSERT_EQ(ui->messages.size(), 1u) << ShownTexts().join(u'\n').toStdString();
        // The confirmation is the only message, so no failure came from replacing the file.
        EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Confirmation) << "only the question";
        EXPECT_FALSE(w->IsModified());
        // After the replacement no name containing ".tmp" may be left in the folder.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
                  QStringList{})
            << "a temporary file was left";
        TfrmMain other;
        EXPECT_TRUE(other.LoadProject(path));
    }
}

// No to replacing a file is no to that name: the dialog comes back with it, and the project
// goes under the next name chosen.
TEST_F(MainProjectTest, SaveAsOverAFileThatIsNotToBeReplacedAsksForAnotherName) {
    const QString kept = root->file(QStringLiteral("kept.tmv"));
    WriteProject(kept, Fixture{});
    const QByteArray before = ReadAll(kept);
    Find<QAction>("actPrjCat")->trigger();
    EditTheProject(*w);
    const QString other = root->file(QStringLiteral("other.tmv"));
    // The first name is the existing file, which is declined below. The dialog then comes back and
    // gets the second name.
    ui->fileNames = {kept, other};
    ui->answers = {UiServices::Answer::No};
    Find<QAction>("actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Confirmation);
    // fileDialogStarts records where each dialog opened; the second one opens at the declined
    // name.
    ASSERT_EQ(ui->fileDialogStarts.size(), 2) << "the dialog did not come back";
    EXPECT_EQ(ui->fileDialogStarts[1], kept) << "offered the name declined";
    EXPECT_EQ(ReadAll(kept), before) << "No keeps the file";
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(w->Project().GetFileName(), other);
    EXPECT_FALSE(w->IsModified());

    // Cancel after No: nothing is saved.
    EditTheProject(*w);
    ui->messages.clear();
    // Only kept is scripted this time. After No, the returning dialog gets no name and the Save As
    // is cancelled.
    ui->fileNames = {kept};
    ui->answers = {UiServices::Answer::No};
    Find<QAction>("actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ReadAll(kept), before);
    EXPECT_EQ(w->Project().GetFileName(), other);
    // The project is still modified and still named other.
    EXPECT_TRUE(w->IsModified());
}

TEST_F(MainProjectTest, AFailedSaveSaysWhyAndKeepsNoSaveDate) {
    // A folder that is a regular file stops every writer, root included.
    const QString plainFile = root->file(QStringLiteral("plain file"));
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString path;
        const char* cause;
    };
    // A missing folder and a path through a regular file produce the two system reasons named
    // after the path.
    const Case cases[] = {
        {"missing folder", root->file(QStringLiteral("no/such/folder/x.tmv")), "No such file or directory"},
        {"folder is a file", plainFile + QStringLiteral("/x.tmv"), "Not a directory"},
    };
    Find<QAction>("actPrjSdm")->trigger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditTheProject(*w);
        ui->messages.clear();
        ui->fileNames = {c.path};
        Find<QAction>("actFileSaveAsPrj")->trigger();
        ASSERT_TRUE(SaveEnded(*w));
        EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("It failed in writing the project.\n") + c.path +
                                            QStringLiteral(": ") + QString::fromUtf8(c.cause)});
        // A failed write records no update date and leaves the project modified.
        EXPECT_TRUE(w->Project().GetGeneral()->updateDates.empty());
        EXPECT_TRUE(w->IsModified());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(Status()->SimplePanel());
    }
}

// After a Save As that failed, the open file is still the project's: Save writes it.
TEST_F(MainProjectTest, AFailedSaveAsLeavesSaveWritingTheOpenFile) {
    const QString path = root->file(QStringLiteral("p1.tmv"));
    WriteProject(path, Fixture{});
    // Kept to show at the end that Save rewrote this very file.
    const QByteArray written = ReadAll(path);
    ui->fileNames = {path};
    Find<QAction>("actFileOpenPrj")->trigger();
    EditTheProject(*w);
    const Snapshot before = Take();
    // "no such folder" does not exist under root, so the write fails with the system's reason.
    const QString failed = root->file(QStringLiteral("no such folder/p2.tmv"));
    ui->fileNames = {failed};
    Find<QAction>("actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_EQ(ShownTexts(), QStringList{QStringLiteral("It failed in writing the project.\n") + failed +
                                        QStringLiteral(": No such file or directory")});
    // The failed Save As must not take the new name, so the caption and the file name still show
    // p1.
    ExpectUnchanged(before);

    ui->messages.clear();
    // Save already has a file name, so it shows no dialog and writes p1.
    Find<QAction>("actFileSavePrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(u'\n').toStdString();
    EXPECT_NE(ReadAll(path), written) << "Save did not write the open file";
    EXPECT_FALSE(w->IsModified());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tamvik - ") + path);
    TfrmMain other;
    ASSERT_TRUE(other.LoadProject(path));
    // Exactly one update date: the failed Save As added none.
    EXPECT_EQ(other.Project().GetGeneral()->updateDates.size(), 1u) << "the save time of that Save";
}

// Open, Save and Save As start where the user keeps projects, never in the folder the
// program happened to be started from.
TEST_F(MainProjectTest, FileDialogsStartInTheProjectFolderOrTheLastOneUsed) {
    const QString library = root->file(QStringLiteral("library"));
    ASSERT_TRUE(QDir().mkpath(library));
    // The fixture's home folder lies inside root, which is checked below, so the start folder can
    // be compared exactly.
    const QString home = QDir::homePath() + QLatin1Char('/');
    ASSERT_TRUE(home.startsWith(root->path())) << "the fixture's home";
    Find<QAction>("actPrjSdm")->trigger();

    // Without a project folder in the options: the home folder.
    Find<QAction>("actFileOpenPrj")->trigger();
    ASSERT_EQ(ui->fileDialogStarts.size(), 1);
    EXPECT_EQ(ui->fileDialogStarts.last(), home);

    // The first argument sets the project folder; the other arguments are passed as in the other
    // tests.
    ASSERT_TRUE(SaveOptionSettings(library, QString(), QString(), QString(), QStringLiteral("0"), QString(),
                                   QString()));
    Find<QAction>("actFileOpenPrj")->trigger();
    EXPECT_EQ(ui->fileDialogStarts.last(), library + QLatin1Char('/')) << "Open";
    // Save As is cancelled as well, and SaveEnded still waits for it to end.
    Find<QAction>("actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_EQ(ui->fileDialogStarts.last(), library + QLatin1Char('/')) << "Save As";
    // Titled and edited so Save shows its dialog. That dialog proposes the project's caption name
    // inside the project folder.
    w->Project().GetGeneral()->title = QStringLiteral("t");
    EditTheProject(*w);
    Find<QAction>("actFileSavePrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_EQ(ui->fileDialogStarts.last(), library + QStringLiteral("/New Project 1")) << "Save";

    // A project opened from elsewhere: Open starts in its folder.
    const QString elsewhere = root->file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    WriteProject(elsewhere + QStringLiteral("/p.tmv"), Fixture{});
    ui->fileNames = {elsewhere + QStringLiteral("/p.tmv")};
    // No drops the edit made for the Save step, whose dialog was cancelled.
    ui->answers = {UiServices::Answer::No}; // the edit made for Save goes
    Find<QAction>("actFileOpenPrj")->trigger();
    ASSERT_EQ(w->Project().GetFileName(), elsewhere + QStringLiteral("/p.tmv"));
    ui->messages.clear();
    Find<QAction>("actFileOpenPrj")->trigger();
    // The open project's folder takes precedence over the project folder from the options.
    EXPECT_EQ(ui->fileDialogStarts.last(), elsewhere + QLatin1Char('/'));
    // The project is unmodified after the open, so the second Open asks nothing.
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MainProjectTest, ProjectInformationEditsTitleUserAndComment) {
    Find<QAction>("actPrjSdm")->trigger();
    // InfoDialog gives access to the dialog's controls before it is shown.
    TfrmPrjInfo* info = w->InfoDialog();
    // No save yet: the Modified field is off.
    QTimer::singleShot(0, info, [&] {
        EXPECT_FALSE(Ctl<QLineEdit>(*info, "edtPrjUpdate")->isEnabled());
        EXPECT_FALSE(Ctl<QLabel>(*info, "lblPrjUpdate")->isEnabled());
        // A new project has its creation field filled, while the update field stays off until a
        // save.
        EXPECT_FALSE(Ctl<QLineEdit>(*info, "edtPrjCreate")->text().isEmpty());
        Ctl<QPushButton>(*info, "btnOK")->click(); // unchanged texts
    });
    Find<QAction>("actFilePrjInfo")->trigger();
    EXPECT_FALSE(w->IsModified());

    // Only the title and the comment are changed; the user field stays empty.
    QTimer::singleShot(0, info, [&] {
        Ctl<QLineEdit>(*info, "edtPrjTitle")->setText(QStringLiteral("Listening"));
        Ctl<QLineEdit>(*info, "edtPrjComment")->setText(QStringLiteral("Room 2"));
        Ctl<QPushButton>(*info, "btnOK")->click();
    });
    Find<QAction>("actFilePrjInfo")->trigger();
    EXPECT_TRUE(w->IsModified());
    EXPECT_EQ(w->Project().GetGeneral()->title, QStringLiteral("Listening"));
    EXPECT_EQ(w->Project().GetGeneral()->comment, QStringLiteral("Room 2"));
    // Panels 1 and 3 follow the new texts, and panel 2 keeps "User:".
    EXPECT_EQ(Status()->PanelText(1), QStringLiteral("Title:Listening"));
    EXPECT_EQ(Status()->PanelText(3), QStringLiteral("Comments:Room 2"));

    ui->fileNames = {root->file(QStringLiteral("info.tmv"))};
    // Writes the project as info.tmv and clears the modified flag.
    Find<QAction>("actFileSaveAsPrj")->trigger(); // saved: nothing is changed any more
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_FALSE(w->IsModified());
    // Cancel drops the typed user name, so the model and the modified flag stay as saved.
    QTimer::singleShot(0, info, [&] {
        Ctl<QLineEdit>(*info, "edtPrjUser")->setText(QStringLiteral("changed"));
        Ctl<QPushButton>(*info, "btnCancel")->click();
    });
    Find<QAction>("actFilePrjInfo")->trigger();
    EXPECT_FALSE(w->IsModified());
    EXPECT_TRUE(w->Project().GetGeneral()->user.isEmpty());
}

TEST_F(MainProjectTest, RestrictedUsersOpenOnlyProjectsTheServiceKnows) {
    fake::FakeService service;
    UseAccountOf(service);
    const QString base = root->file(QStringLiteral("base.tmv"));
    WriteProject(base, Fixture{});
    struct Case {
        const char* what;
        QString title;
        std::string reply;
        bool opens;
        size_t requests;
        const char* cause; // below the message's text, after the file
    };
    // API_RESULT=1, or the message E00030, makes the project known; E00099 or no message makes it
    // unknown. A blank or whitespace-only title is refused before any request, hence 0 requests.
    const Case cases[] = {
        {"known", QStringLiteral("a+b"), "API_RESULT=1", true, 1, ""},
        {"known by message", QStringLiteral("t"), "API_RESULT=0,API_MESSAGE=E00030", true, 1, ""},
        {"unknown", QStringLiteral("t"), "API_RESULT=0,API_MESSAGE=E00099", false, 1,
         "the library service does not know this project"},
        {"no message", QStringLiteral("t"), "API_RESULT=0", false, 1,
         "the library service does not know this project"},
        {"blank title", QStringLiteral(" \t "), "API_RESULT=1", false, 0,
         "the project has no title, by which the library knows it"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A full user opens base without asking the service, so every case starts from the same
        // open project.
        LogInAs(service, true);
        ASSERT_TRUE(w->LoadProject(base));
        // The user is restricted from here on, so the next open asks getTmvInfo.
        LogInAs(service, false);
        Fixture f;
        f.title = c.title;
        // The '+' in the file name, like the one in the first title, is checked in TMV_NAME below.
        const QString path = root->file(QStringLiteral("p+%1.tmv").arg(n++));
        WriteProject(path, f);
        // Cleared so that Count and Last below see only this case's requests.
        service.ClearRequests();
        service.SetReply("getTmvInfo", c.reply);
        ui->messages.clear();
        const Snapshot before = Take();
        // OpenAndWait returns only after the reply, so the result reflects the service's answer.
        EXPECT_EQ(OpenAndWait(path), c.opens);
        ASSERT_EQ(service.Count("getTmvInfo"), c.requests);
        if (c.requests) {
            const fake::FakeRequest r = service.Last("getTmvInfo");
            // The request carries exactly these fields, in this order.
            EXPECT_EQ(r.FieldNames(),
                      (std::vector<std::string>{"USER_ID", "USER_PWD", "TMV_TITLE", "TMV_SIZE", "TMV_NAME"}));
            EXPECT_EQ(r.Field("USER_ID"), "user");
            // Each '+' is sent to the service as '<', in the title and in the path alike.
            EXPECT_EQ(r.Field("TMV_TITLE"), QString(c.title).replace('+', '<').toStdString());
            EXPECT_EQ(r.Field("TMV_NAME"), QString(path).replace('+', '<').toStdString());
            // TMV_SIZE is the written file's byte count.
            EXPECT_EQ(r.Field("TMV_SIZE"), std::to_string(QFileInfo(path).size()));
        }
        if (c.opens) {
            EXPECT_EQ(w->Project().GetFileName(), path);
            EXPECT_TRUE(ui->messages.empty());
        } else {
            ExpectUnchanged(before);
            EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("It failed in reading the project.\n") + path +
                                                QStringLiteral(": ") + QString::fromUtf8(c.cause)});
        }
    }
}

// The service's word on a restricted open comes while the window serves the user: a
// second open meanwhile does nothing, and a Close drops the open that waits.
TEST_F(MainProjectTest, ARestrictedOpenLeavesTheWindowToTheUserWhileTheServiceAnswers) {
    fake::FakeService service;
    UseAccountOf(service);
    const QString base = root->file(QStringLiteral("base.tmv"));
    const QString wanted = root->file(QStringLiteral("wanted.tmv"));
    const QString other = root->file(QStringLiteral("other.tmv"));
    // Three copies of the same fixture: base is opened first, wanted is asked for, and other is
    // the open started during the wait.
    for (const QString& path : {base, wanted, other})
        WriteProject(path, Fixture{});
    // In the first round the window is used during the wait; in the second it is closed during the
    // wait.
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closed meanwhile" : "used meanwhile");
        // A full user opens base without the check; the user is then made restricted for wanted.
        LogInAs(service, true);
        ASSERT_TRUE(w->LoadProject(base));
        LogInAs(service, false);
        service.ClearRequests();
        ui->messages.clear();
        bool secondStarted = true;
        bool closed = false;
        // The probe answers getTmvInfo with the handler and runs the step while the reply is held,
        // so the step sees the window in its waiting state.
        ServiceStepProbe probe(
            service, "getTmvInfo",
            [&](const fake::FakeRequest& r) {
                // The project that was asked for is known; any other is not.
                return fake::FakeReply::Text(r.Field("TMV_NAME") == wanted.toStdString()
                                                 ? "API_RESULT=1"
                                                 : "API_RESULT=0,API_MESSAGE=E00099");
            },
            [&] {
                // During the wait the window shows a busy cursor and disables Open, and a direct
                // LoadProject returns false.
                EXPECT_TRUE(w->IsWaiting());
                EXPECT_EQ(w->cursor().shape(), Qt::BusyCursor);
                EXPECT_FALSE(Find<QAction>("actFileOpenPrj")->isEnabled());
                secondStarted = w->LoadProject(other);
                // close's result is kept, to check that a restricted user's close is not held up
                // by a question.
                if (closing)
                    closed = w->close();
            });
        w->LoadProject(wanted);
        // Pumps until the probe has served or the window has stopped waiting, whichever comes
        // first.
        ASSERT_TRUE(PumpUntil([&] { return probe.Served() || !w->IsWaiting(); }));
        EXPECT_TRUE(probe.Served()) << "the window's event loop ran while the reply was held";
        EXPECT_FALSE(secondStarted);
        if (!closing) {
            // The wanted project opens only after the held reply has arrived.
            ASSERT_TRUE(PumpUntil([&] { return w->Project().GetFileName() == wanted; }));
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Tamvik - ") + wanted);
            EXPECT_FALSE(w->IsWaiting());
            // One request only: the second open never reached the service.
            EXPECT_EQ(service.Count("getTmvInfo"), 1u) << "the second open asked nothing";
            EXPECT_TRUE(ui->messages.empty());
            continue;
        }
        // A restricted user has nothing to save: the close asks nothing and ends the wait.
        EXPECT_TRUE(closed);
        // The close ended the wait without a message.
        EXPECT_FALSE(w->IsWaiting());
        EXPECT_TRUE(ui->messages.empty());
        // The replies come in order: when the next open is refused, the dropped one's
        // reply has come and gone, and it opened nothing.
        EXPECT_FALSE(OpenAndWait(other));
        EXPECT_EQ(w->Project().GetFileName(), base);
        // ShownHeadlines compares first lines only: just the refused open's failure, with no
        // question from the close.
        EXPECT_EQ(ShownHeadlines(), QStringList{QStringLiteral("It failed in reading the project.")});
    }
}

TEST_F(MainProjectTest, TestRunWindowChoosingAScheduleShowsItWithoutMarkingTheProject) {
    const QString path = root->file(QStringLiteral("three.tmv"));
    Fixture f;
    // A third schedule, which ends up at index 2.
    f.schedules << QStringLiteral("Night");
    WriteProject(path, f);
    ASSERT_TRUE(w->LoadProject(path));
    // Set in the model directly, so the window shows the count only once the schedule is chosen,
    // and nothing marks the project modified.
    w->Project().GetSchedule(2)->SetTrialCount(6);
    // The posted event chooses the schedule at tab 2; PostMessage returning 1 means it was queued.
    ASSERT_EQ(PostMessage(w->handle(), WM_EXECUTE_EVENT, 1, 2), 1);
    // processEvents delivers the posted event.
    QCoreApplication::processEvents();
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 2);
    EXPECT_EQ(Ctl<UpDown>(*w, "updTrlNumber")->Position(), 6);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtTrlNumber")->text(), QStringLiteral("6"))
        << "the box shows the count too";
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdSchedule")->RowCount() -
                  Ctl<StringGrid>(*w, "asgdSchedule")->FixedRows(),
              6);
    EXPECT_FALSE(w->IsModified());
    // Both the menu and the tool-button forms of Save stay off, because the project is unmodified.
    EXPECT_FALSE(Ctl<QAction>(*w, "mnuFileSavePrj")->isEnabled());
    EXPECT_FALSE(Ctl<QToolButton>(*w, "tbtnFileSavePrj")->isEnabled());
}

// A save does its file work off the window: with the drive of a stimulus copy stuck, the
// window answers, shows the save's progress, names the stimulus as the list shows it once
// the read has overrun its bound, and its Cancel leaves the previous file as it was.
TEST_F(MainProjectTest, ASaveWhoseStimulusReadsStopLeavesTheWindowAnswering) {
    const QString wav = root->file(QStringLiteral("tone.wav"));
    ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(2, 48000, 16), PatternBytes(48000)));
    const QString path = root->file(QStringLiteral("stuck.tmv"));
    {
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(1);
        p.GetGeneral()->title = QStringLiteral("Stuck");
        ASSERT_TRUE(p.SetStimulusCount(2));
        // Index 1 is the second stimulus, which the stuck text calls "stimulus 2". A non-empty
        // result means the file was taken.
        ASSERT_FALSE(p.SetStimulusFile(1, wav, false).isEmpty());
        p.SetFileName(path);
        ASSERT_TRUE(p.Save());
    }
    const QByteArray before = ReadAll(path);
    ui->fileNames = {path};
    Find<QAction>("actFileOpenPrj")->trigger();
    ASSERT_EQ(w->Project().GetFileName(), path);
    EditTheProject(*w);
    // The work-folder copy is the file the save reads; the gate holds reads of that path.
    const QString copy = w->Project().GetWorkFolder() + w->Project().GetStimuli()->Items()[1].fileName;

    tamvik_test::BlockedReads gate(copy);
    Find<QAction>("actFileSavePrj")->trigger();
    // The action returns while the save goes on, since its read is held.
    ASSERT_TRUE(w->IsSaving()) << "the save waited on the window's thread";
    EXPECT_TRUE(Status()->SimplePanel());
    EXPECT_EQ(Status()->SimpleText(), QStringLiteral("Writing the project..."));
    EXPECT_FALSE(Find<QAction>("actFileSavePrj")->isEnabled()) << "a second save";
    EXPECT_FALSE(Find<QAction>("actFileOpenPrj")->isEnabled());
    // Exit stays enabled, and a close during a save waits for the save.
    EXPECT_TRUE(Find<QAction>("mnuFileExit")->isEnabled()) << "a close waits for the save";
    // Waits until a read is actually held, so the checks below run during the stuck read.
    ASSERT_TRUE(PumpUntil([&] { return gate.Held() > 0; }));

    // The window answers: a timer fires and a menu opens while the read is stuck.
    bool fired = false;
    // A zero-delay timer fires only if the window's event loop is running.
    QTimer::singleShot(0, w.get(), [&] { fired = true; });
    EXPECT_TRUE(PumpUntil([&] { return fired; }));
    auto* menu = Ctl<QMenu>(*w, "mnuFile");
    // popup takes global coordinates, hence mapToGlobal.
    menu->popup(w->mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(PumpUntil([&] { return menu->isVisible(); }));
    menu->close();

    // Names stimulus 2 by its file as the list shows it, not by the name of the work-folder copy.
    const QString stuckText = QStringLiteral(
        "The save waits for stimulus 2 \"tone.wav\": its disk or network drive does not answer");
    QProgressDialog* box = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        box = w->findChild<QProgressDialog*>(QStringLiteral("dlgSaveProgress"));
        return box && box->isVisible() && box->labelText().startsWith(stuckText);
    })) << (box ? box->labelText().toStdString() : "no progress box");
    // The box is not modal, so the window keeps taking input.
    EXPECT_FALSE(box->isModal());
    EXPECT_FALSE(box->labelText().contains(QStringLiteral("STM"))) << "named by its work-folder copy";

    auto* cancel = box->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    // After the click the save has ended and the status panels are back. ExpectCancelledSave then
    // checks the rest and releases the gate.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(Status()->SimplePanel());
    EXPECT_TRUE(w->Project().GetGeneral()->updateDates.empty()) << "no save time for a cancelled save";
    ExpectCancelledSave(path, before, [&] { gate.Release(); });

    // The next save writes.
    Find<QAction>("actFileSavePrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_FALSE(w->IsModified());
    // The next save writes new bytes, because the project still holds its edit.
    EXPECT_NE(ReadAll(path), before);
    TfrmMain other;
    ASSERT_TRUE(other.LoadProject(path));
    EXPECT_EQ(other.Project().GetStimuli()->GetCount(), 2);
}

// A save onto a drive that stops answering writes names the file; a close meanwhile waits
// for the save and follows it, so nothing is lost.
TEST_F(MainProjectTest, ACloseDuringASaveWhoseWritesStopWaitsForTheSave) {
    const QString path = root->file(QStringLiteral("network.tmv"));
    OpenWrittenProject(path);
    EditTheProject(*w);
    bool closed = false;
    // closed is set by the window's closed signal, which marks when the close actually happened.
    QObject::connect(w.get(), &TfrmMain::closed, w.get(), [&] { closed = true; });

    // Writes to the project file are held, so the save is stuck on the archive itself.
    tamvik_test::BlockedWrites gate(path);
    Find<QAction>("actFileSavePrj")->trigger();
    ASSERT_TRUE(w->IsSaving());
    QProgressDialog* box = BoxWaitingFor(path);
    ASSERT_NE(box, nullptr);

    // Exit during the save does not close the window at once.
    Find<QAction>("mnuFileExit")->trigger();
    EXPECT_FALSE(closed) << "closed before the project was written";
    // The box adds a sentence saying the window closes once the save has ended.
    EXPECT_TRUE(box->labelText().endsWith(QStringLiteral("The window closes once the save has ended.")))
        << box->labelText().toStdString();
    // No question is asked: the close waits for the save rather than asking about unsaved changes.
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(u'\n').toStdString();

    gate.Release();
    // Releasing the writes lets the save finish, after which the close goes through.
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_FALSE(w->IsModified());
    TfrmMain other;
    ASSERT_TRUE(other.LoadProject(path));
    // One update date, from the save that completed.
    EXPECT_EQ(other.Project().GetGeneral()->updateDates.size(), 1u) << "the save's time";
}

// The save's box leaves the keyboard to the editor the user types in: the keys typed while
// it is up, a space, Return and Escape among them, go into the instruction and the save
// goes on. Its long text wraps within the screen. Only a click on its Cancel ends the
// save, which then says so and leaves the previous file as it was.
TEST_F(MainProjectTest, TypingWhileTheSaveBoxIsUpGoesToTheEditorAndOnlyCancelEndsTheSave) {
    const QString path = root->file(QStringLiteral("network.tmv"));
    OpenWrittenProject(path);
    // The bytes before the stuck save, compared after the cancel.
    const QByteArray before = ReadAll(path);
    w->show();
    w->activateWindow();
    // The window must be active for typed keys to reach its focused editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // Only a full user can edit the instruction.
    w->Online().SetFullUser(true); // the instruction is editable
    auto* pages = Ctl<QTabWidget>(*w, "pgeParameter");
    pages->setCurrentWidget(Ctl<QWidget>(*w, "shtPrmExplain"));
    auto* memo = Ctl<QPlainTextEdit>(*w, "memExplain");
    // Focus, and the cursor placed at the end, make the typed text append to the instruction.
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // With no widget given, the keys go to the focused widget, here the editor.
    QTest::keyClicks(nullptr, QStringLiteral(" Before."));
    ASSERT_TRUE(memo->toPlainText().endsWith(QStringLiteral(" Before.")));

    tamvik_test::BlockedWrites gate(path);
    Find<QAction>("actFileSavePrj")->trigger();
    ASSERT_TRUE(w->IsSaving());
    QProgressDialog* box = BoxWaitingFor(path);
    ASSERT_NE(box, nullptr);

    // The box's whole frame must lie within the screen's available area.
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box->frameGeometry()))
        << "box " << box->frameGeometry().width() << " wide on a screen " << screen.width() << " wide";
    const auto* label = box->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    // heightForWidth gives the height the wrapped text needs at the label's width; needing more
    // than the label's height means the text is cut off.
    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the text is cut off";

    // Keys go where the keyboard is: the focused control, or the active window itself.
    const auto keyboard = [this] {
        QWidget* focus = QApplication::focusWidget();
        QWidget* active = QApplication::activeWindow();
        return focus ? focus : active ? active : w.get();
    };
    QTest::keyClicks(keyboard(), QStringLiteral(" Typed on"));
    // As the expected text shows, Return types a line break and Escape types nothing; neither one
    // closes the box.
    QTest::keyClick(keyboard(), Qt::Key_Return);
    QTest::keyClick(keyboard(), Qt::Key_Escape);
    QTest::keyClicks(keyboard(), QStringLiteral("and on."));
    EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral(" Before. Typed on\nand on.")))
        << memo->toPlainText().toStdString();
    // After all the typing, the save must still be running and its box still visible.
    EXPECT_TRUE(w->IsSaving()) << "a typed key ended the save";
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(u'\n').toStdString();

    auto* cancel = box->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    // Only this click on Cancel ends the save.
    QTest::mouseClick(cancel, Qt::LeftButton);
    ExpectCancelledSave(path, before, [&] { gate.Release(); });
}
