// A second start of the real program hands its project to the first and ends.
#include "MainWindowFixture.h"

#include "BoxAnswerEnvironment.h"
#include "FindControl.h"
#include "FullFileSystem.h"
#include "SingleInstance.h"
#include "UserEdits.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// Whether the running process has loaded the local socket module (a later start has, to
// hand over), from its maps in /proc.
bool LoadedTheSocketModule(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libtamvik_localchannel");
}

// The real program started with this process's environment, its standard error gathered;
// ended when the test is done with it. Root may write anywhere: the program gets no right
// past a folder's permissions.
class Program {
public:
    Program(const QString& workingFolder, const QStringList& arguments) {
        m_process.setWorkingDirectory(workingFolder);
        m_process.setChildProcessModifier([] { ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_errors += m_process.readAllStandardError(); });
        m_process.start(QStringLiteral(TAMVIK_PROGRAM), arguments);
        EXPECT_TRUE(m_process.waitForStarted(10000));
    }
    ~Program() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Running() const { return m_process.state() == QProcess::Running; }
    // Ended by itself with exit code 0.
    bool EndedWell() const {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    qint64 Pid() const { return m_process.processId(); }
    const QByteArray& Errors() const { return m_errors; }

private:
    QProcess m_process;
    QByteArray m_errors;
};

// A file's bytes, or a folder's names and their files' bytes.
QStringList Contents(const QString& path) {
    QStringList contents;
    const QFileInfo info(path);
    if (info.isDir()) {
        for (const QString& name :
             QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            contents << name << Contents(QDir(path).filePath(name));
    } else if (QFile file(path); file.open(QIODevice::ReadOnly)) {
        contents << QString::fromLatin1(file.readAll().toHex());
    }
    return contents;
}

QString SocketPath() {
    return QDir(SingleInstance::RuntimeFolder()).filePath(QStringLiteral("tamvik.socket"));
}

QString LockPath() {
    return QDir(SingleInstance::RuntimeFolder()).filePath(QStringLiteral("tamvik.lock"));
}

// Whether a program listens where a later start looks: at a socket file, or at a name in the
// abstract namespace, which only the system's list of sockets shows ("@name").
bool Listening() {
    const QString address = SingleInstance::SocketAddress(SingleInstance::RuntimeFolder());
    if (address.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(address);
    QFile sockets(QStringLiteral("/proc/net/unix"));
    return sockets.open(QIODevice::ReadOnly) && sockets.readAll().contains(" @" + address.toUtf8() + '\n');
}

// A Unix socket bound at where (sun_path's bytes: a path, or a zero byte and a name in the
// abstract namespace, as the program makes one there); -1 when it cannot be.
int BoundSocket(const QByteArray& where) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(where.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, where.constData(), size_t(where.size()));
    const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(where.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// A socket file at path, left behind as by a program that ended without removing it.
bool LeaveSocketFile(const QString& path) {
    const int fd = BoundSocket(QFile::encodeName(path));
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// A socket listening at a name in the abstract namespace; closed when the test ends.
class AbstractName {
public:
    explicit AbstractName(const QString& name)
        : m_fd(BoundSocket(QByteArray(1, '\0') + QFile::encodeName(name))),
          m_taken(m_fd >= 0 && ::listen(m_fd, 4) == 0) {}
    ~AbstractName() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    AbstractName(const AbstractName&) = delete;
    AbstractName& operator=(const AbstractName&) = delete;
    bool Taken() const { return m_taken; }

private:
    const int m_fd;
    const bool m_taken;
};

// Settings in a folder whose socket path is longer than a socket's address holds, and no
// XDG_RUNTIME_DIR: the runtime folder is then in the settings folder.
void UseALongSettingsFolder(const QString& base) {
    const QString config = QDir(base).filePath(QString(120, u'c'));
    ASSERT_TRUE(QDir().mkpath(config));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_GT(QFile::encodeName(SocketPath()).size(), 108);
}

} // namespace

class SingleInstanceTest : public MainWindowTest {
protected:
    // Starts the program as a later start and waits until it has ended, serving this
    // process's events meanwhile (this process may be the first instance). Its message
    // boxes are answered as they show, their texts in errors with its standard error.
    int SecondStart(const QStringList& arguments, QByteArray* errors = nullptr) {
        QProcess second;
        second.setWorkingDirectory(root->path());
        second.setProcessEnvironment(tamvik_test::BoxAnswerEnvironment(QStringLiteral(TAMVIK_BOX_ANSWER)));
        second.start(QStringLiteral(TAMVIK_PROGRAM), arguments);
        EXPECT_TRUE(second.waitForStarted(10000));
        EXPECT_TRUE(PumpUntil([&] { return second.state() == QProcess::NotRunning; }))
            << "the second start did not end";
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
        }
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        if (errors)
            *errors = second.readAllStandardError();
        return second.exitCode();
    }

    // Starts the real program, which must open its window (it checks the user with the
    // service) and take hand-overs, in the runtime folder of XDG_RUNTIME_DIR.
    void ExpectOpensAndTakesAHandOver() {
        const size_t checks = service->Count("userAuth");
        Program first(root->path(), {});
        const QString socket = SocketPath();
        ASSERT_TRUE(PumpUntil([&] {
            return (service->Count("userAuth") > checks && QFileInfo::exists(socket)) || !first.Running();
        })) << "the window did not open: "
            << first.Errors().toStdString();
        ASSERT_TRUE(first.Running()) << first.Errors().toStdString();
        const QString project = root->file(QStringLiteral("study.tmv"));
        WriteProject(project);
        EXPECT_EQ(SecondStart({project}), 0) << "the running program takes a hand-over";
        EXPECT_TRUE(first.Running());
    }

    // Starts the real program where its lock cannot be made: it opens its window all the
    // same, without taking hand-overs, and standard error gives the cause.
    void ExpectOpensWithoutTheLock(const QString& folder, const char* cause) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        Program program(root->path(), {});
        const QByteArray why = "tamvik: the single-instance lock " + QFile::encodeName(LockPath()) +
                               " cannot be made (" + cause + ")";
        EXPECT_TRUE(PumpUntil([&] {
            return (service->Count("userAuth") == 1 && program.Errors().contains(why)) || !program.Running();
        })) << "the window did not open: "
            << program.Errors().toStdString();
        EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
        EXPECT_EQ(service->Count("userAuth"), 1u) << "the window checks the user as it opens";
        EXPECT_TRUE(program.Errors().contains(why)) << program.Errors().toStdString();
        EXPECT_TRUE(QDir(folder).isEmpty()) << "no socket beside a lock it does not hold";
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
    Program first(root->path(), {});
    EXPECT_TRUE(PumpUntil([&] { return QFileInfo::exists(SocketPath()) || !first.Running(); }))
        << "the first start listens";
    EXPECT_TRUE(first.Running()) << first.Errors().toStdString();
    // A save that meets a file-size limit fails with a message instead of ending the program.
    EXPECT_TRUE(IgnoresSignal(first.Pid(), SIGXFSZ));
    EXPECT_EQ(SecondStart({project}), 0);
}

// Of two starts at once one opens its window and the other hands its project over to it
// and ends.
TEST_F(SingleInstanceTest, OfTwoStartsAtOnceOneOpensAndTheOtherHandsOver) {
    LogInWithFullRights();
    const QString a = root->file(QStringLiteral("a.tmv"));
    const QString b = root->file(QStringLiteral("b.tmv"));
    WriteProject(a);
    WriteProject(b);
    Program first(root->path(), {a});
    Program second(root->path(), {b});
    ASSERT_TRUE(PumpUntil([&] { return !first.Running() || !second.Running(); }))
        << "neither start ended: " << first.Errors().toStdString() << second.Errors().toStdString();
    const Program& opened = first.Running() ? first : second;
    const Program& later = first.Running() ? second : first;
    EXPECT_TRUE(later.EndedWell()) << later.Errors().toStdString();
    EXPECT_TRUE(PumpUntil([&] { return service->Count("userAuth") == 1 || !opened.Running(); }));
    EXPECT_TRUE(opened.Running()) << opened.Errors().toStdString();
}

// A later start whose first ended before taking the hand-over opens the program itself.
TEST_F(SingleInstanceTest, ALaterStartWhoseFirstEndedOpensItself) {
    LogInWithFullRights();
    const QString project = root->file(QStringLiteral("study.tmv"));
    WriteProject(project);
    auto first = std::make_unique<SingleInstance>(SingleInstance::RuntimeFolder());
    ASSERT_TRUE(first->IsFirst());
    Program later(root->path(), {project});
    ASSERT_TRUE(PumpUntil([&] { return LoadedTheSocketModule(later.Pid()) || !later.Running(); }))
        << "the later start did not try to hand over";
    first.reset();
    // Its window checks the user with the service as it opens, and then takes hand-overs.
    EXPECT_TRUE(PumpUntil([&] {
        return (service->Count("userAuth") == 1 && QFileInfo::exists(SocketPath())) || !later.Running();
    })) << "the later start did not open";
    EXPECT_TRUE(later.Running()) << later.Errors().toStdString();
}

// Only a running program keeps a start out: whatever an ended run, a stray folder or a
// program on another host (a home shared between machines) left at the lock's path, the
// program opens, takes hand-overs, and leaves what it found there alone. Nothing can be
// locked at a socket or a link that leads nowhere: a lock file takes its place, so that one
// program still runs.
TEST_F(SingleInstanceTest, NothingLeftAtTheLockKeepsTheProgramOut) {
    LogInWithFullRights();
    struct Case {
        const char* what;
        std::function<bool(const QString& lock)> leave;
        bool replaced = false;
    };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const Case cases[] = {
        {"a folder with a file in it",
         [&](const QString& lock) {
             return QDir().mkpath(lock) && write(lock + QStringLiteral("/kept.txt"), "kept");
         }},
        {"an empty file", [&](const QString& lock) { return write(lock, {}); }},
        {"a lock written on another host",
         [&](const QString& lock) {
             return write(lock, "4242\ntamvik\nlab-07.example.org\n0f3c9a1e5d7b4c2a8e6f1d3b5a7c9e0f\n"
                                "3e1d5c7b-9a2f-4e6d-8c0b-1a3f5e7d9b2c\n");
         }},
        {"a socket file", [](const QString& lock) { return LeaveSocketFile(lock); }, true},
        {"a link into a missing folder",
         [&](const QString& lock) {
             return QFile::link(root->file(QStringLiteral("gone/tamvik.lock")), lock);
         },
         true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = root->file(QStringLiteral("runtime%1").arg(++number));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        ASSERT_TRUE(c.leave(LockPath()));
        const QStringList found = Contents(LockPath());
        ExpectOpensAndTakesAHandOver();
        if (c.replaced)
            EXPECT_TRUE(QFileInfo(LockPath()).isFile() && !QFileInfo(LockPath()).isSymLink());
        else
            EXPECT_EQ(Contents(LockPath()), found) << "what was there was touched";
    }
}

// Without XDG_RUNTIME_DIR the socket is in the settings folder, whose path may be longer
// than a socket's address holds: a later start's project still lands in the running
// program's window (a restricted user's open asks the library about it).
TEST_F(SingleInstanceTest, AProjectReachesTheRunningProgramWhateverTheFolderLength) {
    UseALongSettingsFolder(root->path());
    service = std::make_unique<fake::FakeService>();
    service->SetReply("userAuth", "API_RESULT=0,USER_AUTH=1");
    service->SetReply("getTmvInfo", "API_RESULT=1");
    ASSERT_TRUE(SaveOptionSettings(QString(), QString::fromStdString(service->BaseUrl()),
                                   QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("0"),
                                   QString(), QString()));
    const QString project = root->file(QStringLiteral("study.tmv"));
    WriteProject(project);
    Program first(root->path(), {});
    ASSERT_TRUE(PumpUntil([&] { return Listening() || !first.Running(); })) << "the first start listens";
    ASSERT_TRUE(first.Running()) << first.Errors().toStdString();
    EXPECT_EQ(SecondStart({project}), 0);
    EXPECT_TRUE(PumpUntil([&] {
        for (const fake::FakeRequest& r : service->Requests("getTmvInfo"))
            if (QString::fromStdString(r.Field("TMV_NAME")) == project)
                return true;
        return false;
    })) << "the running program did not open the project";
    EXPECT_TRUE(first.Running());
}

// A running program that cannot take hand-overs says so once; a later start whose project it
// therefore cannot take names the project in its message and ends with a failure, so that
// neither the user nor a caller takes the project for opened.
TEST_F(SingleInstanceTest, AProjectThatCannotBeHandedOverIsSaid) {
    LogInWithFullRights();
    const QString project = root->file(QStringLiteral("study.tmv"));
    WriteProject(project);
    struct Case {
        const char* what;
        std::function<void()> block; // keeps the first start from listening
    };
    std::unique_ptr<AbstractName> taken;
    const Case cases[] = {
        {"a folder at the socket's path",
         [] { ASSERT_TRUE(QDir().mkpath(QDir(SocketPath()).filePath(QStringLiteral("kept")))); }},
        {"its name in the abstract namespace taken",
         [&] {
             UseALongSettingsFolder(root->file(QStringLiteral("long")));
             LogInWithFullRights();
             taken = std::make_unique<AbstractName>(
                 SingleInstance::SocketAddress(SingleInstance::RuntimeFolder()));
             ASSERT_TRUE(taken->Taken());
         }},
    };
    const QByteArray said = "later starts cannot hand their projects over";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.block();
        Program first(root->path(), {});
        ASSERT_TRUE(PumpUntil([&] { return first.Errors().contains(said) || !first.Running(); }))
            << "the first start did not say it: " << first.Errors().toStdString();
        ASSERT_TRUE(first.Running()) << first.Errors().toStdString();
        QByteArray errors;
        EXPECT_NE(SecondStart({project}, &errors), 0) << "the later start ended as if it had handed over";
        EXPECT_TRUE(errors.contains("message box: ") && errors.contains(QFile::encodeName(project)))
            << errors.toStdString();
        EXPECT_EQ(first.Errors().count(said), 1) << first.Errors().toStdString();
    }
}

// A lock that cannot be made does not keep the program from opening: the start goes on as
// the first, and standard error says the cause as the system gives it.
TEST_F(SingleInstanceTest, ALockThatCannotBeMadeStillOpensTheProgram) {
    LogInWithFullRights();
    const QString folder = root->file(QStringLiteral("unwritable"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    ExpectOpensWithoutTheLock(folder, "Permission denied");
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The same on a read-only file system, which is not a missing permission.
TEST_F(SingleInstanceTest, ALockOnAReadOnlyFileSystemSaysSo) {
    LogInWithFullRights();
    FullFileSystem fs(1 << 20);
    if (!fs.isMounted())
        GTEST_SKIP() << fs.reason().toStdString();
    const QString folder = fs.file(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(fs.MakeReadOnly());
    ExpectOpensWithoutTheLock(folder, "Read-only file system");
}
