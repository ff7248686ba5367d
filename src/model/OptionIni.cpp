#include "OptionIni.h"

#include "IniFile.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tamvik::IniFile;

namespace {

const QString kOption = QStringLiteral("Option");
const QString kRdb = QStringLiteral("Rdb");

// Makes one folder level 0700. An existing folder of the user's (also one kept elsewhere
// behind a link) stays as the user made it: the files that need it are closed to others
// themselves (Option.ini holds the password).
bool MakePrivateFolder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st {};
    // A folder kept elsewhere behind a link is the folder.
    if (::stat(p.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR; // says more than the EEXIST of mkdir
        return false;
    }
    // Another user's folder (made first where everyone may write) is theirs to read and change.
    if (st.st_uid != ::getuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Whether what lies at path is another user's: a settings folder there would be read and
// changed by them.
bool OthersAt(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid != ::getuid();
}

// Whether another user could move or replace the settings folder's parent in the base at
// path: a base of theirs, or one every user may write without the sticky bit. A missing base
// is made the user's own; the user's own is as the user set it up.
bool OthersCanChange(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_uid != ::getuid() && st.st_uid != 0) ||
           ((st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0);
}

// The settings folder in base (with a final '/'), or "" when another user could read or
// change it there.
QString SettingsFolderIn(QString base) {
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString kvr = base + QStringLiteral("KVR");
    const QString folder = kvr + QStringLiteral("/Tamvik");
    if (OthersCanChange(QDir::cleanPath(base)) || OthersAt(kvr) || OthersAt(folder))
        return QString();
    return folder + QLatin1Char('/');
}

template <typename Write> bool WriteOptionIni(Write write, QString* cause = nullptr) {
    const QString path = OptionIniPath();
    // The file holds a password: its owner alone may read it, also when it was made
    // otherwise (through a link, the file itself; nothing that is no regular file). Only
    // tightened: a file its owner made read-only stays so, and is not written.
    const auto tighten = [&path] {
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (!path.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            (st.st_mode & 0077) != 0)
            ::chmod(native.constData(), st.st_mode & 07700);
    };
    tighten();
    if (!WriteSettingsFile(path, IniFile::Encoding::Utf8, 0600, write, cause))
        return false;
    tighten();
    return true;
}

// Runs read on the file's content; nothing is read without a settings folder.
template <typename Read> void ReadOptionIni(Read read) {
    const QString path = OptionIniPath();
    if (path.isEmpty())
        return;
    IniFile ini;
    LoadSettingsFile(path, ini); // a missing or unreadable file reads as empty
    read(ini);
}

// '[' would open a section; '=' and line breaks would cut the key on reading.
QString RdbKeyPrefix(const QString& projectName) {
    QString name = projectName;
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char('='));
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name;
}

} // namespace

QString SettingsFolderPath(QString* note) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString home = qEnvironmentVariable("HOME");
    if (!config.isEmpty() && QDir::isAbsolutePath(config)) {
        const QString folder = SettingsFolderIn(config);
        if (!folder.isEmpty())
            return folder;
        if (note)
            *note = QStringLiteral("%1/KVR/Tamvik is not a folder of this user's own that no one else may "
                                   "change")
                        .arg(QDir::cleanPath(config));
    }
    if (home.isEmpty())
        return QString();
    const QString folder = SettingsFolderIn(home + QStringLiteral("/.config"));
    if (folder.isEmpty() && note && note->isEmpty())
        *note =
            QStringLiteral("%1/.config/KVR/Tamvik is not a folder of this user's own that no one else may "
                           "change")
                .arg(QDir::cleanPath(home));
    return folder;
}

bool CreateSettingsFolder() {
    const QString folder = SettingsFolderPath();
    if (folder.isEmpty())
        return false;
    const QString kvr = QFileInfo(folder.chopped(1)).path();
    const QString configBase = QFileInfo(kvr).path();
    if (!QDir().mkpath(configBase))
        return false;
    return MakePrivateFolder(kvr) && MakePrivateFolder(folder.chopped(1));
}

QString OptionIniPath() {
    return SettingsFilePath(QStringLiteral("Option.ini"));
}

