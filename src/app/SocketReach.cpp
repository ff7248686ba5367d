/*
 * Turns a folder and socket name into an address this process can use; the destructor closes any
 * folder descriptor a long path needed.
 */
#include "SocketReach.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/un.h>
#include <unistd.h>

SocketReach::SocketReach(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    // Room for the ending zero and the one the socket library keeps for itself.
    if (size_t(QFile::encodeName(path).size()) + 2 <= sizeof(sockaddr_un::sun_path)) {
        m_address = path;
        return;
    }
    // O_PATH opens the folder only to be named; on failure the address stays empty.
    m_folder = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder >= 0)
        m_address = QStringLiteral("/proc/self/fd/%1/%2").arg(m_folder).arg(name);
    else
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

SocketReach::~SocketReach() {
    if (m_folder >= 0)
        ::close(m_folder);
}
