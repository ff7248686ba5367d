#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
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

// What every temporary name carries after the file's own name, before exactly
// TemporaryDigits hex digits and the suffix: a name no user gives a file, so that a clean-up
// by that name removes nothing of the user's (a backup ".Option.ini.20251201" stays).
const QString TemporaryMarker = QStringLiteral(".tamvik-tmp-");
constexpr int TemporaryDigits = 8;

// Bytes of a file's own name kept in a temporary name: the dot before it, the 12-byte
// marker, 8 hex digits and a 32-byte suffix make 53 more, within the 255 that file systems
// allow.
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
        target.absolutePath() + QLatin1Char('/') + TemporaryNameStart(target.fileName()) + TemporaryMarker;
    // The random part keeps concurrent writers apart; O_EXCL makes sure of it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = start +
                                  QStringLiteral("%1").arg(QRandomGenerator::global()->generate(),
                                                           TemporaryDigits, 16, QLatin1Char('0')) +
                                  suffix;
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

bool IsTemporaryName(const QString& name, const QString& fileName, const QString& suffix) {
    const QString start = TemporaryNameStart(fileName) + TemporaryMarker;
    if (!name.startsWith(start) || !name.endsWith(suffix) ||
        name.size() != start.size() + TemporaryDigits + suffix.size())
        return false;
    const QStringView digits = QStringView(name).mid(start.size(), TemporaryDigits);
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

namespace {

// The folder path names as the kernel reaches it, with no link left on the way (where it
// can be reached); else path as it is, for the write to fail with the system's cause.
QString RealFolder(const QString& path) {
    char* real =
        ::realpath(QFile::encodeName(path.isEmpty() ? QStringLiteral(".") : path).constData(), nullptr);
    if (!real)
        return path;
    const QString folder = QFile::decodeName(real);
    std::free(real);
    return folder;
}

// The folder part of path (up to its last slash; "/" for a name in the root, "." for none).
QString FolderPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

QString WriteTarget(const QString& path, int* error) {
    if (error)
        *error = 0;
    QString target = path;
    // As many links as the system follows itself before it gives up with ELOOP.
    for (int hops = 0; hops <= 40; ++hops) {
        const QByteArray native = QFile::encodeName(target);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (hops == 0)
                return path;
            // The end of the chain in its real folder, so that no later reading of the text
            // (a cleaning of "..") can take it elsewhere than the kernel does.
            const QString folder = RealFolder(FolderPart(target));
            return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) +
                   target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
        }
        char link[4096];
        const ssize_t n = ::readlink(native.constData(), link, sizeof link - 1);
        if (n <= 0)
            return path;
        const QString to = QFile::decodeName(QByteArray(link, n));
        // A relative link goes from the folder the link really lies in, as the kernel takes
        // it: a ".." in it climbs from there, not from the path the link was named by.
        target =
            to.startsWith(QLatin1Char('/')) ? to : RealFolder(FolderPart(target)) + QLatin1Char('/') + to;
    }
    if (error)
        *error = ELOOP;
    return path;
}

namespace {

// Locks a temporary file just made, for as long as it is written; false when a leftover
// remover took it in between (it is then gone, and another is made). A file system without
// locks lets the write go on unlocked.
bool LockTemporary(int fd, const QByteArray& temp) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return true;
    }
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(temp.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

namespace {

// The name of the user of uid, else the number.
QString UserName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

} // namespace

int TakeOverFile(int fd, const QString& target, int createMode, QString* cause) {
    const QByteArray native = QFile::encodeName(target);
    struct stat existing {};
    if (::stat(native.constData(), &existing) != 0) {
        const mode_t mode = static_cast<mode_t>(createMode < 0 ? 0666 : createMode) & ~CurrentUmask();
        return ::fchmod(fd, mode) == 0 ? 0 : errno;
    }
    // A rename needs only the folder's permission; the file's own say whether its user may
    // change it, as an open for writing would.
    if (S_ISREG(existing.st_mode) && ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0 &&
        errno == EACCES) {
        if (cause)
            *cause = QStringLiteral("the file may not be written (mode %1, owner %2); it is left as it was")
                         .arg(existing.st_mode & 07777, 4, 8, QLatin1Char('0'))
                         .arg(UserName(existing.st_uid));
        return EACCES;
    }
    // Owner and group first: a change of owner clears the set-user-ID bits the mode restores.
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return errno;
    if ((existing.st_uid != made.st_uid || existing.st_gid != made.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        const int code = errno;
        if (cause)
            *cause =
                QStringLiteral("the file belongs to %1, which a new file of this user cannot keep; it is "
                               "left as it was")
                    .arg(UserName(existing.st_uid));
        return code;
    }
    if (::fchmod(fd, existing.st_mode & 07777) != 0) {
        const int code = errno;
        if (cause)
            *cause = QString::fromLocal8Bit(std::strerror(code));
        return code;
    }
    return 0;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, int createMode, QString* error) {
    int loop = 0;
    const QString targetPath = path.isEmpty() ? path : WriteTarget(path, &loop);
    // Through a link, the cause names the file that failed.
    const QString where = targetPath != path ? targetPath + QStringLiteral(": ") : QString();
    const auto fail = [&](int code, const QString& cause = QString()) {
        if (error)
            *error = where + (cause.isEmpty() ? QString::fromLocal8Bit(std::strerror(code)) : cause);
        return false;
    };
    if (path.isEmpty())
        return fail(ENOENT);
    if (loop != 0)
        return fail(loop);
    const QByteArray target = QFile::encodeName(targetPath);
    QString tempPath;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
        fd = CreateFileBeside(targetPath, QString(), tempPath, 0600);
        if (fd < 0)
            return fail(errno);
        if (!LockTemporary(fd, QFile::encodeName(tempPath))) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return fail(EAGAIN);
    const QByteArray temp = QFile::encodeName(tempPath);
    // Holds the lock past the close of fd, which comes before the rename to report a late
    // write error.
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

    QString cause;
    int code = TakeOverFile(fd, targetPath, createMode, &cause);
    bool ok = code == 0;
    if (ok) {
        errno = 0;
        ok = WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size())) && ::fsync(fd) == 0;
        // WriteAll stops short without an errno only when the disk takes no more.
        code = ok ? 0 : (errno != 0 ? errno : ENOSPC);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok)
        ::unlink(temp.constData());
    if (lock >= 0)
        ::close(lock);
    return ok || fail(code, cause);
}

int RemoveLeftoverTemporaries(const QString& path) {
    if (path.isEmpty())
        return 0;
    const QFileInfo target(WriteTarget(path));
    const QDir folder(target.absolutePath());
    int removed = 0;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (!IsTemporaryName(name, target.fileName(), QString()))
            continue;
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        bool leftover = false;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                leftover = true;
            else if (errno != EWOULDBLOCK)
                leftover = std::time(nullptr) - opened.st_mtime > 60;
        }
        // Still the file that was looked at, not one made under the same name meanwhile.
        if (leftover && ::lstat(native.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && ::unlink(native.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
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
