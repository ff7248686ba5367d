#include "ProjectSnapshot.h"

#include "AtomicFile.h"
#include "Ctmvfile.h"
#include "FileCallWatch.h"
#include "WorkFolder.h"

#include <QDir>
#include <cerrno>
#include <cstring>

namespace {

// The archive of a snapshot: the work folder's entries and the copies the list names,
// and no other WAV file of the folder (a left-over of an older save never travels on).
class SnapshotArchive : public CTmvFile {
public:
    explicit SnapshotArchive(const ProjectSnapshot& snapshot) {
        for (const ProjectSnapshot::Copy& copy : snapshot.copies)
            named.insert(copy.name.toUpper());
        SetExtensions({QStringLiteral("INI"), QStringLiteral("WAV"), QStringLiteral("TXT")});
    }

protected:
    bool PacksFile(const QString& name) const override {
        // Letter case aside: an archive from a system that ignores it still finds its copies.
        return !name.endsWith(QStringLiteral(".WAV"), Qt::CaseInsensitive) || named.contains(name.toUpper());
    }

private:
    QSet<QString> named;
};

QString Cause(const QString& file, const QString& cause) {
    return QDir::toNativeSeparators(file) + QStringLiteral(": ") + cause;
}

} // namespace

bool ProjectSnapshot::Write(FileCallWatch& watch, QString& error) const {
    if (workFolder.isEmpty()) {
        error = Cause(archivePath, QStringLiteral("the project has no work folder"));
        return false;
    }
    const QString cancelled = QString::fromLocal8Bit(std::strerror(ECANCELED));
    // Entries are rewritten in place; those of items deleted since the last save (and any
    // other INI or TXT file) go afterwards.
    QSet<QString> written;
    for (const auto& [name, bytes] : entries) {
        if (watch.Cancelled()) {
            error = Cause(archivePath, cancelled);
            return false;
        }
        const QString path = workFolder + name;
        watch.Enter(path);
        errno = 0;
        const bool ok = tamvik::WriteFileInPlace(path, bytes);
        const int cause = errno;
        watch.Leave();
        if (!ok) {
            error = Cause(path, cause != 0 ? QString::fromLocal8Bit(std::strerror(cause))
                                           : QStringLiteral("cannot be written"));
            return false;
        }
        written.insert(name);
    }
    watch.Enter(workFolder);
    workfolder::DeleteFiles(workFolder, QStringLiteral("INI"), written);
    workfolder::DeleteFiles(workFolder, QStringLiteral("TXT"), written);
    watch.Leave();
    SnapshotArchive archive(*this);
    archive.SetCallWatch(&watch);
    if (archive.Pack(workFolder, archivePath, false))
        return true;
    error = archive.ErrorText();
    return false;
}

const ProjectSnapshot::Copy* ProjectSnapshot::CopyAt(const QString& path) const {
    if (workFolder.isEmpty() || !path.startsWith(workFolder))
        return nullptr;
    const QString name = path.mid(workFolder.size());
    for (const Copy& copy : copies) {
        if (copy.name.compare(name, Qt::CaseInsensitive) == 0)
            return &copy;
    }
    return nullptr;
}
