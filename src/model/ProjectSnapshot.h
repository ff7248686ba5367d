#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

class FileCallWatch;

// A project as one save writes it, taken from the project's parts in memory on the thread
// that owns them: the entries' bytes, the stimulus copies to pack and where it all goes. The
// file work (entries into the work folder, the archive packed from it) then runs on any
// thread, so that a window never waits on a disk for a save. The project goes on changing
// meanwhile without touching what this save writes.
struct ProjectSnapshot {
    // A stimulus copy of the work folder as the stimulus list shows it.
    struct Copy {
        QString name;   // the copy's name in the work folder
        int number = 0; // the list's number, from 1
        QString source; // the file the user gave for it
    };

    QString workFolder; // with a final '/'; "" when the project has none
    QString archivePath;
    std::vector<std::pair<QString, QByteArray>> entries; // name and bytes, in writing order
    std::vector<Copy> copies;

    // Writes the entries into the work folder (the others of its INI and TXT files go) and
    // packs it with the copies into the archive, which replaces the old one only once
    // complete. Each call is marked on watch; a cancel heard between calls ends the save
    // with the old archive as it was and no temporary file left. False with the file and
    // the cause in error ("<file>: <cause>").
    bool Write(FileCallWatch& watch, QString& error) const;

    // The copy a path of the work folder names; null for any other path.
    const Copy* CopyAt(const QString& path) const;
};
