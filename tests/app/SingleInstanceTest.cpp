// A second start of the real program hands its project to the first and ends.
#include "MainWindowFixture.h"

#include "AlsaTestHome.h"
#include "BlockedReads.h"
#include "BlockedWrites.h"
#include "BoxAnswerEnvironment.h"
#include "Cexectable.h"
#include "FindControl.h"
#include "FullFileSystem.h"
#include "SingleInstance.h"
#include "StringGrid.h"
#include "TestRunClose.h"
#include "UserEdits.h"
#include "WaitingTrainingProject.h"
#include "WavWriter.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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

// The work folder of the project the running process has open, from the lock it holds there
// (in /proc); empty while it has none.
QString WorkFolderOf(qint64 pid) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t size =
            ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target, sizeof target);
        const QString path = size > 0 ? QFile::decodeName(QByteArray(target, int(size))) : QString();
        if (path.endsWith(QStringLiteral("/.tamvik-lock")))
            return QFileInfo(path).path();
    }
    return {};
}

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
    return SingleInstance::SocketPath(SingleInstance::RuntimeFolder());
}

QString LockPath() {
    return SingleInstance::LockPath(SingleInstance::RuntimeFolder());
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

// Another local user holding what hold() opens (a lock, a socket) until it is destroyed: a
// child process that, where this test runs as root, becomes nobody once hold() has run with
// this test's rights; elsewhere it stays this user, a process of its own that stands in
// where only that counts. hold() runs in the forked child: system calls only, on what was
// made ready before. What it makes it gives to Uid().
class OtherUser {
public:
    static bool Real() { return ::geteuid() == 0; }
    static uid_t Uid() { return Real() ? 65534 : ::geteuid(); }
    static gid_t Gid() { return Real() ? 65534 : ::getegid(); }

    // Whether hold() runs with this test's rights and what it opened goes over to the other
    // user, or runs as the other user, with only the rights they have; or runs as this user
    // and stays so (a process of the user's own).
    enum class As { ThisUserFirst, Them, ThisUser };

    explicit OtherUser(const std::function<bool()>& hold, As as = As::ThisUserFirst) {
        int ready[2];
        int stay[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2(stay, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(stay[1]);
            const auto become = [] {
                return !Real() ||
                       (::setgroups(0, nullptr) == 0 && ::setgid(Gid()) == 0 && ::setuid(Uid()) == 0);
            };
            const bool held = as == As::Them       ? become() && hold()
                              : as == As::ThisUser ? hold()
                                                   : hold() && become();
            const char answer = held ? '1' : '0';
            if (::write(ready[1], &answer, 1) == 1) {
                char end = 0;
                while (::read(stay[0], &end, 1) < 0 && errno == EINTR) {
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stay[0]);
        m_stay = stay[1];
        pollfd answered{ready[0], POLLIN, 0};
        char answer = 0;
        m_holding = m_pid > 0 && ::poll(&answered, 1, 60000) == 1 && ::read(ready[0], &answer, 1) == 1 &&
                    answer == '1';
        ::close(ready[0]);
    }
    ~OtherUser() {
        if (m_stay >= 0)
            ::close(m_stay);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;
    bool Holding() const { return m_holding; }

    // For hold(): a descriptor kept for the child's life, what it opened given to the other
    // user.
    static bool Own(int fd) { return fd >= 0 && ::fchown(fd, Uid(), Gid()) == 0; }

private:
    pid_t m_pid = -1;
    int m_stay = -1;
    bool m_holding = false;
};

// For hold(): the file at native made or opened, given to the other user and locked.
bool HoldLock(const QByteArray& native) {
    const int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    return OtherUser::Own(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// The program stopped, as a debugger or a frozen session stops it, until Resume() or the end
// of the test.
class Stopped {
public:
    explicit Stopped(qint64 pid) : m_pid(pid) { ::kill(pid_t(pid), SIGSTOP); }
    ~Stopped() { Resume(); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;
    void Resume() {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGCONT);
        m_pid = 0;
    }
    // Whether the system has stopped it, from its state in /proc.
    bool Done() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype name = line.lastIndexOf(')');
        return name >= 0 && line.mid(name + 2, 1) == "T";
    }

private:
    qint64 m_pid;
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
    // Starts the program as a later start; its message boxes are answered as they show,
    // their texts in its standard error.
    std::unique_ptr<QProcess> StartSecond(const QStringList& arguments) {
        auto second = std::make_unique<QProcess>();
        second->setWorkingDirectory(root->path());
        second->setProcessEnvironment(tamvik_test::BoxAnswerEnvironment(QStringLiteral(TAMVIK_BOX_ANSWER)));
        second->start(QStringLiteral(TAMVIK_PROGRAM), arguments);
        EXPECT_TRUE(second->waitForStarted(10000));
        return second;
    }

    // Waits until a later start has ended, serving this process's events meanwhile (this
    // process may be the first instance); its exit code, errors given its standard error.
    int Finish(QProcess& second, QByteArray* errors = nullptr) {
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

    int SecondStart(const QStringList& arguments, QByteArray* errors = nullptr) {
        return Finish(*StartSecond(arguments), errors);
    }

    // A restricted user, whose every open the program asks the library about: the service
    // then tells which projects a running program opened (Opened).
    void UseARestrictedUser() {
        service = std::make_unique<fake::FakeService>();
        service->SetReply("userAuth", "API_RESULT=0,USER_AUTH=1");
        service->SetReply("getTmvInfo", "API_RESULT=1");
        ASSERT_TRUE(SaveOptionSettings(QString(), QString::fromStdString(service->BaseUrl()),
                                       QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("0"),
                                       QString(), QString()));
    }
    bool Opened(const QString& project) const {
        for (const fake::FakeRequest& r : service->Requests("getTmvInfo"))
            if (QString::fromStdString(r.Field("TMV_NAME")) == project)
                return true;
        return false;
    }

    // Starts the real program, which must open its window and take a hand-over; its standard
    // error holds said.
    void ExpectOpensAndTakesAHandOver(const QByteArray& said = {}) {
        const std::unique_ptr<Program> first = StartTheFirst();
        ASSERT_TRUE(first->Running());
        const QString project = root->file(QStringLiteral("study.tmv"));
        WriteProject(project);
        EXPECT_EQ(SecondStart({project}), 0) << "the running program takes a hand-over";
        EXPECT_TRUE(first->Running());
        EXPECT_TRUE(first->Errors().contains(said)) << first->Errors().toStdString();
    }

    // Starts the real program and waits until its window is up (it checks the user with the
    // service) and it takes hand-overs in the runtime folder it finds.
    std::unique_ptr<Program> StartTheFirst() {
        const size_t checks = service->Count("userAuth");
        auto first = std::make_unique<Program>(root->path(), QStringList{});
        const QString socket = SocketPath();
        EXPECT_TRUE(PumpUntil([&] {
            return (service->Count("userAuth") > checks && QFileInfo::exists(socket)) || !first->Running();
        })) << "the window did not open: "
            << first->Errors().toStdString();
        EXPECT_TRUE(first->Running()) << first->Errors().toStdString();
        return first;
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
        // The later start waits until its project is open.
        auto second = StartSecond({project});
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
        EXPECT_EQ(Finish(*second), 0);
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
    QByteArray errors;
    EXPECT_NE(SecondStart({project}, &errors), 0) << "Cancel leaves the project unopened";
    EXPECT_TRUE(errors.contains(QFile::encodeName(project))) << errors.toStdString();
    ASSERT_TRUE(received) << "the hand-over arrives";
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
        EXPECT_EQ(SecondStart({project}) == 0, c.opens) << "the later start says whether it opened";
        ASSERT_TRUE(PumpUntil([&] { return received && !w->IsWaiting(); })) << "the look-up answered";
        EXPECT_EQ(w->Project().GetFileName() == project, c.opens);
        EXPECT_EQ(ShownHeadlines(),
                  c.opens ? QStringList{} : QStringList{QStringLiteral("It failed in reading the project.")});
    }
}

// The real program as the first: it takes hand-overs once its window is up, and a later
// start that hands over ends with 0.
TEST_F(SingleInstanceTest, TheRunningProgramTakesAHandOverOnceItsWindowIsUp) {
    // A user whose rights are known: no question of the log-in holds the project.
    LogInWithFullRights();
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
// locked at a socket, and a link is never followed: a lock file takes their place, so that one
// program still runs, and nothing is made where a link leads.
TEST_F(SingleInstanceTest, NothingLeftAtTheLockKeepsTheProgramOut) {
    LogInWithFullRights();
    const QString elsewhere = root->file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    struct Case {
        const char* what;
        std::function<bool(const QString& lock)> leave;
        bool replaced = false;
        QString leadsTo = {}; // where a link at the lock's path leads, which stays missing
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
         true, root->file(QStringLiteral("gone/tamvik.lock"))},
        {"a link to a missing file in a folder that exists",
         [&](const QString& lock) { return QFile::link(elsewhere + QStringLiteral("/tamvik.lock"), lock); },
         true, elsewhere + QStringLiteral("/tamvik.lock")},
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
        if (!c.leadsTo.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.leadsTo)) << "a file was made where the link led";
        }
    }
}

// Without XDG_RUNTIME_DIR the socket is in the settings folder, whose path may be longer
// than a socket's address holds: a later start's project still lands in the running
// program's window (a restricted user's open asks the library about it).
TEST_F(SingleInstanceTest, AProjectReachesTheRunningProgramWhateverTheFolderLength) {
    UseALongSettingsFolder(root->path());
    UseARestrictedUser();
    const QString project = root->file(QStringLiteral("study.tmv"));
    WriteProject(project);
    Program first(root->path(), {});
    ASSERT_TRUE(PumpUntil([&] { return QFileInfo::exists(SocketPath()) || !first.Running(); }))
        << "the first start listens";
    ASSERT_TRUE(first.Running()) << first.Errors().toStdString();
    EXPECT_EQ(SecondStart({project}), 0);
    EXPECT_TRUE(PumpUntil([&] { return Opened(project); })) << "the running program did not open the project";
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
    const auto blockTheSocket = [] {
        ASSERT_TRUE(QDir().mkpath(QDir(SocketPath()).filePath(QStringLiteral("kept"))));
    };
    const Case cases[] = {
        {"a folder at the socket's path", blockTheSocket},
        {"a folder at the socket's path, too long for a socket's address",
         [&] {
             UseALongSettingsFolder(root->file(QStringLiteral("long")));
             LogInWithFullRights();
             blockTheSocket();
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

// A running program that does not answer for a while (stopped here, as it is while busy)
// still takes a later start's project once it answers: the later start waits for that and
// ends well, instead of saying that the project could not be handed over while the program
// then opens it all the same.
TEST_F(SingleInstanceTest, ALaterStartWaitsForAProgramThatIsStopped) {
    UseARestrictedUser();
    const std::unique_ptr<Program> first = StartTheFirst();
    ASSERT_TRUE(first->Running());
    for (const int stopMs : {6500, 8000}) {
        SCOPED_TRACE(stopMs);
        const QString project = root->file(QStringLiteral("stopped%1.tmv").arg(stopMs));
        WriteProject(project);
        Stopped stopped(first->Pid());
        ASSERT_TRUE(PumpUntil([&] { return stopped.Done(); }));
        auto second = StartSecond({project});
        // Stopped for that long from when the later start turns to it.
        ASSERT_TRUE(PumpUntil([&] {
            return LoadedTheSocketModule(second->processId()) || second->state() == QProcess::NotRunning;
        }));
        QTimer resume;
        resume.setSingleShot(true);
        QObject::connect(&resume, &QTimer::timeout, [&stopped] { stopped.Resume(); });
        resume.start(stopMs);
        QByteArray errors;
        EXPECT_EQ(Finish(*second, &errors), 0) << errors.toStdString();
        EXPECT_FALSE(errors.contains("message box: ")) << errors.toStdString();
        EXPECT_TRUE(PumpUntil([&] { return Opened(project); })) << "the running program did not open it";
    }
    EXPECT_TRUE(first->Running());
}

// A later start whose wait for the answer runs out says that the project was not handed over:
// the program, answering later, drops it, so that a user who opens it from the running
// program as told does not get it twice. The next hand-over arrives as ever.
TEST_F(SingleInstanceTest, AHandOverGivenUpIsDroppedByTheProgram) {
    UseARestrictedUser();
    const std::unique_ptr<Program> first = StartTheFirst();
    ASSERT_TRUE(first->Running());
    const QString givenUp = root->file(QStringLiteral("given-up.tmv"));
    const QString next = root->file(QStringLiteral("next.tmv"));
    WriteProject(givenUp);
    WriteProject(next);
    {
        Stopped stopped(first->Pid());
        ASSERT_TRUE(PumpUntil([&] { return stopped.Done(); }));
        EXPECT_FALSE(SingleInstance::HandOver(SingleInstance::RuntimeFolder(), givenUp,
                                              SingleInstance::ConnectMs, 1000));
    }
    EXPECT_EQ(SecondStart({next}), 0);
    EXPECT_TRUE(PumpUntil([&] { return Opened(next); })) << "the next hand-over did not arrive";
    EXPECT_FALSE(Opened(givenUp)) << "the program opened a project its sender said it had not";
    EXPECT_TRUE(first->Running());
}

// No other local user can keep the program out or take its hand-overs: not by a lock in a
// runtime folder others may write or that is theirs, not through a link or a file of theirs
// at the lock's path, not by holding the folder while a start replaces what lies there, and
// not by listening first on a name any user can compute. The program opens and takes a
// hand-over each time, and says what it passed over.
TEST_F(SingleInstanceTest, NoOtherUserKeepsTheProgramOutOrTakesItsHandOvers) {
    LogInWithFullRights();
    struct Case {
        const char* what;
        bool anotherOwner; // needs an owner other than this user
        std::function<std::unique_ptr<OtherUser>(const QString& folder)> arrange;
        bool folderKept; // the runtime folder is the one of XDG_RUNTIME_DIR
        QByteArray said;
    };
    const auto mode = [](const QString& path, mode_t bits) {
        return ::chmod(QFile::encodeName(path).constData(), bits) == 0;
    };
    const auto holdLock = [](const QString& path) {
        const QByteArray native = QFile::encodeName(path);
        return std::make_unique<OtherUser>([native] { return HoldLock(native); });
    };
    int theirs = 0;
    const Case cases[] = {
        {"a runtime folder every user may write, their lock held in it", false,
         [&](const QString& folder) {
             EXPECT_TRUE(mode(folder, 01777));
             return holdLock(SingleInstance::LockPath(folder));
         },
         false, "XDG_RUNTIME_DIR"},
        {"a runtime folder of theirs, their lock held in it", true,
         [&](const QString& folder) {
             EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), OtherUser::Uid(), OtherUser::Gid()), 0);
             return holdLock(SingleInstance::LockPath(folder));
         },
         false, "XDG_RUNTIME_DIR"},
        {"a link at the lock's path to their held file",
         false,
         [&](const QString& folder) {
             const QString their = root->file(QStringLiteral("theirs%1").arg(++theirs));
             EXPECT_TRUE(QDir().mkpath(their));
             EXPECT_TRUE(
                 QFile::link(their + QStringLiteral("/tamvik.lock"), SingleInstance::LockPath(folder)));
             return holdLock(their + QStringLiteral("/tamvik.lock"));
         },
         true,
         {}},
        {"their held file at the lock's path",
         true,
         [&](const QString& folder) { return holdLock(SingleInstance::LockPath(folder)); },
         true,
         {}},
        {"the folder held while a link at the lock's path is replaced", false,
         [&](const QString& folder) {
             EXPECT_TRUE(QFile::link(root->file(QStringLiteral("gone/tamvik.lock")),
                                     SingleInstance::LockPath(folder)));
             const QByteArray native = QFile::encodeName(folder);
             return std::make_unique<OtherUser>([native] {
                 const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                 return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
             });
         },
         true, "for 5 s"},
        {"a runtime path too long for a socket's address, their socket on the name it once had",
         false,
         [&](const QString&) {
             UseALongSettingsFolder(root->file(QStringLiteral("long")));
             LogInWithFullRights();
             const QByteArray path = QFile::encodeName(SocketPath());
             const QByteArray name =
                 QByteArray(1, '\0') + "tamvik-" + QByteArray::number(::getuid()) + '-' +
                 QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
             return std::make_unique<OtherUser>([name] {
                 const int fd = BoundSocket(name);
                 return fd >= 0 && ::listen(fd, 4) == 0;
             });
         },
         false,
         {}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherOwner && !OtherUser::Real()) {
            std::printf("skipped \"%s\": no other user to own it without root\n", c.what);
            continue;
        }
        const QString folder = root->file(QStringLiteral("runtime%1").arg(++number));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(mode(folder, 0700));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        const std::unique_ptr<OtherUser> other = c.arrange(folder);
        ASSERT_TRUE(other->Holding());
        EXPECT_EQ(SingleInstance::RuntimeFolder() == folder, c.folderKept);
        ExpectOpensAndTakesAHandOver(c.said);
    }
}

// Without XDG_RUNTIME_DIR and a settings folder the runtime folder is one of the user's own in
// the temporary folder, never that folder itself, which every user may write; what another
// took its name with is not used: another private folder of the user's own is, the same one
// for every start.
TEST_F(SingleInstanceTest, WithoutASettingsFolderTheRuntimeFolderIsStillTheUsersOwn) {
    const QString shared = root->file(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    qputenv("TMPDIR", QFile::encodeName(shared));
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "HOME"})
        qunsetenv(name);
    const QString own = QStringLiteral("%1/tamvik-%2").arg(shared).arg(::getuid());
    const QByteArray native = QFile::encodeName(own);
    ASSERT_EQ(SingleInstance::RuntimeFolder(), own);
    struct stat st {};
    ASSERT_EQ(::lstat(native.constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700);

    struct Case {
        const char* what;
        bool anotherOwner;
        std::function<bool()> take; // puts something at the folder's name
    };
    const Case cases[] = {
        {"a link to a folder", false,
         [&] {
             return QDir().mkpath(root->file(QStringLiteral("away"))) &&
                    QFile::link(root->file(QStringLiteral("away")), own);
         }},
        {"another user's folder", true,
         [&] {
             return ::mkdir(native.constData(), 0777) == 0 &&
                    ::chown(native.constData(), OtherUser::Uid(), OtherUser::Gid()) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherOwner && !OtherUser::Real()) {
            std::printf("skipped \"%s\": no other user to own it without root\n", c.what);
            continue;
        }
        ASSERT_EQ(::rmdir(native.constData()) == 0 || ::unlink(native.constData()) == 0, true);
        ASSERT_TRUE(c.take());
        const QString runtime = SingleInstance::RuntimeFolder();
        ASSERT_FALSE(runtime.isEmpty());
        EXPECT_NE(runtime, own);
        EXPECT_TRUE(::lstat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
                    st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700)
            << runtime.toStdString();
        EXPECT_EQ(SingleInstance::RuntimeFolder(), runtime) << "a later start finds another folder";
    }
}

// Hand-overs to a running program that is busy: while a save writes, an audition plays, a
// test-run window is open or a dialog waits, the project is kept and opens once that ends;
// the later start waits for that, and ends well once its project is open. Stimuli play to
// a silent file.
class HandOverToABusyProgramTest : public SingleInstanceTest {
protected:
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }
    void TearDown() override {
        if (w)
            CloseTestRunWindow(*w);
        first.reset();
        SingleInstanceTest::TearDown();
    }

    // A project whose audition stays under way for a minute.
    QString WriteBusyProject() const {
        std::vector<QString> stimuli;
        for (const QString& name : {QStringLiteral("one.wav"), QStringLiteral("two.wav")}) {
            std::vector<uint8_t> data(4410, 0);
            EXPECT_TRUE(WriteWav(root->file(name), WavLayout::pcm(1, 44100, 16), data));
            stimuli.push_back(root->file(name));
        }
        const QString path = root->file(QStringLiteral("busy.tmv"));
        WriteWaitingTrainingProject(path, QStringLiteral("Busy"), stimuli);
        return path;
    }

    // The window, shown to a user of full rights (or a restricted one, whose every open asks
    // the library service first), takes hand-overs as the program's does.
    void TakeHandOvers(bool restricted = false) {
        first = std::make_unique<SingleInstance>(SingleInstance::RuntimeFolder());
        first->SetTaking([this] { return w->TakesHandOvers(); });
        ASSERT_TRUE(first->Listen());
        QObject::connect(first.get(), &SingleInstance::pathReceived, w.get(), &TfrmMain::OpenCopyDataPath);
        if (restricted)
            UseARestrictedUser();
        else
            LogInWithFullRights();
        ShowWindow();
    }

    // Message boxes answered as the script says, each after `whileShown` has run with the box
    // up (a modal box serves the event loop meanwhile).
    class BoxesWatched : public ScriptedUiServices {
    public:
        std::function<void(const QString& text)> whileShown;
        Answer MessageText(QWidget* parent, const QString& text, const QString& caption, Kind kind,
                           Buttons buttons) override {
            if (whileShown)
                whileShown(text);
            return ScriptedUiServices::MessageText(parent, text, caption, kind, buttons);
        }
    };
    BoxesWatched& WatchBoxes() {
        ui.reset(); // uninstalls itself: the new one is installed after
        auto watched = std::make_unique<BoxesWatched>();
        BoxesWatched& boxes = *watched;
        ui = std::move(watched);
        return boxes;
    }

    std::unique_ptr<AlsaTestHome> alsa;
    std::unique_ptr<SingleInstance> first;
};

TEST_F(HandOverToABusyProgramTest, AProjectHandedOverWhileTheProgramIsBusyOpensOnceItIsFree) {
    TakeHandOvers();
    const QString busy = WriteBusyProject();

    std::unique_ptr<tamvik_test::BlockedWrites> gate;
    std::unique_ptr<tamvik_test::BlockedReads> reads;
    QPointer<QDialog> dialog;
    struct Case {
        const char* what;
        std::function<void()> start; // makes the window busy (nothing: idle)
        std::function<void()> end;   // as the user or the work ends it
    };
    const Case cases[] = {
        {"idle", {}, [] {}},
        {"a dialog",
         [&] {
             dialog = new QDialog(w.get());
             dialog->setModal(true);
             dialog->show();
             ASSERT_TRUE(PumpUntil([&] { return QApplication::activeModalWidget() == dialog; }));
         },
         [&] { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"a save",
         [&] {
             EditTheProject(*w);
             gate = std::make_unique<tamvik_test::BlockedWrites>(busy);
             ASSERT_TRUE(w->IsModified());
             Find<QAction>("actFileSavePrj")->trigger();
             ASSERT_TRUE(w->IsSaving()) << ShownTexts().join(QLatin1Char('|')).toStdString();
         },
         [&] { gate->Release(); }},
        {"an audition",
         [&] {
             auto* schedule = Ctl<StringGrid>(*w, "asgdSchedule");
             schedule->setFocus();
             QTest::mouseClick(schedule->viewport(), Qt::LeftButton, {},
                               schedule->visualRect(schedule->model()->index(1, 1)).center());
             QTest::keyClick(schedule, Qt::Key_H, Qt::ControlModifier);
             ASSERT_TRUE(PumpUntil([&] { return w->audition().SequencerState() == ExecTimedWait; }))
                 << ShownTexts().join(QLatin1Char('|')).toStdString();
         },
         [&] { QTest::mouseClick(Ctl<QToolButton>(*w, "sbtnStop"), Qt::LeftButton); }},
        {"a test run's start, its stimuli read from a slow drive",
         [&] {
             reads = std::make_unique<tamvik_test::BlockedReads>(
                 tamvik_test::InFolder(w->Project().GetWorkFolder()));
             Find<QAction>("actExecShow")->trigger();
             ASSERT_TRUE(PumpUntil([&] { return reads->Held() > 0; }))
                 << ShownTexts().join(QLatin1Char('|')).toStdString();
         },
         [&] {
             // The drive stays held: the start gives the stimulus up at its bound, names it
             // and opens no run.
             ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
             EXPECT_EQ(w->TestRunWindow(), nullptr);
             EXPECT_FALSE(ui->messages.empty()) << "the start ended without a word";
             ui->messages.clear();
             reads->Release();
         }},
        {"a test run",
         [&] {
             Find<QAction>("actExecShow")->trigger();
             ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting() && w->TestRunWindow(); }))
                 << ShownTexts().join(QLatin1Char('|')).toStdString();
         },
         [&] { CloseTestRunWindow(*w); }},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(w->LoadProject(busy));
        ASSERT_EQ(w->Project().GetFileName(), busy);
        if (c.start)
            c.start();
        const QString project = root->file(QStringLiteral("handed%1.tmv").arg(++number));
        WriteProject(project);
        bool received = false;
        const QMetaObject::Connection heard = QObject::connect(first.get(), &SingleInstance::pathReceived,
                                                               w.get(), [&received] { received = true; });
        // The later start waits until its project is open.
        auto second = StartSecond({project});
        ASSERT_TRUE(PumpUntil([&] { return received; })) << "the hand-over arrives";
        QObject::disconnect(heard);
        if (c.start) {
            EXPECT_NE(w->Project().GetFileName(), project) << "opened while busy";
            EXPECT_EQ(second->state(), QProcess::Running)
                << "the later start ended before its project opened";
        }
        c.end();
        EXPECT_TRUE(PumpUntil([&] { return w->Project().GetFileName() == project; }))
            << "the project handed over was lost";
        QByteArray errors;
        EXPECT_EQ(Finish(*second, &errors), 0) << errors.toStdString();
        gate.reset();
        reads.reset();
    }
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
}

// A restricted user's open waits for the library's word on the project; hand-overs that come
// meanwhile, five starts at once among them, are kept and each is asked about in turn: every
// later start ends well and the program opens every project it was handed.
TEST_F(SingleInstanceTest, HandOversWhileARestrictedOpenWaitsForTheServiceAreNotLost) {
    UseARestrictedUser();
    fake::FakeReply slow = fake::FakeReply::Delayed(std::chrono::milliseconds(1500), "API_RESULT=1");
    service->SetReply("getTmvInfo", slow);
    const std::unique_ptr<Program> first = StartTheFirst();
    ASSERT_TRUE(first->Running());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString waiting = root->file(QStringLiteral("waiting%1.tmv").arg(round));
        WriteProject(waiting);
        auto opening = StartSecond({waiting});
        ASSERT_TRUE(PumpUntil([&] { return service->Count("getTmvInfo") > 0 && Opened(waiting); }))
            << "the first open asks the service";
        std::vector<std::unique_ptr<QProcess>> starts;
        QStringList projects;
        QStringList taken;
        for (int i = 0; i < 5; ++i) {
            projects << root->file(QStringLiteral("at-once%1-%2.tmv").arg(round).arg(i));
            WriteProject(projects.back());
        }
        for (const QString& project : projects)
            starts.push_back(StartSecond({project}));
        EXPECT_EQ(Finish(*opening), 0);
        for (size_t i = 0; i < starts.size(); ++i) {
            QByteArray errors;
            const int code = Finish(*starts[i], &errors);
            // Either the program has it, or the later start says it has not.
            if (code == 0)
                taken << projects.at(qsizetype(i));
            else
                EXPECT_TRUE(errors.contains(QFile::encodeName(projects.at(qsizetype(i)))))
                    << errors.toStdString();
        }
        EXPECT_TRUE(PumpUntil([&] {
            return std::all_of(taken.begin(), taken.end(), [&](const QString& p) { return Opened(p); });
        })) << "a project the program had taken was lost";
    }
    EXPECT_TRUE(first->Running());
}

// One process of the user's opening far more idle connections than the program may hold
// descriptors: the program serves a bounded number, ends idle ones, and a later start's
// project still arrives.
TEST_F(SingleInstanceTest, AFloodOfConnectionsDoesNotEndHandOvers) {
    UseARestrictedUser();
    const std::unique_ptr<Program> first = StartTheFirst();
    ASSERT_TRUE(first->Running());
    const QByteArray socket = QFile::encodeName(SocketPath());
    const OtherUser flood(
        [socket] {
            rlimit most{};
            if (::getrlimit(RLIMIT_NOFILE, &most) == 0) {
                most.rlim_cur = most.rlim_max;
                ::setrlimit(RLIMIT_NOFILE, &most);
            }
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
            for (int i = 0; i < 1100; ++i) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const timeval bound{2, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                    break;
            }
            return true;
        },
        OtherUser::As::ThisUser);
    ASSERT_TRUE(flood.Holding());
    const auto descriptors = [&] { return QDir(QStringLiteral("/proc/%1/fd").arg(first->Pid())).count(); };
    EXPECT_LT(descriptors(), 300u) << "the program holds a descriptor for every connection";
    const QString project = root->file(QStringLiteral("after-the-flood.tmv"));
    WriteProject(project);
    QByteArray errors;
    EXPECT_EQ(SecondStart({project}, &errors), 0) << errors.toStdString();
    EXPECT_TRUE(PumpUntil([&] { return Opened(project); })) << "the hand-over did not arrive";

    // An idle connection is ended by the program.
    const int idle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(PumpUntil([&] {
        char byte = 0;
        pollfd ended{idle, POLLIN, 0};
        return ::poll(&ended, 1, 0) == 1 && ::recv(idle, &byte, 1, MSG_DONTWAIT) == 0;
    })) << "an idle connection is served for ever";
    ::close(idle);
    EXPECT_TRUE(first->Running());
}

// Another user who may open the lock file (a runtime folder of the user's that others may
// enter, a lock file others may read as earlier versions left it, or a descriptor they opened
// before the folder was closed) and holds its lock: the program still opens as the first,
// never says that it runs already, takes hand-overs, and leaves no lock others may open.
TEST_F(SingleInstanceTest, AnotherUserHoldingTheLockFileDoesNotKeepTheProgramOut) {
    if (!OtherUser::Real())
        GTEST_SKIP() << "no other user without root";
    LogInWithFullRights();
    // The other user may pass through the test's folder to a runtime folder they may enter.
    ASSERT_EQ(::chmod(QFile::encodeName(root->path()).constData(), 0711), 0);
    struct Case {
        const char* what;
        mode_t folderMode;
        OtherUser::As as; // opens the lock file as themselves, or holds one opened before
        bool folderKept;
    };
    const Case cases[] = {
        {"a folder others may enter and list", 0755, OtherUser::As::Them, false},
        {"a folder others may enter", 0711, OtherUser::As::Them, false},
        {"the user's own closed folder, the file opened before it was closed", 0700,
         OtherUser::As::ThisUserFirst, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = root->file(QStringLiteral("open%1").arg(++number));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        const QByteArray lock = QFile::encodeName(SingleInstance::LockPath(folder));
        const int made = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(made, 0);
        ASSERT_EQ(::fchmod(made, 0644), 0);
        ::close(made);
        const OtherUser other(
            [lock] {
                const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
                return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            },
            c.as);
        ASSERT_TRUE(other.Holding());
        EXPECT_EQ(SingleInstance::RuntimeFolder() == folder, c.folderKept);
        // The program opens, it does not say that it runs.
        ExpectOpensAndTakesAHandOver();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(LockPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "a lock others may open";
    }
}

// Settings, lock, socket and work folders are never another user's: an XDG_CONFIG_HOME every
// user may write where another has made the settings folder (with their own Option.ini in it)
// gives way to HOME's, and a TMPDIR of theirs to the system's temporary folder; the program
// says so, works from its own folders and reads and writes nothing of theirs.
TEST_F(SingleInstanceTest, NoFolderOfAnotherUserIsUsed) {
    if (!OtherUser::Real())
        GTEST_SKIP() << "no other user without root";
    const auto theirs = [](const QString& path, mode_t mode) {
        const QByteArray native = QFile::encodeName(path);
        return QDir().mkpath(path) && ::chmod(native.constData(), mode) == 0 &&
               ::chown(native.constData(), OtherUser::Uid(), OtherUser::Gid()) == 0;
    };
    // The user's own settings in HOME, with the service that gives full rights.
    qunsetenv("XDG_CONFIG_HOME");
    LogInWithFullRights();
    const QString shared = root->file(QStringLiteral("shared-config"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString theirSettings = shared + QStringLiteral("/KVR/Tamvik");
    ASSERT_TRUE(theirs(shared + QStringLiteral("/KVR"), 0777));
    ASSERT_TRUE(theirs(theirSettings, 0777));
    const QString userSettings = SettingsFolderPath();
    ASSERT_TRUE(QFile::copy(userSettings + QStringLiteral("Option.ini"),
                            theirSettings + QStringLiteral("/Option.ini")));
    // Their Option.ini names a service of theirs.
    fake::FakeService their;
    their.SetReply("userAuth", "API_RESULT=0,USER_AUTH=0");
    {
        QFile option(theirSettings + QStringLiteral("/Option.ini"));
        ASSERT_TRUE(option.open(QIODevice::ReadWrite));
        QByteArray bytes = option.readAll();
        bytes.replace(QByteArray::fromStdString(service->BaseUrl()),
                      QByteArray::fromStdString(their.BaseUrl()));
        option.resize(0);
        option.write(bytes);
    }
    const QStringList before = Contents(theirSettings);
    const QString theirTemporary = root->file(QStringLiteral("their-tmp"));
    ASSERT_TRUE(theirs(theirTemporary, 0777));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(shared));
    qputenv("TMPDIR", QFile::encodeName(theirTemporary));
    ASSERT_EQ(SettingsFolderPath(), userSettings) << "HOME's settings folder is the user's";

    const std::unique_ptr<Program> first = StartTheFirst();
    ASSERT_TRUE(first->Running());
    const QString project = root->file(QStringLiteral("study.tmv"));
    WriteProject(project);
    EXPECT_EQ(SecondStart({project}), 0);
    // The open makes the project's work folder, which holds a lock while the project lives.
    QString work;
    EXPECT_TRUE(PumpUntil([&] { return !(work = WorkFolderOf(first->Pid())).isEmpty(); }))
        << "the handed-over project did not open";
    EXPECT_FALSE(work.startsWith(theirTemporary)) << work.toStdString();
    EXPECT_EQ(their.Count("userAuth"), 0u) << "their settings were read";
    EXPECT_EQ(Contents(theirSettings), before) << "their settings folder was written";
    EXPECT_TRUE(QDir(theirTemporary).isEmpty())
        << "their temporary folder was used: " << Contents(theirTemporary).join(u' ').toStdString();
    EXPECT_TRUE(first->Errors().contains(QFile::encodeName(theirSettings))) << first->Errors().toStdString();
    EXPECT_TRUE(first->Errors().contains(QFile::encodeName(theirTemporary))) << first->Errors().toStdString();
}

// Without HOME, XDG_* and a settings folder, another user who takes the work folder's usual
// name in the temporary folder first (their folder, a link to it, or a file) keeps no project
// out: the program works from another private folder of the user's, a later start finds it
// there and hands its project over, and the project opens.
TEST_F(SingleInstanceTest, ANameTakenInTheTemporaryFolderKeepsNoProjectOut) {
    if (!OtherUser::Real())
        GTEST_SKIP() << "no other user without root";
    const QString away = root->file(QStringLiteral("their-own"));
    ASSERT_TRUE(QDir().mkpath(away));
    ASSERT_EQ(::chown(QFile::encodeName(away).constData(), OtherUser::Uid(), OtherUser::Gid()), 0);
    // A user whose rights are known: no question of the log-in holds the project.
    LogInWithFullRights();
    struct Case {
        const char* what;
        std::function<bool(const QByteArray& name)> take;
    };
    const Case cases[] = {
        {"their folder everyone may write",
         [](const QByteArray& name) {
             return ::mkdir(name.constData(), 0777) == 0 && ::chmod(name.constData(), 0777) == 0 &&
                    ::chown(name.constData(), OtherUser::Uid(), OtherUser::Gid()) == 0;
         }},
        {"a link to their folder",
         [&](const QByteArray& name) {
             return ::symlink(QFile::encodeName(away).constData(), name.constData()) == 0 &&
                    ::lchown(name.constData(), OtherUser::Uid(), OtherUser::Gid()) == 0;
         }},
        {"their file",
         [](const QByteArray& name) {
             const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
             return OtherUser::Own(fd) && ::close(fd) == 0;
         }},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shared = root->file(QStringLiteral("tmp%1").arg(++number));
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        qputenv("TMPDIR", QFile::encodeName(shared));
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "HOME"})
            qunsetenv(name);
        ASSERT_TRUE(c.take(QFile::encodeName(QStringLiteral("%1/tamvik-%2").arg(shared).arg(::getuid()))));
        Program first(root->path(), {});
        ASSERT_TRUE(PumpUntil([&] {
            return (!SingleInstance::RuntimeFolder().isEmpty() && QFileInfo::exists(SocketPath())) ||
                   !first.Running();
        })) << "the first start listens";
        ASSERT_TRUE(first.Running()) << first.Errors().toStdString();
        const QString project = root->file(QStringLiteral("study%1.tmv").arg(number));
        WriteProject(project);
        // Without a settings folder the user is restricted and has no service to ask: the
        // project is not opened, and the later start hears so at once, not once the window's
        // message has been read.
        QByteArray errors;
        EXPECT_NE(SecondStart({project}, &errors), 0) << errors.toStdString();
        QString work;
        EXPECT_TRUE(PumpUntil([&] { return !(work = WorkFolderOf(first.Pid())).isEmpty(); }))
            << "the program made no work folder: " << first.Errors().toStdString();
        EXPECT_TRUE(work.startsWith(SingleInstance::RuntimeFolder() + QLatin1Char('/')))
            << work.toStdString();
    }
}

// A window whose close waits for a save would never open a project handed over meanwhile:
// the program refuses it, and the later start names the project and ends with a failure.
TEST_F(HandOverToABusyProgramTest, AHandOverToAClosingProgramIsRefusedAndSaid) {
    TakeHandOvers();
    const QString busy = WriteBusyProject();
    ASSERT_TRUE(w->LoadProject(busy));
    bool closed = false;
    QObject::connect(w.get(), &TfrmMain::closed, w.get(), [&] { closed = true; });
    EditTheProject(*w);
    tamvik_test::BlockedWrites gate(busy);
    Find<QAction>("actFileSavePrj")->trigger();
    ASSERT_TRUE(w->IsSaving());
    Find<QAction>("mnuFileExit")->trigger();
    ASSERT_FALSE(closed) << "closed before the project was written";

    const QString project = root->file(QStringLiteral("too-late.tmv"));
    WriteProject(project);
    QByteArray errors;
    EXPECT_NE(SecondStart({project}, &errors), 0) << "the later start ended as if it had handed over";
    EXPECT_TRUE(errors.contains("message box: ") && errors.contains(QFile::encodeName(project)))
        << errors.toStdString();
    gate.Release();
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_NE(w->Project().GetFileName(), project);
}

// A later start ends well only when its project is open and stays open. One taken while a
// close is under way, or before a close that then comes, is never opened: the later start
// names it and ends with a failure, and the window, which had accepted it, says so too
// before it closes. The close waits on a save to a slow drive; a project queued that way
// may be damaged, and one may wait behind a restricted user's open.
TEST_F(HandOverToABusyProgramTest, AHandOverTakenDuringACloseIsNeverOpenedAndIsSaid) {
    TakeHandOvers();
    const QString busy = WriteBusyProject();
    const QString damaged = root->file(QStringLiteral("damaged.tmv"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a project");
    }
    bool closed = false;
    bool received = false;
    QObject::connect(first.get(), &SingleInstance::pathReceived, first.get(),
                     [&received] { received = true; });
    const auto saying = [&](const QString& project) {
        for (const auto& m : ui->messages)
            if (m.text.contains(QDir::toNativeSeparators(project)))
                return true;
        return false;
    };
    struct Case {
        const char* what;
        bool queuedFirst; // handed over during a save, before the user chose to close
        QString project;  // empty: a sound one made for the case
    };
    const Case cases[] = {
        {"during the save the close question's Yes started", false, {}},
        {"queued during a save, then Exit", true, {}},
        {"a damaged project queued during a save, then Exit", true, damaged},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case closes the window: a window of its own.
        w = nullptr;
        MakeWindow();
        QObject::connect(first.get(), &SingleInstance::pathReceived, w.get(), &TfrmMain::OpenCopyDataPath);
        QObject::connect(w.get(), &TfrmMain::closed, w.get(), [&] { closed = true; });
        ShowWindow();
        ASSERT_TRUE(w->LoadProject(busy));
        closed = false;
        received = false;
        ui->messages.clear();
        QString project = c.project;
        if (project.isEmpty()) {
            project = root->file(QStringLiteral("during-close%1.tmv").arg(++number));
            WriteProject(project);
        }
        EditTheProject(*w);
        tamvik_test::BlockedWrites gate(busy);
        std::unique_ptr<QProcess> second;
        if (c.queuedFirst) {
            Find<QAction>("actFileSavePrj")->trigger();
            ASSERT_TRUE(w->IsSaving());
            second = StartSecond({project});
            ASSERT_TRUE(PumpUntil([&] { return received; })) << "the hand-over arrives";
            Find<QAction>("mnuFileExit")->trigger();
        } else {
            // Yes to saving the changes, and to writing over the project's own file.
            ui->answers.push_back(UiServices::Answer::Yes);
            ui->answers.push_back(UiServices::Answer::Yes);
            ui->fileNames.push_back(busy);
            Find<QAction>("mnuFileExit")->trigger();
            ASSERT_TRUE(w->IsSaving()) << ShownTexts().join(QLatin1Char('|')).toStdString();
            second = StartSecond({project});
            ASSERT_TRUE(PumpUntil([&] { return received || second->state() == QProcess::NotRunning; }));
        }
        ASSERT_FALSE(closed) << "closed before the project was written";
        gate.Release();
        ASSERT_TRUE(PumpUntil([&] { return closed; }));
        QByteArray errors;
        EXPECT_NE(Finish(*second, &errors), 0) << "the later start ended as if its project were open";
        EXPECT_TRUE(errors.contains("message box: ") && errors.contains(QFile::encodeName(project)))
            << errors.toStdString();
        EXPECT_NE(w->Project().GetFileName(), project) << "opened as the window closed";
        if (c.queuedFirst) {
            EXPECT_TRUE(saying(project))
                << "the window did not say it: " << ShownTexts().join(QLatin1Char('|')).toStdString();
        }
    }
}

// A restricted user's open that cannot ask the library, or that the library refuses, tells
// the later start that its project did not open while the window's message is still up:
// the later start ends with a failure that names its project before the user has read the
// box.
TEST_F(HandOverToABusyProgramTest, ARestrictedOpenThatFailsTellsTheLaterStartBeforeItsMessage) {
    BoxesWatched& boxes = WatchBoxes();
    TakeHandOvers(true);
    enum class Content { Sound, Damaged, Untitled };
    struct Case {
        const char* what;
        Content content;
        fake::FakeReply answer; // the library's to the look-up
    };
    const Case cases[] = {
        {"a damaged project", Content::Damaged, fake::FakeReply::Text("API_RESULT=1")},
        {"a project without a title", Content::Untitled, fake::FakeReply::Text("API_RESULT=1")},
        {"a project the library does not know", Content::Sound, fake::FakeReply::Text("API_RESULT=0")},
        {"a library that fails", Content::Sound, fake::FakeReply::Status(500)},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service->SetReply("getTmvInfo", c.answer);
        const QString project = root->file(QStringLiteral("refused%1.tmv").arg(++number));
        WriteProject(project);
        if (c.content == Content::Untitled) {
            CProject written;
            written.SetFileName(project);
            ASSERT_TRUE(written.Open());
            written.GetGeneral()->title.clear();
            ASSERT_TRUE(written.Save());
        }
        if (c.content == Content::Damaged) {
            QFile file(project);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a project");
        }
        ui->messages.clear();
        std::unique_ptr<QProcess> second;
        bool endedWhileShown = false;
        boxes.whileShown = [&](const QString&) {
            endedWhileShown = PumpUntil([&] { return second->state() == QProcess::NotRunning; });
        };
        second = StartSecond({project});
        QByteArray errors;
        EXPECT_NE(Finish(*second, &errors), 0) << "the later start ended as if its project were open";
        EXPECT_TRUE(errors.contains(QFile::encodeName(project))) << errors.toStdString();
        ASSERT_EQ(ui->messages.size(), 1u) << ShownTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(endedWhileShown) << "the later start waited for the user to read the window's message";
        boxes.whileShown = nullptr;
        EXPECT_NE(w->Project().GetFileName(), project);
    }
}

// Projects handed over while a restricted user's open waits for the library wait behind it;
// when the window closes first, none of them is opened: each later start, the one whose
// open was waiting too, ends with a failure, and the window names them all before it
// closes.
TEST_F(HandOverToABusyProgramTest, HandOversWaitingBehindARestrictedOpenAreSaidWhenTheWindowCloses) {
    TakeHandOvers(true);
    // The library's answer comes only once the test lets it go.
    service->SetReply("getTmvInfo", fake::FakeReply::Delayed(std::chrono::milliseconds(tamvik_test::kHangMs),
                                                             "API_RESULT=1"));
    bool closed = false;
    QObject::connect(w.get(), &TfrmMain::closed, w.get(), [&] { closed = true; });
    int received = 0;
    QObject::connect(first.get(), &SingleInstance::pathReceived, first.get(), [&received] { ++received; });
    QStringList projects;
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 3; ++i) {
        projects << root->file(QStringLiteral("behind%1.tmv").arg(i));
        WriteProject(projects.back());
        starts.push_back(StartSecond({projects.back()}));
        ASSERT_TRUE(PumpUntil([&] { return received == i + 1; })) << "the hand-over arrives";
        if (i == 0) {
            ASSERT_TRUE(PumpUntil([&] { return Opened(projects.front()); })) << "the first open asks";
        }
    }
    // The menu waits with the open; the window's own close button does not.
    ASSERT_TRUE(w->IsWaiting());
    w->close();
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(projects.at(qsizetype(i)).toStdString());
        QByteArray errors;
        EXPECT_NE(Finish(*starts[i], &errors), 0) << "the later start ended as if its project were open";
        EXPECT_TRUE(errors.contains(QFile::encodeName(projects.at(qsizetype(i))))) << errors.toStdString();
        EXPECT_TRUE(ShownTexts()
                        .join(QLatin1Char('\n'))
                        .contains(QDir::toNativeSeparators(projects.at(qsizetype(i)))))
            << "the window did not say it: " << ShownTexts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_TRUE(std::none_of(projects.begin(), projects.end(),
                             [&](const QString& p) { return w->Project().GetFileName() == p; }));
    service->ReleaseHeld();
}
