#include "LibraryFiles.h"

#include "AtomicFile.h"
#include "Ctmvfile.h"
#include "ReplyRecord.h"
#include "ServiceClient.h"
#include "ServiceForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// What the reply saved at path is, as a message says it: a reply small enough to be a
// page is quoted by its start, a larger one is given by its size alone.
QString WhatCameBackInstead(const QString& path) {
    const QString why = QStringLiteral("the reply is not a sound project archive");
    constexpr qint64 kQuotedLimit = 64 * 1024;
    QFile reply(path);
    if (!reply.open(QIODevice::ReadOnly))
        return why;
    if (reply.size() > kQuotedLimit)
        return why + QStringLiteral(" (%1 bytes)").arg(reply.size());
    return WhatCameBack(ServiceReplyText(reply.readAll()), why);
}

} // namespace

bool IsSafeLibraryName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString LibraryCategoryFolder(const QString& projectFolder, const QString& category) {
    if (projectFolder.isEmpty() || !IsSafeLibraryName(category))
        return QString();
    return WithSlash(projectFolder) + category;
}

QString LibraryFilePath(const QString& projectFolder, const QString& category, const QString& project) {
    const QString folder = LibraryCategoryFolder(projectFolder, category);
    if (folder.isEmpty() || !IsSafeLibraryName(project))
        return QString();
    const QString path = folder + QLatin1Char('/') + project;
    // Belt and braces: whatever the names, the file lies below the library folder.
    const QString root = QDir::cleanPath(projectFolder) + QLatin1Char('/');
    if (!QDir::cleanPath(path).startsWith(root))
        return QString();
    return path;
}

bool MakeCategoryFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkdir(folder) || QDir().mkpath(folder);
}

DownloadOutcome DownloadProjectFile(tamvik::ServiceClient& client, const QString& url,
                                    const QStringList& lines, const QString& target, QString* error) {
    const auto fail = [error, &target](const QString& cause) {
        if (error)
            *error = target + QStringLiteral(": ") + cause;
        return DownloadOutcome::Failed;
    };
    const auto systemError = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    QString tempPath;
    const int fd = tamvik::CreateFileBeside(target, QStringLiteral(".part"), tempPath, 0600);
    if (fd < 0)
        return fail(systemError(errno));
    const QByteArray temp = QFile::encodeName(tempPath);
    int writeError = 0;
    // The reply is a whole project, bounded as an archive is rather than as the service's
    // records are, whoever set the client up.
    const std::int64_t replyLimit = client.GetReplyLimit();
    client.SetReplyLimit(tamvik::kProjectArchiveLimit);
    const tamvik::ServiceResult result =
        client.PostForm(url, EncodeFormBody(lines), [fd, &writeError](const char* data, std::size_t size) {
            errno = 0;
            if (!WriteAll(fd, data, size))
                writeError = errno != 0 ? errno : ENOSPC;
            return writeError == 0;
        });
    client.SetReplyLimit(replyLimit);
    const auto discard = [&](DownloadOutcome outcome, const QString& cause) {
        ::close(fd);
        ::unlink(temp.constData());
        return outcome == DownloadOutcome::Failed ? fail(cause) : outcome;
    };
    if (writeError != 0)
        return discard(DownloadOutcome::Failed, systemError(writeError));
    if (!result.ok())
        return discard(result.status == tamvik::ServiceResult::Status::Cancelled ? DownloadOutcome::Cancelled
                                                                                 : DownloadOutcome::Failed,
                       client.LastErrorText());
    if (::fsync(fd) != 0)
        return discard(DownloadOutcome::Failed, systemError(errno));
    // A cut-off or foreign body (an error page, say) never replaces a good copy. The
    // server did answer: what it sent is said, with the address that sent it.
    std::vector<TMVARCHIVEFILEINFO> entries;
    CTmvFile archive;
    if (!archive.ReadDirectory(QFile::decodeName(temp), entries)) {
        if (error)
            *error = url + QStringLiteral(": ") + WhatCameBackInstead(tempPath);
        ::close(fd);
        ::unlink(temp.constData());
        return DownloadOutcome::NotAnArchive;
    }
    // Made for its owner alone while unchecked; a project file is as readable as any.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0 || ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return fail(systemError(code));
    }
    SyncFolder(folder);
    return DownloadOutcome::Saved;
}
