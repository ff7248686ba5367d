#pragma once

#include "IniFile.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Every settings file of the settings folder (Option.ini, Tamvik.ini, tmvlang.ini,
// tmvasio.ini, history.ini) is read through LoadSettingsFile and written through
// WriteSettingsFile. A file that is there but cannot be read (damaged, in an encoding that
// is not read, no regular file, larger than a settings file) would read as empty and be
// written back with defaults at the next save, losing every section it held, other
// programs' included. It is set aside instead (the file a symbolic link points to, when
// that is a regular file; else what is at the path): renamed beside itself to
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

// Reads the settings file at path as LoadSettingsFile does (creating the settings folder
// first), lets fill change it and writes it whole (through a symbolic link, to the file it
// points to) in encoding; a new file gets createMode (see IniFile::SetCreateMode). False
// when nothing was written, with why in cause; the failure is kept for
// FailedSettingsWritesToTell.
bool WriteSettingsFile(const QString& path, tamvik::IniFile::Encoding encoding, int createMode,
                       const std::function<void(tamvik::IniFile&)>& fill, QString* cause = nullptr);

// A settings file whose write failed, and why ("<path>: <cause>" lines of a message).
struct FailedSettingsWrite {
    QString path; // "" when no settings folder can be named
    QString cause;
};

// The settings writes that failed since the program started or the last call, and that
// no later write of the same file made good, for the settings folder in use; each handed
// back once, in the order they failed. WriteSettingsFile keeps the record.
std::vector<FailedSettingsWrite> FailedSettingsWritesToTell();

// A settings file read without a byte-order mark, in a guessed encoding that could not hold
// its new settings: WriteSettingsFile kept its bytes as read beside it and wrote it in the
// program's own encoding.
struct KeptSettingsFile {
    QString path; // the file written
    QString kept; // where its bytes as read are
};

// The settings files of the settings folder in use whose bytes as read were kept since the
// program started or the last call; each handed back once.
std::vector<KeptSettingsFile> KeptSettingsToTell();

// Removes the temporary files that writes of the settings folder's files killed half-way
// left there (RemoveLeftoverTemporaries); the number removed.
int RemoveLeftoverSettingsWrites();

// The record of path when it was found unreadable since the program started.
std::optional<UnreadableSettingsFile> UnreadableSettings(const QString& path);

// Reads every settings file of the current settings folder, setting aside those that
// cannot be read, and hands back the files of that folder found unreadable that were not
// handed back before, in the order they were found.
std::vector<UnreadableSettingsFile> UnreadableSettingsToTell();
