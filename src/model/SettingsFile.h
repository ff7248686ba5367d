#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tamvik {
class IniFile;
}

// Every settings file of the settings folder (Option.ini, Tamvik.ini, tmvlang.ini,
// tmvasio.ini, history.ini) is read through LoadSettingsFile. A file that is there but
// cannot be read (damaged, or in an encoding that is not read) would read as empty and be
// written back with defaults at the next save, losing every section it held, other
// programs' included. It is set aside instead: renamed beside itself to
// "<name>.unreadable-<yyyyMMdd-HHmmss>" (a "-<n>" added rather than replace an earlier
// one), so its bytes are kept and the next save starts a new file; the program goes on
// with defaults, and the windows say so (UnreadableSettingsToTell). Safe on any thread.

// A settings file found unreadable since the program started.
struct UnreadableSettingsFile {
    QString path;      // where it was
    QString cause;     // why it cannot be read
    QString setAside;  // where it is now; empty when it could not be moved
    QString moveCause; // why it could not be moved (then it is still at path)
};

// The settings folder's file of that name, or "" when no settings folder can be named.
QString SettingsFilePath(const QString& name);

// ini := the file's content; empty for a missing file or one set aside as unreadable.
// False when the file cannot be read and could not be set aside either: it is still at
// its path, and nothing may be written there.
bool LoadSettingsFile(const QString& path, tamvik::IniFile& ini);

// The record of path when it was found unreadable since the program started.
std::optional<UnreadableSettingsFile> UnreadableSettings(const QString& path);

// Reads every settings file of the current settings folder, setting aside those that
// cannot be read, and hands back the files of that folder found unreadable that were not
// handed back before, in the order they were found.
std::vector<UnreadableSettingsFile> UnreadableSettingsToTell();
