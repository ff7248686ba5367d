#include "RegularFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvik {

namespace {

bool Fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

QString SystemText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// What a thing that is no regular file is, in the words of a cause.
QString KindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("no regular file");
}

} // namespace

bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error) {
    bytes.clear();
    // Without O_NONBLOCK the open of a named pipe waits for a writer, for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        // A socket cannot be opened at all (ENXIO, "No such device or address"): the cause
        // is what is there.
        struct stat st {};
        if (code != ENOENT && ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
            !S_ISDIR(st.st_mode)) {
            Fail(error, QStringLiteral("it is %1, not a regular file").arg(KindOf(st.st_mode)));
            errno = EINVAL;
            return false;
        }
        Fail(error, SystemText(code));
        errno = code;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return Fail(error, SystemText(code));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return Fail(error, QStringLiteral("it is %1, not a regular file").arg(KindOf(st.st_mode)));
    }
    const auto tooLarge = [&] {
        ::close(fd);
        bytes.clear();
        errno = EFBIG;
        return Fail(error, QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    };
    if (st.st_size > maxBytes)
        return tooLarge();
    // The file may grow while it is read: at most one byte beyond the bound is asked for.
    bytes.resize(static_cast<qsizetype>(st.st_size));
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                return tooLarge();
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(maxBytes + 1, got + 65536)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            bytes.clear();
            return Fail(error, SystemText(code));
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes)
        return tooLarge();
    ::close(fd);
    bytes.truncate(static_cast<qsizetype>(got));
    return true;
}

} // namespace tamvik
