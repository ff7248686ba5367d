// CProject: the work folder and the stimulus copies in it.
#include "Cproject.h"

#include "AtomicFile.h"
#include "CWaveFileIF.h"
#include "DateTime.h"
#include "FileReadHook.h"
#include "FileTimes.h"
#include "WorkFolder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Random draws before the names are tried in turn; either way at most 10000 names.
constexpr int RandomTries = 100;
constexpr int NameCount = 10000;

bool ExistsNoFollow(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool ReadTimesOf(const QString& path, double& created, double& modified) {
    std::uint64_t creation = 0;
    std::uint64_t lastWrite = 0;
    if (!tamvik::ReadFileTimes(path, creation, lastWrite))
        return false;
    created = tamvik::DateTimeToDays(tamvik::FileTimeToDateTime(creation).toLocalTime());
    modified = tamvik::DateTimeToDays(tamvik::FileTimeToDateTime(lastWrite).toLocalTime());
    return true;
}

// Tries draw() a few times, then every number from a random start; the first number
// that free() accepts wins. -1 when none does or free() asks to stop (returns -1).
template <typename Draw, typename Free> int FindFree(Draw draw, Free free) {
    for (int i = 0; i < RandomTries; ++i) {
        const int n = draw();
        const int r = free(n);
        if (r != 0)
            return r > 0 ? n : -1;
    }
    const int start = draw();
    for (int k = 0; k < NameCount; ++k) {
        const int n = (start + k) % NameCount;
        const int r = free(n);
        if (r != 0)
            return r > 0 ? n : -1;
    }
    return -1;
}

QString FourDigits(int n) {
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // The close's own result: a write-back error may only show here.
    bool Close() {
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

constexpr size_t CopyChunk = 1u << 20;

// Copies what is left of in to out. The kernel moves the bytes (copy_file_range; a call per
// MiB costs little and lets progress move and a cancel be heard); where it cannot, between
// file systems or on one that does not support it, a read/write loop carries on from where
// it stopped. False on a read or write error, a short write, or when progress says stop.

bool CopyDescriptor(int in, int out, qint64 total, const std::function<bool(qint64, qint64)>& progress) {
    qint64 copied = 0;
    bool kernelCopy = true;
    while (kernelCopy) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, CopyChunk, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
                return false;
            kernelCopy = false;
            break;
        }
        if (n == 0)
            return true;
        copied += n;
        if (!progress(copied, total))
            return false;
    }
    std::vector<char> buffer(CopyChunk);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w == 0)
                errno = EIO; // no progress and no error: nothing more will go
            if (w <= 0)
                return false;
            done += w;
        }
        copied += n;
        if (!progress(copied, total))
            return false;
    }
}

// Puts the finished temporary file in place: over dest, or only where dest does not exist.
bool PutInPlace(const QByteArray& temporary, const QByteArray& target, bool replace) {
    if (replace)
        return ::rename(temporary.constData(), target.constData()) == 0;
    return tamvik::RenameWithoutReplacing(temporary, target);
}

bool SyncFolderOf(const QByteArray& path) {
    const qsizetype cut = path.lastIndexOf('/');
    const QByteArray folder = cut > 0 ? path.left(cut) : QByteArray(cut == 0 ? "/" : ".");
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.fd >= 0 && ::fsync(dir.fd) == 0;
}

} // namespace

bool CProject::CopyFileSafely(const QString& source, const QString& dest, bool replace, bool durable,
                              const CopyProgress& progress, int* error) {
    // errno at the failing step is the cause the user is told; the clean-up must not change it.
    const auto fail = [error](int cause) {
        if (error)
            *error = cause;
        return false;
    };
    const auto report = [&](qint64 copied, qint64 total) {
        if (copied < total)
            CallFileReadHook(source, std::min<qint64>(total - copied, CopyChunk)); // the next chunk's read
        if (!progress || progress(copied, total))
            return true;
        errno = ECANCELED;
        return false;
    };
    CallFileReadHook(source);
    Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const qint64 total = st.st_size;
    const QByteArray target = QFile::encodeName(dest);
    QString temporaryPath;
    Fd out(tamvik::CreateFileBeside(dest, QStringLiteral(".part"), temporaryPath));
    if (out.fd < 0)
        return fail(errno);
    const QByteArray temporary = QFile::encodeName(temporaryPath);
    struct stat written {};
    bool ok =
        report(0, total) && CopyDescriptor(in.fd, out.fd, total, report) && ::fstat(out.fd, &written) == 0;
    if (ok && written.st_size != total) {
        errno = EIO; // the source changed under the copy
        ok = false;
    }
    // A copy cancelled while it was flushed (a worker given up at a close) puts nothing in place.
    ok = ok && (!durable || ::fsync(out.fd) == 0) && out.Close() && report(total, total) &&
         PutInPlace(temporary, target, replace);
    if (!ok) {
        const int cause = errno;
        ::unlink(temporary.constData());
        return fail(cause);
    }
    if (durable && !SyncFolderOf(target))
        return fail(errno);
    return true;
}

