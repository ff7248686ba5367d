#include "SettingsFile.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "OptionIni.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The files UnreadableSettingsToTell checks: every settings file the program writes.
const char* const kSettingsFiles[] = {"Option.ini", "Tamvik.ini", "tmvlang.ini", "tmvasio.ini",
                                      "history.ini"};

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
    const QString stem = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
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

bool LoadSettingsFile(const QString& path, tamvik::IniFile& ini) {
    QString cause;
    // A missing file reads as empty; so does a folder or the like of that name, which is
    // someone else's and which no write replaces either.
    if (ini.LoadFromFile(path, &cause) || !QFileInfo(path).isFile())
        return true;
    const std::lock_guard<std::mutex> guard(Lock());
    // Read again under the lock: another thread may have set it aside meanwhile.
    if (ini.LoadFromFile(path, &cause) || !QFileInfo(path).isFile())
        return true;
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

std::optional<UnreadableSettingsFile> UnreadableSettings(const QString& path) {
    const std::lock_guard<std::mutex> guard(Lock());
    for (auto r = Records().rbegin(); r != Records().rend(); ++r)
        if (r->file.path == path)
            return r->file;
    return std::nullopt;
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
