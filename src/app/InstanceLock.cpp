#include "InstanceLock.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The descriptor the lock is taken on, or -1 with errno set.
int OpenLock(const QByteArray& native) {
    // Reading is all a lock needs, and it works where the file is not ours to write; not
    // blocking, so that a pipe left at the path cannot hold the start.
    const int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    // A folder at the path is locked itself: every start does the same, so it keeps them
    // apart as well as a file does, and nothing in it is touched.
    if (fd < 0 && errno == EISDIR)
        return ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Whether what lies at the path, once opening it failed, is a socket or a link that leads
// nowhere a file can be made: no start could ever lock it, and it holds nothing to keep.
bool NothingToLock(const QByteArray& native) {
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 && (S_ISSOCK(st.st_mode) || S_ISLNK(st.st_mode));
}

// Puts a lock file in place of what NothingToLock found. The starts that find it do this one
// at a time, holding a lock on the folder, and each looks again once it has that lock: none
// then removes the file another has just made and locked. A start that finds the path
// working meanwhile never comes here, and it never removes anything.
int ReplaceWithLock(const QByteArray& native, const QByteArray& folder) {
    const int guard = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Where the folder cannot be locked (a network file system), replacing goes on without:
    // two starts would have to find the path broken within the same moment.
    if (guard >= 0)
        ::flock(guard, LOCK_EX);
    int fd = OpenLock(native);
    int error = errno;
    if (fd < 0 && NothingToLock(native)) {
        if (::unlink(native.constData()) == 0)
            fd = OpenLock(native);
        error = errno;
    }
    if (guard >= 0)
        ::close(guard);
    errno = error;
    return fd;
}

} // namespace

InstanceLock::InstanceLock(const QString& path) : m_path(path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    std::error_code made;
    std::filesystem::create_directories(folder.toStdString(), made);
    if (made) {
        Fail(made.value());
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    m_fd = OpenLock(native);
    int openError = errno;
    if (m_fd < 0 && NothingToLock(native)) {
        m_fd = ReplaceWithLock(native, folder);
        openError = errno;
    }
    if (m_fd < 0) {
        Fail(openError);
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Held;
        return;
    }
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    if (error == EWOULDBLOCK)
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
