#include "InstanceLock.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// What opening the lock at a path found: a descriptor to lock, or why there is none and
// whether what lies there is to be replaced by a lock file.
struct Opened {
    int fd = -1;
    int error = 0;
    bool replace = false;
};

Opened OpenLock(const QByteArray& native) {
    // Reading is all a lock needs; not blocking, so that a pipe left at the path cannot hold
    // the start. Never through a link: it could make a file where it leads, or lead to
    // another user's file, whose owner could then hold the lock.
    int fd =
        ::open(native.constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A folder at the path is locked itself: every start does the same, so it keeps them
    // apart as well as a file does, and nothing in it is touched.
    if (fd < 0 && errno == EISDIR)
        fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A socket or a link: no start could ever lock it, and it holds nothing to keep.
        struct stat st {};
        const bool replace =
            ::lstat(native.constData(), &st) == 0 && (S_ISSOCK(st.st_mode) || S_ISLNK(st.st_mode));
        return {-1, error, replace};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return {-1, error, false};
    }
    if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && st.st_uid == ::getuid()) {
        // A file others may read (as earlier versions left it) lets them open it and hold
        // its lock: closed to them from now on.
        if (S_ISREG(st.st_mode) && (st.st_mode & 07077) != 0)
            ::fchmod(fd, 0600);
        return {fd, 0, false};
    }
    // A pipe or a device keeps nothing of value; another user's file would let its owner hold
    // every start out.
    ::close(fd);
    return {-1, EPERM, true};
}

// Whether a process of another user holds the lock on the open file: the kernel's list of
// locks names each holder, and a holder this user cannot see in /proc is not the user's.
// Where the list cannot be read, the holder counts as the user's, as it always did.
bool HeldByAnotherUser(int fd) {
    struct stat st {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::fstat(fd, &st) != 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    char text[64];
    std::snprintf(text, sizeof text, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    const QByteArray inode(text);
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"; waiters have "->".
        if (fields.size() < 6 || fields.at(1) == "->" || fields.at(5) != inode)
            continue;
        struct stat holder {};
        const QByteArray proc = "/proc/" + fields.at(4);
        if (::stat(proc.constData(), &holder) != 0 || holder.st_uid != ::getuid())
            return true;
    }
    return false;
}

// Takes the folder's lock within InstanceLock::ReplaceWaitMs. Anyone who may read the folder
// can hold it: past that bound the start goes on without it, and says so.
bool LockFolder(int guard, const QByteArray& folder) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(InstanceLock::ReplaceWaitMs);
    while (::flock(guard, LOCK_EX | LOCK_NB) != 0) {
        // Where the folder cannot be locked (a network file system), replacing goes on
        // without: two starts would have to find the path broken within the same moment.
        if (errno != EWOULDBLOCK)
            return false;
        if (steady_clock::now() >= until) {
            std::fprintf(
                stderr,
                "tamvik: another process has held the folder %s for %d s; the single-instance lock is "
                "replaced without waiting for it\n",
                folder.constData(), InstanceLock::ReplaceWaitMs / 1000);
            return false;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

// Why the lock on an open file cannot be taken now; 0 once it is.
int LockError(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

// Puts a lock file in place of what lies at the path while broken() holds of what OpenLock
// finds there. The starts that find it do this one at a time, holding a lock on the folder,
// and each looks again once it has that lock: none then removes the file another has just
// made and locked. A start that finds the path working meanwhile never comes here.
template <typename Broken>
Opened ReplaceLock(const QByteArray& native, const QByteArray& folder, Broken broken) {
    const int guard = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (guard >= 0)
        LockFolder(guard, folder);
    Opened lock = OpenLock(native);
    if (broken(lock)) {
        if (lock.fd >= 0)
            ::close(lock.fd);
        lock = ::unlink(native.constData()) == 0 ? OpenLock(native) : Opened{-1, errno, false};
    }
    if (guard >= 0)
        ::close(guard);
    return lock;
}

// A lock file of the user's held by a process of another user (it opened the file while
// others could): no start of the user's could ever take it.
bool HeldByOthers(const Opened& lock) {
    return lock.fd >= 0 && LockError(lock.fd) == EWOULDBLOCK && HeldByAnotherUser(lock.fd);
}

} // namespace

InstanceLock::InstanceLock(const QString& path) : m_path(path) {
    if (path.isEmpty()) {
        m_error = QStringLiteral("no folder of this user's own could be had for it");
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    Opened lock = OpenLock(native);
    if (lock.fd < 0 && lock.replace)
        lock = ReplaceLock(native, folder, [](const Opened& found) { return found.fd < 0 && found.replace; });
    if (HeldByOthers(lock)) {
        // Not the user's program: never "already running" for it.
        std::fprintf(stderr,
                     "tamvik: a process of another user holds the single-instance lock %s; it is "
                     "replaced by a new one\n",
                     native.constData());
        ::close(lock.fd);
        lock = ReplaceLock(native, folder, HeldByOthers);
    }
    const int error = lock.fd >= 0 ? LockError(lock.fd) : lock.error;
    if (error == 0) {
        m_fd = lock.fd;
        m_state = State::Held;
        return;
    }
    if (lock.fd >= 0)
        ::close(lock.fd);
    if (lock.fd >= 0 && error == EWOULDBLOCK)
        m_state = State::HeldElsewhere;
    else
        Fail(error);
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void InstanceLock::Fail(int error) {
    m_state = State::Unavailable;
    m_error = QString::fromLocal8Bit(std::strerror(error));
}