bool CProject::CreateWorkFolder() {
    // The cause goes to ErrorText: a message that only says "internal error" leaves the
    // user nothing to mend.
    const auto failed = [this](const QString& path, const QString& cause) {
        errorText = path + QStringLiteral(": ") + cause;
        return false;
    };
    const auto systemText = [](int err) { return QString::fromLocal8Bit(std::strerror(err)); };
    errno = 0;
    if (!workfolder::EnsureTempBase(tempPath))
        // EEXIST: there is something of that name, but no folder of this user's own.
        return failed(tempPath, errno != 0 && errno != EEXIST
                                    ? systemText(errno)
                                    : QStringLiteral("not a folder of this user's own"));
    QString folder;
    int lock = -1;
    int folderErr = 0;
    // free(): 1 made and locked, 0 taken (draw again), -1 the base cannot take folders.
    const int found = FindFree([this] { return Draw(); },
                               [&](int n) {
                                   folder =
                                       tempPath + QStringLiteral("$TMV") + FourDigits(n) + QLatin1Char('/');
                                   const int err = workfolder::MakeFolder(folder);
                                   if (err == EEXIST)
                                       return 0;
                                   if (err != 0) {
                                       folderErr = err;
                                       return -1;
                                   }
                                   lock = workfolder::LockFolder(folder);
                                   if (lock >= 0)
                                       return 1;
                                   // Removed at once by a stale-folder sweep: try another.
                                   workfolder::RemoveFolder(folder);
                                   return 0;
                               });
    if (found < 0)
        return folderErr != 0 ? failed(folder, systemText(folderErr))
                              : failed(tempPath, QStringLiteral("every work folder name is taken"));
    // The previous folder goes only once the new one exists.
    DeleteWorkFiles(QStringLiteral("*"), true);
    workfolder::UnlockFolder(workLockFd, workFolder, true);
    workFolder = folder;
    workLockFd = lock;
    return true;
}

void CProject::DeleteWorkFiles(const QString& extension, bool removeFolder) {
    if (workFolder.isEmpty())
        return;
    workfolder::DeleteFiles(workFolder, extension);
    if (!removeFolder)
        return;
    workfolder::UnlockFolder(workLockFd, workFolder, true);
    if (workfolder::RemoveFolder(workFolder)) {
        workFolder.clear();
        return;
    }
    // Still holds a subfolder: it stays ours.
    workLockFd = workfolder::LockFolder(workFolder);
}

void CProject::RemoveStaleWorkFolders() {
    const QString own = workFolder.isEmpty() ? QString() : QFileInfo(workFolder.chopped(1)).fileName();
    workfolder::RemoveStaleFolders(tempPath, own);
}

QString CProject::MakeStimulusFileName() {
    if (workFolder.isEmpty())
        return QString();
    const int n = FindFree([this] { return Draw(); },
                           [this](int k) {
                               return ExistsNoFollow(workFolder + QStringLiteral("STM") + FourDigits(k) +
                                                     QStringLiteral(".WAV"))
                                          ? 0
                                          : 1;
                           });
    return n < 0 ? QString() : QStringLiteral("STM") + FourDigits(n) + QStringLiteral(".WAV");
}

QString CProject::StimulusCopyPath(const CStimulus& stimulus) const {
    // Names come from STIMULI.INI of archives made elsewhere.
    if (workFolder.isEmpty() || !CTmvFile::IsSafeEntryName(stimulus.fileName) ||
        stimulus.fileName == workfolder::LockFileName)
        return QString();
    return workFolder + stimulus.fileName;
}

bool CProject::ReadStimulusTimes(int index) {
    if (index < 0 || index >= stimuli.GetCount())
        return false;
    CStimulus& s = stimuli[index];
    return ReadTimesOf(s.orgFileName, s.orgCreateDate, s.orgUpdateDate);
}

bool CProject::CopyFileAtomically(const QString& source, const QString& dest, bool withProgress) {
    // Stimulus copies live in the work folder, a scratch copy of the archive: no fsync.
    return CopyFileSafely(source, dest, true, false, withProgress ? copyProgress : CopyProgress());
}

bool CProject::CopyStimulusFile(int index, bool withProgress) {
    if (index < 0 || index >= stimuli.GetCount())
        return false;
    const CStimulus& s = stimuli[index];
    const QString dest = StimulusCopyPath(s);
    return !dest.isEmpty() && !s.orgFileName.isEmpty() &&
           CopyFileAtomically(s.orgFileName, dest, withProgress);
}

