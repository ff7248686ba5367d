/*
 * Works out where output dialogs start: Offered returns the remembered folder only while
 * projectPath matches the path stored with it, and ChoseFile and ChoseFolder always update both
 * together.
 */
#include "OutputFolder.h"

#include "DialogStartFolder.h"

#include <QFileInfo>

namespace {

QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString OutputFolder::Offered(const QString& projectPath) const {
    if (!m_folder.isEmpty() && m_projectPath == projectPath)
        return WithSlash(m_folder);
    if (!projectPath.isEmpty())
        return WithSlash(QFileInfo(projectPath).absolutePath());
    return DialogStartFolder(m_folder);
}

void OutputFolder::ChoseFile(const QString& file, const QString& projectPath) {
    if (!file.isEmpty())
        ChoseFolder(QFileInfo(file).absolutePath(), projectPath);
}

void OutputFolder::ChoseFolder(const QString& folder, const QString& projectPath) {
    if (folder.isEmpty())
        return;
    // Stored absolute, so a relative answer is resolved against the working folder at the moment
    // of choosing, not at a later offer.
    m_folder = QFileInfo(folder).absoluteFilePath();
    m_projectPath = projectPath;
}
