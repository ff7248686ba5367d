#include "InstanceLock.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

InstanceLock::InstanceLock(const QString& path) : m_path(path) {
    std::error_code made;
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(path).path()).toStdString(), made);
    if (made) {
        Fail(made.value());
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    // Reading is all a lock needs, and it works where the file is not ours to write; not
    // blocking, so that a pipe left at the path cannot hold the start.
    m_fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    // A folder at the path is locked itself: every start does the same, so it keeps them
    // apart as well as a file does, and nothing in it is touched.
    if (m_fd < 0 && errno == EISDIR)
        m_fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        Fail(errno);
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