QString CProject::SetStimulusFile(int index, const QString& path, bool withProgress) {
    if (index < 0 || index >= stimuli.GetCount())
        return QString();
    if (path.isEmpty()) {
        RemoveStimulusCopy(index, stimuli.GetCount());
        stimuli[index].Clear();
        return QString();
    }
    const StimulusCopy copy = PlanStimulusCopy(index, path);
    if (copy.target.isEmpty())
        return QString();
    if (!copy.inPlace && !CopyFileAtomically(copy.source, copy.target, withProgress))
        return QString();
    return TakeStimulusCopy(index, copy);
}

CProject::StimulusCopy CProject::PlanStimulusCopy(int index, const QString& path) {
    StimulusCopy copy;
    if (index < 0 || index >= stimuli.GetCount() || !QFileInfo(path).isFile() || !IsWaveFile(path))
        return copy;
    const CStimulus& slot = stimuli[index];
    const QString existing = StimulusCopyPath(slot);
    copy.fresh = existing.isEmpty() || !ExistsNoFollow(existing);
    const QString name = copy.fresh ? MakeStimulusFileName() : slot.fileName;
    if (name.isEmpty())
        return copy; // no work folder, or no free name
    if (!ReadTimesOf(path, copy.created, copy.modified))
        return copy;
    copy.source = path;
    copy.target = workFolder + name;
    // The slot's own copy registered again is already in place; the old copy is replaced
    // only once the new one is complete, so a failure leaves the slot as it was.
    copy.inPlace = SameFile(path, copy.target);
    return copy;
}

QString CProject::TakeStimulusCopy(int index, const StimulusCopy& copy) {
    const QString name = copy.target.mid(workFolder.size());
    if (index < 0 || index >= stimuli.GetCount() || workFolder.isEmpty() ||
        !copy.target.startsWith(workFolder) || name.isEmpty() || name.contains(QLatin1Char('/')) ||
        !ExistsNoFollow(copy.target))
        return QString();
    CStimulus& slot = stimuli[index];
    slot.fileName = name;
    slot.orgFileName = copy.source;
    slot.orgCreateDate = copy.created;
    slot.orgUpdateDate = copy.modified;
    return name;
}

void CProject::DiscardStimulusCopy(const StimulusCopy& copy) {
    // Only a new name is ours to remove; a slot's own copy was replaced whole or not at all.
    if (copy.fresh && !copy.inPlace && !copy.target.isEmpty())
        QFile::remove(copy.target);
}

bool CProject::SetStimulusCount(int n) {
    const int count = stimuli.GetCount();
    if (n < 0)
        return false;
    if (n == count)
        return true;
    for (int i = n; i < count; ++i)
        RemoveStimulusCopy(i, n);
    stimuli.SetCount(n);
    return true;
}

bool CProject::DeleteStimulus(int index) {
    if (index < 0 || index >= stimuli.GetCount())
        return false;
    RemoveStimulusCopy(index, stimuli.GetCount());
    return stimuli.Delete(index);
}

void CProject::RemoveStimulusCopy(int index, int upTo) {
    const CStimulus& slot = stimuli[index];
    const QString copy = StimulusCopyPath(slot);
    if (copy.isEmpty())
        return;
    for (int k = 0; k < upTo; ++k) {
        if (k != index && stimuli[k].fileName == slot.fileName)
            return;
    }
    QFile::remove(copy);
}

bool CProject::CopyStimuliFrom(CProject* other) {
    if (!other || other->workFolder.isEmpty() || !QFileInfo(other->workFolder).isDir())
        return false;
    if (other == this)
        return true; // every slot already holds its own copy
    const std::vector<CStimulus> source = other->stimuli.Items();
    SetStimulusCount(static_cast<int>(source.size()));
    for (int i = 0; i < static_cast<int>(source.size()); ++i) {
        const CStimulus& s = source[static_cast<size_t>(i)];
        const QString src = other->StimulusCopyPath(s);
        // A slot whose source has no usable copy is emptied, its own copy with it, so no
        // stray WAV stays behind for the next pack.
        if (src.isEmpty() || !QFileInfo(src).isFile() || SetStimulusFile(i, src, false).isEmpty()) {
            SetStimulusFile(i, QString(), false);
            continue;
        }
        CStimulus& d = stimuli[i];
        d.orgFileName = s.orgFileName;
        d.comment = s.comment;
        d.orgCreateDate = s.orgCreateDate;
        d.orgUpdateDate = s.orgUpdateDate;
    }
    return true;
}
