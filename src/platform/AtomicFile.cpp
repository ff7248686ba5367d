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
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

namespace {

// The extended attributes of the file at path, names and values; false when they cannot be
// read whole (a file system without them has none).
bool ReadAttributes(const QByteArray& path, std::vector<std::pair<QByteArray, QByteArray>>& attributes) {
    attributes.clear();
    ssize_t size = ::listxattr(path.constData(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    QByteArray names(size, '\0');
    size = ::listxattr(path.constData(), names.data(), static_cast<size_t>(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        ssize_t length = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (length < 0)
            return false;
        QByteArray value(length, '\0');
        length =
            ::getxattr(path.constData(), name.constData(), value.data(), static_cast<size_t>(value.size()));
        if (length < 0)
            return false;
        value.truncate(length);
        attributes.emplace_back(name, value);
    }
    return true;
}

// Gives the new file at fd what the file it replaces has: owner and group, permission bits,
// access control list and extended attributes. False when any of it cannot be given: the
// new file would then give someone more or less access than the old one did, or lose what
// other programs keep on it.
bool TakeEverything(int fd, const QByteArray& target, const struct stat& existing) {
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
    if (!ReadAttributes(target, attributes))
        return false;
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return false;
    // Owner and group first: a change of owner clears the set-user-ID bits the mode restores.
    if ((existing.st_uid != made.st_uid || existing.st_gid != made.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
        return false;
    if (::fchmod(fd, existing.st_mode & 07777) != 0)
        return false;
    // The access control list travels as one of these attributes, byte for byte; with it the
    // group's bits of the mode are the list's mask, as on the old file.
    for (const auto& [name, value] : attributes) {
        if (::fsetxattr(fd, name.constData(), value.constData(), static_cast<size_t>(value.size()), 0) != 0)
            return false;
    }
    // Whatever the system did on the way (a set-group-ID bit dropped for a group this user is
    // no member of) shows here.
    return ::fstat(fd, &made) == 0 && made.st_uid == existing.st_uid && made.st_gid == existing.st_gid &&
           (made.st_mode & 07777) == (existing.st_mode & 07777);
}

} // namespace

int TakeOverFile(int fd, const QString& target, int createMode, bool& inPlace, QString* cause) {
    inPlace = false;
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
    if (!S_ISREG(existing.st_mode)) {
        // Something else at the name (a pipe, a device) is replaced by the file, as before.
        return ::fchmod(fd, existing.st_mode & 07777) == 0 ? 0 : errno;
    }
    // A file with other names, or one whose owner, access or attributes the new file cannot
    // take, is written over where it is: a rename would split it from its other names or
    // change who may read and write it.
    inPlace = existing.st_nlink != 1 || !TakeEverything(fd, native, existing);
    return 0;
}

namespace {

// Copies the whole content of from over to (from its start, cut to the new length) and
// makes it durable.
bool CopyContent(int from, int to) {
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer + done, static_cast<size_t>(n - done), offset + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = ENOSPC;
                return false;
            }
            done += w;
        }
        offset += n;
    }
    return ::ftruncate(to, offset) == 0 && ::fsync(to) == 0;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

const QString KeptSuffix = QStringLiteral(".kept");

} // namespace

bool ReplaceFile(const QString& temporary, const QString& target, bool inPlace, int& code, QString* cause) {
    const QByteArray temp = QFile::encodeName(temporary);
    const QByteArray native = QFile::encodeName(target);
    code = 0;
    if (!inPlace) {
        if (::rename(temp.constData(), native.constData()) == 0)
            return true;
        code = errno;
        ::unlink(temp.constData());
        return false;
    }
    const auto fail = [&](const QString& why) {
        code = errno != 0 ? errno : EIO;
        if (cause)
            *cause = why + QString::fromLocal8Bit(std::strerror(code));
        ::unlink(temp.constData());
        return false;
    };
    const Descriptor from(::open(temp.constData(), O_RDONLY | O_CLOEXEC));
    const Descriptor to(::open(native.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (from.get() < 0 || to.get() < 0)
        return fail(QString());
    // The old content first goes to a copy beside it, locked for as long as the file is
    // written over: a write killed half-way leaves the whole old file there, and the next
    // start puts it back (RemoveLeftoverTemporaries).
    QString keptPath;
    const Descriptor kept(CreateFileBeside(target, KeptSuffix, keptPath, 0600));
    if (kept.get() < 0)
        return fail(QStringLiteral("no copy of the file can be kept while it is written over; it is left as "
                                   "it was: "));
    const QByteArray keptNative = QFile::encodeName(keptPath);
    ::flock(kept.get(), LOCK_EX);
    errno = 0;
    if (!CopyContent(to.get(), kept.get())) {
        ::unlink(keptNative.constData());
        return fail(QStringLiteral("no copy of the file can be kept while it is written over; it is left as "
                                   "it was: "));
    }
    errno = 0;
    if (!CopyContent(from.get(), to.get())) {
        const int failed = errno != 0 ? errno : EIO;
        const bool putBack = CopyContent(kept.get(), to.get());
        if (putBack)
            ::unlink(keptNative.constData());
        errno = failed;
        return fail(putBack ? QString() : QStringLiteral("its old content is kept as %1: ").arg(keptPath));
    }
    ::unlink(keptNative.constData());
    ::unlink(temp.constData());
    return true;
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
    bool inPlace = false;
    int code = TakeOverFile(fd, targetPath, createMode, inPlace, &cause);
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
    if (ok)
        ok = ReplaceFile(tempPath, targetPath, inPlace, code, &cause);
    else
        ::unlink(temp.constData());
    if (lock >= 0)
        ::close(lock);
    return ok || fail(code, cause);
}

namespace {

// Puts back the old content that an in-place write killed half-way kept at kept (a copy no
// running write holds locked) over target, and removes the copy; false when it stays.
bool PutBackKeptCopy(const QString& kept, const QString& target) {
    const QByteArray native = QFile::encodeName(kept);
    const Descriptor from(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (from.get() < 0 || ::fstat(from.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        ::flock(from.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    const Descriptor to(::open(QFile::encodeName(target).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    return to.get() >= 0 && CopyContent(from.get(), to.get()) && ::unlink(native.constData()) == 0;
}

} // namespace

int PutBackInterruptedWrites(const QString& path) {
    if (path.isEmpty())
        return 0;
    const QString target = WriteTarget(path);
    const QFileInfo info(target);
    const QDir folder(info.absolutePath());
    int restored = 0;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (IsTemporaryName(name, info.fileName(), KeptSuffix) &&
            PutBackKeptCopy(folder.filePath(name), target))
            ++restored;
    }
    return restored;
}

int RemoveLeftoverTemporaries(const QString& path) {
    if (path.isEmpty())
        return 0;
    PutBackInterruptedWrites(path);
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
