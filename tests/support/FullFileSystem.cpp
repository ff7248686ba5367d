/*
 * Mounts a small tmpfs of a chosen size in a temporary folder, so tests can write to a disk that
 * runs full or turns read-only. The constructor must succeed, which needs root; otherwise m_reason
 * says why and m_mounted stays false. LeaveFree then fills the mount with a filler file until only
 * the wanted space is left. The destructor detaches the mount.
 */
#include "FullFileSystem.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

FullFileSystem::FullFileSystem(qint64 bytes) {
    m_folder = m_dir.file(QStringLiteral("fs"));
    if (!QDir().mkpath(m_folder)) {
        m_reason = QStringLiteral("cannot make %1").arg(m_folder);
        return;
    }
    // mode=0777 lets any user write the mount root, not just its owner.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tamvik-test", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_reason = QStringLiteral("mounting a small tmpfs needs root (a full file system): %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

FullFileSystem::~FullFileSystem() {
    // MNT_DETACH unmounts even while a file there is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool FullFileSystem::MakeReadOnly() {
    return m_mounted && ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr,
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

qint64 FullFileSystem::Free() const {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(m_folder).constData(), &info) != 0)
        return -1;
    // Free space for an unprivileged writer, counted as available blocks times fragment size. It
    // is -1 when statvfs fails.
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

bool FullFileSystem::LeaveFree(qint64 bytes) {
    const int fd = ::open(QFile::encodeName(file(QStringLiteral("filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    bool ok = true;
    // Each write takes min(4096, Free() - bytes); for example, with 5000 free and 2000 wanted, the
    // first write asks for 3000. The loop stops at a failed or empty write, or once free space
    // reaches the target. The result rechecks the free space.
    while (ok && Free() > bytes)
        ok = ::write(fd, block.constData(),
                     static_cast<size_t>(std::min<qint64>(block.size(), Free() - bytes))) > 0;
    return ::close(fd) == 0 && Free() <= bytes;
}

bool FullFileSystem::Write(const QString& name, const QByteArray& bytes) const {
    QFile out(file(name));
    // True only when the open, the whole write and the flush all succeed.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
}
