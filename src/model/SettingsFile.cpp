#include "SettingsFile.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "OptionIni.h"
#include "RegularFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files UnreadableSettingsToTell checks: every settings file the program writes.
const char* const kSettingsFiles[] = {"Option.ini", "Tamvik.ini", "tmvlang.ini", "tmvasio.ini",
                                      "history.ini"};
// Every file of the settings folder the program writes whole: the settings files and the
// upload's parameter file, which holds the password.
const char* const kWrittenFiles[] = {"Option.ini",  "Tamvik.ini",  "tmvlang.ini",
                                     "tmvasio.ini", "history.ini", "tempParameter.ini"};

// Settings files are small; a larger one is no settings file of ours.
constexpr qint64 MostSettingsBytes = qint64(16) << 20;

struct Record {
    UnreadableSettingsFile file;
    bool told = false;
};

// Readers run on the window's thread and on request workers; one lock keeps the records and
// makes a file be set aside once.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::vector<Record>& Records() {
    static std::vector<Record> records;
    return records;
}

// Renames path beside itself; false with the system's cause when it cannot.
bool SetAside(const QString& path, QString& setAside, QString& cause) {
    // A link to a damaged file (a settings file kept elsewhere) stays, and the file it
    // points to is set aside where it is: the next write through the link starts a new one
    // there. A link to anything else is what is set aside, as a named pipe or a device
    // would be.
    const QString target = tamvik::WriteTarget(path);
    struct stat st {};
    const QString moved =
        target != path && ::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode)
            ? target
            : path;
    const QString stem = moved + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(moved);
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        if (tamvik::RenameWithoutReplacing(from, QFile::encodeName(name))) {
            setAside = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    cause = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

QString SettingsFilePath(const QString& name) {
    const QString folder = SettingsFolderPath();
    return folder.isEmpty() ? QString() : folder + name;
}

namespace {

// ini := the content of the settings file at path; false with why in cause when it is
// there but cannot be read. A missing file (also the missing end of a link) reads as empty.
bool ReadSettings(const QString& path, tamvik::IniFile& ini, QString& cause) {
    ini.Clear();
    QByteArray bytes;
    if (!tamvik::ReadRegularFile(path, MostSettingsBytes, bytes, &cause))
        return errno == ENOENT || errno == ENOTDIR;
    return ini.LoadFromBytes(bytes, &cause);
}

} // namespace

bool LoadSettingsFile(const QString& path, tamvik::IniFile& ini) {
    QString cause;
    if (ReadSettings(path, ini, cause))
        return true;
    const std::lock_guard<std::mutex> guard(Lock());
    // Read again under the lock: another thread may have set it aside meanwhile.
    if (ReadSettings(path, ini, cause))
        return true;
    ini.Clear();
    UnreadableSettingsFile file{path, cause, QString(), QString()};
    const bool moved = SetAside(path, file.setAside, file.moveCause);
    std::vector<Record>& records = Records();
    // A file that stays unreadable where it is is recorded once, however often it is read.
    const bool known = std::any_of(records.begin(), records.end(), [&](const Record& r) {
        return r.file.path == path && r.file.setAside.isEmpty();
    });
    if (moved || !known) {
        records.push_back(Record{file, false});
        // Also for the log: the windows say it once they are up, and a start that ends
        // before (no output device, say) would otherwise leave no word of it.
        if (moved)
            std::fprintf(stderr, "tamvik: %s cannot be read (%s); set aside as %s\n", qPrintable(path),
                         qPrintable(cause), qPrintable(file.setAside));
        else
            std::fprintf(stderr,
                         "tamvik: %s cannot be read (%s) and cannot be set aside (%s); left as it is\n",
                         qPrintable(path), qPrintable(cause), qPrintable(file.moveCause));
    }
    return moved;
}

namespace {

std::vector<FailedSettingsWrite>& FailedWrites() {
    static std::vector<FailedSettingsWrite> failed;
    return failed;
}

// The last word on path's write: a failure replaces an earlier one, a success ends it.
void NoteWrite(const QString& path, const QString* cause) {
    const std::lock_guard<std::mutex> guard(Lock());
    std::vector<FailedSettingsWrite>& failed = FailedWrites();
    failed.erase(std::remove_if(failed.begin(), failed.end(),
                                [&](const FailedSettingsWrite& f) { return f.path == path; }),
                 failed.end());
    if (cause)
        failed.push_back(FailedSettingsWrite{path, *cause});
}

std::vector<KeptSettingsFile>& KeptFiles() {
    static std::vector<KeptSettingsFile> kept;
    return kept;
}

// Writes bytes to a new file beside the file path leads to, "<name>.as-read-<yyyyMMdd-HHmmss>"
// ("-<n>" added rather than replace one), readable by its owner alone (a settings file may
// hold a password), durably; kept := its path. False with the system's cause.
bool KeepBytesAsRead(const QString& path, const QByteArray& bytes, QString& kept, QString& cause) {
    const QString stem = tamvik::WriteTarget(path) + QStringLiteral(".as-read-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        const QByteArray native = QFile::encodeName(name);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += w;
        }
        const bool ok = done == bytes.size() && ::fsync(fd) == 0;
        const int code = errno;
        ::close(fd);
        if (ok) {
            kept = name;
            return true;
        }
        ::unlink(native.constData());
        errno = code != 0 ? code : ENOSPC;
        break;
    }
    cause = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

std::vector<FailedSettingsWrite> FailedSettingsWritesToTell() {
    const QString folder = SettingsFolderPath();
    std::vector<FailedSettingsWrite> told;
    const std::lock_guard<std::mutex> guard(Lock());
    std::vector<FailedSettingsWrite>& failed = FailedWrites();
    for (auto f = failed.begin(); f != failed.end();) {
        // Of another settings folder (the environment changed): not this one's to tell.
        if (!f->path.isEmpty() && QFileInfo(f->path).path() + QLatin1Char('/') != folder) {
            ++f;
            continue;
        }
        told.push_back(*f);
        f = failed.erase(f);
    }
    return told;
}

bool WriteSettingsFile(const QString& path, tamvik::IniFile::Encoding encoding, int createMode,
                       const std::function<void(tamvik::IniFile&)>& fill, QString* cause) {
    const auto fail = [cause, &path](const QString& why) {
        if (cause)
            *cause = why;
        NoteWrite(path, &why);
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no settings folder (neither XDG_CONFIG_HOME nor HOME is set)"));
    errno = 0;
    if (!CreateSettingsFolder())
        return fail(SettingsFolderPath() + QStringLiteral(": ") +
                    QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO)));
    tamvik::IniFile ini;
    ini.SetEncoding(encoding);
    ini.SetCreateMode(createMode);
    if (!LoadSettingsFile(path, ini)) {
        // Unreadable and still there: a write would lose it.
        const UnreadableSettingsFile kept = UnreadableSettings(path).value_or(UnreadableSettingsFile{});
        return fail(kept.cause + QStringLiteral("; it could not be set aside: ") + kept.moveCause);
    }
    fill(ini);
    // Read in a guessed encoding that cannot hold the new settings: the bytes as read are
    // kept beside the file before it is written in the program's own encoding (once: it then
    // has a byte-order mark).
    QString why;
    QString kept;
    if (ini.LosesBytesAsRead() && !KeepBytesAsRead(path, ini.BytesAsRead(), kept, why))
        return fail(
            QStringLiteral("it has no byte-order mark and the encoding it was read in cannot hold its "
                           "new settings, and its bytes as read cannot be kept (%1); it is left as it "
                           "was")
                .arg(why));
    if (!ini.SaveToFile(path, &why)) {
        // The file is as it was: the copy is not needed.
        if (!kept.isEmpty())
            ::unlink(QFile::encodeName(kept).constData());
        return fail(why);
    }
    NoteWrite(path, nullptr);
    if (!kept.isEmpty()) {
        std::fprintf(stderr,
                     "tamvik: %s was read in a guessed encoding that cannot hold its new settings; "
                     "its bytes as read are kept as %s\n",
                     qPrintable(path), qPrintable(kept));
        const std::lock_guard<std::mutex> guard(Lock());
        KeptFiles().push_back(KeptSettingsFile{path, kept});
    }
    return true;
}

std::vector<KeptSettingsFile> KeptSettingsToTell() {
    const QString folder = SettingsFolderPath();
    std::vector<KeptSettingsFile> told;
    const std::lock_guard<std::mutex> guard(Lock());
    std::vector<KeptSettingsFile>& kept = KeptFiles();
    for (auto k = kept.begin(); k != kept.end();) {
        if (QFileInfo(k->path).path() + QLatin1Char('/') != folder) {
            ++k;
            continue;
        }
        told.push_back(*k);
        k = kept.erase(k);
    }
    return told;
}

std::optional<UnreadableSettingsFile> UnreadableSettings(const QString& path) {
    const std::lock_guard<std::mutex> guard(Lock());
    for (auto r = Records().rbegin(); r != Records().rend(); ++r)
        if (r->file.path == path)
            return r->file;
    return std::nullopt;
}

int RemoveLeftoverSettingsWrites() {
    const QString folder = SettingsFolderPath();
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    for (const char* name : kWrittenFiles)
        removed += tamvik::RemoveLeftoverTemporaries(folder + QLatin1String(name));
    return removed;
}

std::vector<UnreadableSettingsFile> UnreadableSettingsToTell() {
    const QString folder = SettingsFolderPath();
    if (folder.isEmpty())
        return {};
    for (const char* name : kSettingsFiles) {
        tamvik::IniFile ini;
        LoadSettingsFile(folder + QLatin1String(name), ini);
    }
    std::vector<UnreadableSettingsFile> untold;
    const std::lock_guard<std::mutex> guard(Lock());
    for (Record& r : Records()) {
        if (r.told || QFileInfo(r.file.path).path() + QLatin1Char('/') != folder)
            continue;
        r.told = true;
        untold.push_back(r.file);
    }
    return untold;
}
