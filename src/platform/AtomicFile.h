#pragma once

#include <QByteArray>
#include <QString>

namespace tamvik {

// Writes bytes to a temporary file beside path and renames it over path only when every
// byte reached the disk, so a failed write (full disk, size limit, no permission) leaves
// the old file as it was and no temporary file behind. A path that is a symbolic link is
// written through: the file at the end of its links (WriteTarget) is replaced, the link
// stays. The temporary file is locked while it is written (see RemoveLeftoverTemporaries). An existing file
// keeps its permission bits; a new one gets createMode (minus the umask), or 0666 minus the umask when
// createMode is negative. On failure error, when given, gets the system's message. QSaveFile is not used: it
// reports success when a write stops short on a size limit.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, int createMode = -1,
                         QString* error = nullptr);

// Writes bytes over path in place (created when missing, never through a symbolic link),
// without a temporary file and without waiting for the disk. For scratch files whose safety
// comes from elsewhere, such as the work folder's entries, which reach the disk inside the
// archive: rewriting a file in place costs a fraction of deleting it and creating it anew.
// A failed write may leave the file cut short; the caller writes it again.
bool WriteFileInPlace(const QString& path, const QByteArray& bytes);

// Creates a new file beside path, to be renamed over it once written: in path's folder, so
// the rename stays on one file system, and hidden. Its name is the start below, a dot,
// up to 8 random hex digits and suffix (at most 32 bytes); it stays short whatever the
// length of path's name, so that every name the file system takes can be written through
// it. Returns the descriptor (write-only, close-on-exec; mode minus the umask) and sets
// temporaryPath, or returns -1 with errno set.
int CreateFileBeside(const QString& path, const QString& suffix, QString& temporaryPath, int mode = 0666);

// Renames from to to unless something is at to already; false with errno set (EEXIST when
// to is taken). Where the file system has no such rename, a hard link does the same.
bool RenameWithoutReplacing(const QByteArray& from, const QByteArray& to);

// The file a write of path replaces: the end of the chain of symbolic links path starts
// (which need not exist), else path itself; path when the chain is too long or loops.
QString WriteTarget(const QString& path);

// Removes what WriteFileAtomically writes of path (of its WriteTarget) that a write killed
// half-way left behind, by the exact name of such a temporary file; one that a running
// write holds locked is left alone (where the file system has no locks, one younger than
// a minute). Returns how many it removed.
int RemoveLeftoverTemporaries(const QString& path);

// What every temporary name beside a file named fileName starts with: a dot and the name,
// cut (never inside a character) to leave room for the rest under the file system's
// 255-byte limit.
QString TemporaryNameStart(const QString& fileName);

} // namespace tamvik
