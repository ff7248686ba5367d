/*
 * Tests ReadRegularFile, which reads a file whole only if the path, after links are followed,
 * names a regular file no larger than the bound. Anything else is refused with a message naming
 * what it is, and the output bytes are emptied.
 */
#include "RegularFile.h"
#include "SocketFile.h"
#include "TestDir.h"

#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using tamvik::ReadRegularFile;

// Only regular files are read, each whole up to the bound; nothing else blocks or runs on:
// a named pipe without a writer, a link to an endless device, a folder, a file too large.
TEST(RegularFile, ReadsOnlyRegularFilesOfBoundedSize) {
    TestDir dir;
    const QString file = dir.file("file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("twelve bytes");
    }
    const QString pipe = dir.file("pipe");
    // A pipe with no writer: a read that blocked on it would hang this test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.file("zero");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString link = dir.file("link");
    ASSERT_TRUE(QFile::link(file, link));
    const QString socket = dir.file("socket");
    // Links to the file and to the socket check that the kind reported is the one at the end of
    // the link.
    ASSERT_TRUE(MakeSocketFile(socket));
    const QString socketLink = dir.file("socket link");
    ASSERT_TRUE(QFile::link(socket, socketLink));
    const struct {
        const char* name;
        QString path;
        qint64 bound;
        QByteArray bytes; // when read
        QString error;    // when not
    } cases[] = {
        {"a regular file", file, 12, "twelve bytes", {}},
        {"a link to one", link, 100, "twelve bytes", {}},
        {"a named pipe", pipe, 100, {}, "it is a named pipe, not a regular file"},
        {"a link to /dev/zero", zero, 100, {}, "it is a device, not a regular file"},
        {"a folder", dir.path(), 100, {}, "it is a folder, not a regular file"},
        {"a socket", socket, 100, {}, "it is a socket, not a regular file"},
        {"a link to a socket", socketLink, 100, {}, "it is a socket, not a regular file"},
        {"a file too large", file, 11, {}, "it is larger than 11 bytes"},
        {"no file", dir.file("none"), 100, {}, "No such file or directory"},
    };
    for (const auto& c : cases) {
        // The output starts out non-empty so that each case shows it is either replaced or
        // emptied.
        QByteArray bytes("stale");
        QString error;
        EXPECT_EQ(ReadRegularFile(c.path, c.bound, bytes, &error), c.error.isEmpty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
    QByteArray bytes;
    EXPECT_FALSE(ReadRegularFile(dir.file("none"), 100, bytes));
    // With the error text left out, errno still tells a missing file apart from a refusal.
    EXPECT_EQ(errno, ENOENT) << "a missing file is told apart";
}
