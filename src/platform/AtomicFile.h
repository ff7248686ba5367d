#pragma once

#include <QByteArray>
#include <QString>

namespace tamvik {

// Writes bytes to a temporary file beside path and puts it in place only when every byte
// reached the disk, so a failed write (full disk, size limit, no permission) leaves the old
// file as it was and no temporary file behind. A path that is a symbolic link is written
// through: the file at the end of its links (WriteTarget) is replaced, the link stays. The
// temporary file is locked while it is written (see RemoveLeftoverTemporaries). The file
// replaced keeps its owner, group, permission bits, access control list, extended
// attributes and other names (TakeOverFile, ReplaceFile), and one its user may not write is
// left as it is; a new one gets createMode (minus the umask), or 0666 minus the umask when
// createMode is negative. On failure error, when given, gets the cause, after the path of
// the file that failed when a link led there. QSaveFile is not used: it reports success
// when a write stops short on a size limit.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, int createMode = -1,
                         QString* error = nullptr);

// Writes bytes over path in place (created when missing, never through a symbolic link),
// without a temporary file and without waiting for the disk. For scratch files whose safety
// comes from elsewhere, such as the work folder's entries, which reach the disk inside the
// archive: rewriting a file in place costs a fraction of deleting it and creating it anew.
// A failed write may leave the file cut short; the caller writes it again.
bool WriteFileInPlace(const QString& path, const QByteArray& bytes);

// Creates a new file beside path, to be renamed over it once written: in path's folder, so
// the rename stays on one file system, and hidden. Its name is the start below, the marker
// ".tamvik-tmp-", exactly 8 random hex digits and suffix (at most 32 bytes): a name no user
// gives a file, which stays short whatever the length of path's name, so that every name
// the file system takes can be written through it. Returns the descriptor (write-only,
// close-on-exec; mode minus the umask) and sets temporaryPath, or returns -1 with errno set.
int CreateFileBeside(const QString& path, const QString& suffix, QString& temporaryPath, int mode = 0666);

// Whether name is one CreateFileBeside gives beside a file named fileName with suffix.
bool IsTemporaryName(const QString& name, const QString& fileName, const QString& suffix);

// Readies the new file open at fd to replace the file at target. When none is there it
// gets createMode minus the umask (0666 when negative). When one is, the new file takes its
// owner, group, permission bits, access control list and extended attributes, and inPlace
// says false: a rename may replace it. When the new file cannot take all of that (another
// user's file, an attribute this user may not set) or the file has other names (hard
// links), inPlace says true: its content is to be written over the old file's
// (ReplaceFile), which keeps all of it. Returns 0, or errno with the cause in cause when the
// file there is one this user may not write (EACCES): it is to be left as it is.
int TakeOverFile(int fd, const QString& target, int createMode, bool& inPlace, QString* cause = nullptr);

// Puts the finished temporary file (readied by TakeOverFile) in target's place: renames it,
// or with inPlace copies its content over target's after keeping target's old content in
// a locked copy beside it (".kept"), which the next start puts back when the copy was
// killed half-way (PutBackInterruptedWrites). The temporary file is gone afterwards. False
// with errno in code and, when the cause is more than the system's text, it in cause.
bool ReplaceFile(const QString& temporary, const QString& target, bool inPlace, int& code,
                 QString* cause = nullptr);

// Puts back over path's WriteTarget the old content kept by an in-place write that was
// killed half-way (no running write holds its copy locked), and removes the copy. Returns
// how many it put back.
int PutBackInterruptedWrites(const QString& path);

// Renames from to to unless something is at to already; false with errno set (EEXIST when
// to is taken). Where the file system has no such rename, a hard link does the same.
bool RenameWithoutReplacing(const QByteArray& from, const QByteArray& to);

// The file a write of path replaces: the end of the chain of symbolic links path starts
// (which need not exist), resolved as the kernel does (a relative link from the folder the
// link really lies in, through linked folders), in its real folder; path itself when it is
// no link. path, with ELOOP in error, when the chain loops or is longer than the kernel
// follows.
QString WriteTarget(const QString& path, int* error = nullptr);

// Puts back what in-place writes killed half-way kept (PutBackInterruptedWrites), then
// removes what WriteFileAtomically writes of path (of its WriteTarget) that a write killed
// half-way left behind, by the exact name of such a temporary file; one that a running
// write holds locked is left alone (where the file system has no locks, one younger than
// a minute). Returns how many it removed.
int RemoveLeftoverTemporaries(const QString& path);

// What every temporary name beside a file named fileName starts with: a dot and the name,
// cut (never inside a character) to leave room for the rest under the file system's
// 255-byte limit.
QString TemporaryNameStart(const QString& fileName);

} // namespace tamvik
