#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvik {

namespace {

mode_t CurrentUmask() {
    // umask can only be read by setting it; reset at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Bytes of a file's own name kept in a temporary name: the dot before it, a dot, 8 hex
// digits and a 32-byte suffix make 42 more, within the 255 that file systems allow.
constexpr qsizetype KeptNameBytes = 200;

} // namespace

QString TemporaryNameStart(const QString& fileName) {
    QByteArray name = QFile::encodeName(fileName);
    if (name.size() > KeptNameBytes) {
        qsizetype cut = KeptNameBytes;
        // Back to the first byte of a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(name.at(cut)) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return QLatin1Char('.') + QFile::decodeName(name);
}

int CreateFileBeside(const QString& path, const QString& suffix, QString& temporaryPath, int mode) {
    const QFileInfo target(path);
    if (path.isEmpty() || QFile::encodeName(suffix).size() > 32) {
        errno = EINVAL;
        return -1;
    }
    const QString start =
        target.absolutePath() + QLatin1Char('/') + TemporaryNameStart(target.fileName()) + QLatin1Char('.');
    // The random part keeps concurrent writers apart; O_EXCL makes sure of it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            start + QString::number(QRandomGenerator::global()->generate(), 16) + suffix;
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) {
            temporaryPath = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, int createMode, QString* error) {
    const auto fail = [error](int code) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    };
    if (path.isEmpty())
        return fail(ENOENT);
    const QByteArray target = QFile::encodeName(path);
    QString tempPath;
    const int fd = CreateFileBeside(path, QString(), tempPath, 0600);
    if (fd < 0)
        return fail(errno);
    const QByteArray temp = QFile::encodeName(tempPath);

    mode_t mode = 0;
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0)
        mode = existing.st_mode & 07777;
    else
        mode = static_cast<mode_t>(createMode < 0 ? 0666 : createMode) & ~CurrentUmask();

    errno = 0;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size())) &&
              ::fsync(fd) == 0;
    // WriteAll stops short without an errno only when the disk takes no more.
    int code = ok ? 0 : (errno != 0 ? errno : ENOSPC);
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return fail(code);
    }
    return true;
}

bool WriteFileInPlace(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty())
        return false;
    // Not truncated to zero first: file systems that guard the truncate-and-rewrite pattern
    // (ext4's auto_da_alloc) would then start writing the file out at its close, one wait
    // for the disk per entry. Written over from the start and cut to its new length instead.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size())) &&
                         ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    return (::close(fd) == 0) && written;
}

bool RenameWithoutReplacing(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails just as well on an existing name.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

} // namespace tamvik
