// A second start of the real program hands its project to the first and ends.
#include "MainWindowFixture.h"

#include "FindControl.h"
#include "SingleInstance.h"
#include "UserEdits.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QToolButton>
#include <csignal>
#include <linux/capability.h>
#include <sys/prctl.h>

namespace {

void WriteProject(const QString& path) {
    CProject p;
    ASSERT_TRUE(p.New());
    p.SetMethod(1);
    p.GetGeneral()->title = QStringLiteral("Handed over");
    p.SetFileName(path);
    ASSERT_TRUE(p.Save());
}

// Whether the running process ignores the signal, from its SigIgn mask in /proc.
bool IgnoresSignal(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

} // namespace

class SingleInstanceTest : public MainWindowTest {
protected:
    // Starts the program as a later start and waits until it has ended, serving this
    // process's events meanwhile (this process is the first instance).
    int SecondStart(const QStringList& arguments) {
        QProcess second;
        second.setWorkingDirectory(root->path());
        second.start(QStringLiteral(TAMVIK_PROGRAM), arguments);
        EXPECT_TRUE(second.waitForStarted(10000));
        EXPECT_TRUE(PumpUntil([&] { return second.state() == QProcess::NotRunning; }))
            << "the second start did not end";
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
        }
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        return second.exitCode();
    }
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsProjectToTheFirstAndEnds) {
    SingleInstance first(SingleInstance::RuntimeFolder());
    ASSERT_TRUE(first.Listen());
    ASSERT_TRUE(first.IsFirst());
    EXPECT_FALSE(SingleInstance(SingleInstance::RuntimeFolder()).IsFirst()) << "one lock per user";
    QObject::connect(&first, &SingleInstance::pathReceived, w.get(), &TfrmMain::OpenCopyDataPath);
    LogInWithFullRights();
    w->show();
    const QString project = root->file(QStringLiteral("study.TMV"));
    WriteProject(project);
    QFile note(root->file(QStringLiteral("note.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();

    struct Case {
        const char* what;
        QStringList arguments;
        bool opens;
    };
    const Case cases[] = {
        {"only a text file", {QStringLiteral("note.txt")}, false},
        {"a missing project", {QStringLiteral("gone.tmv")}, false},
        {"a relative name after a text file, extension in capitals",
         {QStringLiteral("note.txt"), QStringLiteral("study.TMV")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SecondStart(c.arguments), 0);
        if (c.opens)
            EXPECT_TRUE(PumpUntil([&] { return w->Project().GetFileName() == project; }));
        else
            EXPECT_TRUE(w->Project().GetFileName().isEmpty());
    }
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
}

// Every later start brings the running window forward, out of the task bar or from behind
// another window, whatever its arguments name; a path is carried whole, line feed and all.
TEST_F(SingleInstanceTest, EveryLaterStartBringsTheWindowForward) {
    SingleInstance first(SingleInstance::RuntimeFolder());
    ASSERT_TRUE(first.Listen());
    QObject::connect(&first, &SingleInstance::pathReceived, w.get(), &TfrmMain::OpenCopyDataPath);
    LogInWithFullRights();
    w->show();
    const QString folder = root->file(QStringLiteral("folder.tmv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QWidget other;
    other.resize(200, 100);
    struct Case {
        const char* what;
        QStringList arguments;
        bool minimized; // else behind another window
    };
    const Case cases[] = {
        {"a missing project", {QStringLiteral("gone.tmv")}, true},
        {"a folder", {folder}, false},
        {"10,000 characters", {QString(10000, u'a')}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.minimized) {
            w->showMinimized();
            ASSERT_TRUE(PumpUntil([&] { return w->isMinimized(); }));
        } else {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &other; }));
        }
        EXPECT_EQ(SecondStart(c.arguments), 0);
        EXPECT_TRUE(PumpUntil([&] { return !w->isMinimized() && QApplication::activeWindow() == w.get(); }))
            << "the running window stayed where it was";
        EXPECT_TRUE(w->Project().GetFileName().isEmpty());
    }
    other.hide();

    const QString project = root->file(QStringLiteral("two\nlines.tmv"));
    WriteProject(project);
    EXPECT_EQ(SecondStart({project}), 0);
    EXPECT_TRUE(PumpUntil([&] { return w->Project().GetFileName() == project; })) << "the path was cut";
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
}

// The project waits for the dialog, however it ends: Escape, or the dialog deleted unanswered;
// with two dialogs open it waits for both.
TEST_F(SingleInstanceTest, AProjectHandedOverWhileADialogIsOpenWaitsForIt) {
    SingleInstance first(SingleInstance::RuntimeFolder());
    ASSERT_TRUE(first.Listen());
    QObject::connect(&first, &SingleInstance::pathReceived, w.get(), &TfrmMain::OpenCopyDataPath);
    bool received = false;
    QObject::connect(&first, &SingleInstance::pathReceived, w.get(), [&received] { received = true; });
    LogInWithFullRights();
    w->show();

    enum class End { Escape, Deleted };
    struct Case {
        const char* what;
        std::vector<End> ends; // how each dialog ends, the last opened first
    };
    const Case cases[] = {
        {"Escape", {End::Escape}},
        {"deleted", {End::Deleted}},
        {"a dialog over a dialog", {End::Escape, End::Escape}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString project = root->file(QStringLiteral("later%1.tmv").arg(++number));
        WriteProject(project);
        std::vector<QPointer<QDialog>> dialogs;
        for (size_t i = 0; i < c.ends.size(); ++i) {
            QWidget* parent = dialogs.empty() ? static_cast<QWidget*>(w.get()) : dialogs.back().data();
            dialogs.emplace_back(new QDialog(parent));
            dialogs.back()->setModal(true);
            dialogs.back()->show();
            QDialog* shown = dialogs.back();
            ASSERT_TRUE(PumpUntil([shown] { return QApplication::activeModalWidget() == shown; }));
        }
        received = false;
        EXPECT_EQ(SecondStart({project}), 0);
        ASSERT_TRUE(PumpUntil([&] { return received; })) << "the hand-over arrives";
        for (End end : c.ends) {
            EXPECT_NE(w->Project().GetFileName(), project) << "opened behind an open dialog";
            QPointer<QDialog> dialog = dialogs.back();
            dialogs.pop_back();
            if (end == End::Escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                delete dialog;
            ASSERT_TRUE(PumpUntil([&] { return !dialog || dialog->isHidden(); }));
        }
        EXPECT_TRUE(PumpUntil([&] { return w->Project().GetFileName() == project; }));
        for (const QPointer<QDialog>& dialog : dialogs)
            delete dialog;
    }
}

// The rights decide, not what the window shows: with the Save controls hidden by hand the
// hand-over still asks about the changes (Cancel keeps the open project). A restricted
// user cannot save, so nothing is asked: the project opens when the library knows it and
// is refused otherwise.
TEST_F(SingleInstanceTest, AHandOverAsksAboutChangesUnlessTheUserIsRestricted) {
    SingleInstance first(SingleInstance::RuntimeFolder());
    ASSERT_TRUE(first.Listen());
    QObject::connect(&first, &SingleInstance::pathReceived, w.get(), &TfrmMain::OpenCopyDataPath);
    bool received = false;
    QObject::connect(&first, &SingleInstance::pathReceived, w.get(), [&received] { received = true; });
    const QString project = root->file(QStringLiteral("handed.tmv"));
    WriteProject(project);
    Find<QAction>("actPrjTrn")->trigger();
    EditTheProject(*w);
    ASSERT_TRUE(w->IsModified());
    Ctl<QToolButton>(*w, "tbtnFileSavePrj")->hide();
    Ctl<QAction>(*w, "mnuFileSavePrj")->setVisible(false);
    ui->answers.push_back(UiServices::Answer::Cancel);
    EXPECT_EQ(SecondStart({project}), 0);
    ASSERT_TRUE(PumpUntil([&] { return received; })) << "the hand-over arrives";
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("Project is changed.\r\nSave changes?")});
    EXPECT_NE(w->Project().GetFileName(), project) << "Cancel keeps the open project";

    service = std::make_unique<fake::FakeService>();
    ASSERT_TRUE(SaveOptionSettings(QString(), QString::fromStdString(service->BaseUrl()),
                                   QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("0"),
                                   QString(), QString()));
    service->SetReply("userAuth", "API_RESULT=0,USER_AUTH=1");
    w->Online().AuthenticateUser();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    ASSERT_TRUE(w->Online().Restricted());
    ASSERT_TRUE(w->IsModified());
    struct Case {
        const char* what;
        const char* reply; // of the library's look-up
        bool opens;
    };
    for (const Case& c : {Case{"unknown to the library", "API_RESULT=0", false},
                          Case{"known to the library", "API_RESULT=1", true}}) {
        SCOPED_TRACE(c.what);
        ui->messages.clear();
        received = false;
        service->SetReply("getTmvInfo", c.reply);
        EXPECT_EQ(SecondStart({project}), 0);
        ASSERT_TRUE(PumpUntil([&] { return received && !w->IsWaiting(); })) << "the look-up answered";
        EXPECT_EQ(w->Project().GetFileName() == project, c.opens);
        EXPECT_EQ(ShownHeadlines(),
                  c.opens ? QStringList{} : QStringList{QStringLiteral("It failed in reading the project.")});
    }
}

// The real program as the first: it takes hand-overs once its window is up, and a later
// start that hands over ends with 0.
TEST_F(SingleInstanceTest, TheRunningProgramTakesAHandOverOnceItsWindowIsUp) {
    const QString project = root->file(QStringLiteral("study.tmv"));
    WriteProject(project);
    QProcess first;
    first.setWorkingDirectory(root->path());
    first.start(QStringLiteral(TAMVIK_PROGRAM), QStringList{});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString socket = QDir(SingleInstance::RuntimeFolder()).filePath(QStringLiteral("tamvik.socket"));
    EXPECT_TRUE(PumpUntil([&] { return QFileInfo::exists(socket) || first.state() == QProcess::NotRunning; }))
        << "the first start listens";
    EXPECT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    // A save that meets a file-size limit fails with a message instead of ending the program.
    EXPECT_TRUE(IgnoresSignal(first.processId(), SIGXFSZ));
    EXPECT_EQ(SecondStart({project}), 0);
    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished();
    }
}

// A lock that cannot be made (its folder is not writable) does not keep the program from
// opening: the start goes on as the first, its window checks the user with the service,
// and standard error says why there is no lock.
TEST_F(SingleInstanceTest, ALockThatCannotBeMadeStillOpensTheProgram) {
    LogInWithFullRights();
    const QString folder = root->file(QStringLiteral("unwritable"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root->path());
    // Root may write anywhere: the program gets no right past the folder's permissions.
    program.setChildProcessModifier([] { ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0); });
    QByteArray errors;
    QObject::connect(&program, &QProcess::readyReadStandardError, &program,
                     [&] { errors += program.readAllStandardError(); });
    program.start(QStringLiteral(TAMVIK_PROGRAM), QStringList{});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QByteArray why = "tamvik: the single-instance lock " +
                           QFile::encodeName(QDir(folder).filePath(QStringLiteral("tamvik.lock"))) +
                           " cannot be made (no permission to write in its folder)";
    EXPECT_TRUE(PumpUntil([&] {
        return (service->Count("userAuth") == 1 && errors.contains(why)) ||
               program.state() == QProcess::NotRunning;
    })) << "the window did not open: "
        << errors.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running) << errors.toStdString();
    EXPECT_EQ(service->Count("userAuth"), 1u) << "the window checks the user as it opens";
    EXPECT_TRUE(errors.contains(why)) << errors.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty()) << "no socket beside a lock it does not hold";
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
