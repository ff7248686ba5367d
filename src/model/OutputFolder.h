#pragma once

#include <QString>

// Where a window's print-to-file, export and copy-out dialogs start. The folder the user
// chose last is offered again while the project is still the file it was chosen for; once
// the project lies elsewhere (Save As into another folder, another project opened) its own
// folder is offered, since what is printed or exported belongs beside it. An untitled
// project keeps the last folder, else DialogStartFolder's. Each owner of such dialogs
// keeps one.
class OutputFolder {
public:
    // The folder to offer for the project at projectPath ("" while untitled), with a
    // final '/'.
    QString Offered(const QString& projectPath) const;
    // The file a dialog was answered with, for the project at projectPath.
    void ChoseFile(const QString& file, const QString& projectPath);
    // The folder a folder dialog was answered with.
    void ChoseFolder(const QString& folder, const QString& projectPath);

private:
    QString m_folder;
    QString m_projectPath;
};