bool SaveOptionSettings(const QString& projectFolder, const QString& serviceUrl, const QString& userId,
                        const QString& userPassword, const QString& proxyUseFlag, const QString& proxyAddress,
                        const QString& proxyPort, QString* cause) {
    return WriteOptionIni(
        [&](IniFile& ini) {
            ini.WriteString(kOption, QStringLiteral("projectFloder"), projectFolder);
            ini.WriteString(kOption, QStringLiteral("serviceUrl"), serviceUrl);
            ini.WriteString(kOption, QStringLiteral("userId"), userId);
            ini.WriteString(kOption, QStringLiteral("userPassWord"), userPassword);
            ini.WriteString(kOption, QStringLiteral("shiyoFlg"), proxyUseFlag);
            ini.WriteString(kOption, QStringLiteral("proxyAddress"), proxyAddress);
            ini.WriteString(kOption, QStringLiteral("proxyPort"), proxyPort);
        },
        cause);
}

void LoadOptionSettings(QString& projectFolder, QString& serviceUrl, QString& userId, QString& userPassword,
                        bool raw) {
    ReadOptionIni([&](const IniFile& ini) {
        projectFolder = ini.ReadString(kOption, QStringLiteral("projectFloder"), QString());
        serviceUrl = ini.ReadString(kOption, QStringLiteral("serviceUrl"), QString());
        userId = ini.ReadString(kOption, QStringLiteral("userId"), QString());
        userPassword = ini.ReadString(kOption, QStringLiteral("userPassWord"), QString());
        if (!raw)
            serviceUrl += QStringLiteral("W0001/");
    });
}

void LoadProxySettings(QString& useFlag, QString& address, QString& port) {
    ReadOptionIni([&](const IniFile& ini) {
        useFlag = ini.ReadString(kOption, QStringLiteral("shiyoFlg"), QString());
        address = ini.ReadString(kOption, QStringLiteral("proxyAddress"), QString());
        port = ini.ReadString(kOption, QStringLiteral("proxyPort"), QString());
    });
}

bool SaveRdbSettings(const QString& projectName, const QString& play, const QString& judge,
                     const QString& correct, const QString& yellow) {
    const QString name = RdbKeyPrefix(projectName);
    return WriteOptionIni([&](IniFile& ini) {
        ini.WriteString(kRdb, name + QStringLiteral("rdbPlay"), play);
        ini.WriteString(kRdb, name + QStringLiteral("rdbJudge"), judge);
        ini.WriteString(kRdb, name + QStringLiteral("rdbCorrect"), correct);
        ini.WriteString(kRdb, name + QStringLiteral("rdbYellow"), yellow);
    });
}

void LoadRdbSettings(const QString& projectName, QString& play, QString& judge, QString& correct,
                     QString& yellow) {
    const QString name = RdbKeyPrefix(projectName);
    ReadOptionIni([&](const IniFile& ini) {
        play = ini.ReadString(kRdb, name + QStringLiteral("rdbPlay"), QString());
        judge = ini.ReadString(kRdb, name + QStringLiteral("rdbJudge"), QString());
        correct = ini.ReadString(kRdb, name + QStringLiteral("rdbCorrect"), QString());
        yellow = ini.ReadString(kRdb, name + QStringLiteral("rdbYellow"), QString());
    });
}

bool SaveAsioSetting(const QString& driverName) {
    return WriteOptionIni(
        [&](IniFile& ini) { ini.WriteString(QStringLiteral("ASIO"), QStringLiteral("asio"), driverName); });
}

void LoadAsioSetting(QString& driverName) {
    ReadOptionIni([&](const IniFile& ini) {
        driverName = ini.ReadString(QStringLiteral("ASIO"), QStringLiteral("asio"), QString());
    });
}

bool WriteOtherSetting(const QString& key, const QString& value) {
    return WriteOptionIni([&](IniFile& ini) { ini.WriteString(QStringLiteral("Other"), key, value); });
}

void ReadOtherSetting(const QString& key, QString& value) {
    ReadOptionIni(
        [&](const IniFile& ini) { value = ini.ReadString(QStringLiteral("Other"), key, QString()); });
}
