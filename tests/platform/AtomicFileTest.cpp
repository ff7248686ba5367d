#include "AtomicFile.h"
#include "TestDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tamvik;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// A file kept elsewhere behind a link (or a chain of links, relative ones included) is
// replaced whole where it is; the links stay links. A link whose file is missing makes it.
TEST(AtomicFile, WritesThroughSymbolicLinks) {
    TestDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("kept")) && QDir().mkpath(dir.file("settings")));
    const QString target = dir.file("kept/file.ini");
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    const QString first = dir.file("settings/first.ini");
    const QString second = dir.file("settings/second.ini");
    ASSERT_EQ(::symlink("../kept/file.ini", QFile::encodeName(first).constData()), 0);
    ASSERT_TRUE(QFile::link(first, second));
    EXPECT_EQ(WriteTarget(second), dir.file("settings/../kept/file.ini"));

    ASSERT_TRUE(WriteFileAtomically(second, "new"));
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_TRUE(QFileInfo(first).isSymLink());
    EXPECT_TRUE(QFileInfo(second).isSymLink());
    EXPECT_EQ(QDir(dir.file("kept")).entryList(QDir::Files | QDir::Hidden), QStringList{"file.ini"})
        << "a temporary file was left";

    const QString dangling = dir.file("settings/dangling.ini");
    ASSERT_TRUE(QFile::link(dir.file("kept/made.ini"), dangling));
    ASSERT_TRUE(WriteFileAtomically(dangling, "made"));
    EXPECT_EQ(ReadAll(dir.file("kept/made.ini")), "made");
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

// What a write killed half-way leaves is removed by its exact name; a temporary file a
// running write holds, and every other name, stay.
TEST(AtomicFile, LeftoversOfKilledWritesAreRemoved) {
    TestDir dir;
    const QString path = dir.file("Option.ini");
    ASSERT_TRUE(WriteFileAtomically(path, "settings"));
    const QStringList leftovers{".Option.ini.1f", ".Option.ini.89abcdef"};
    const QStringList others{".Option.ini.123456789", ".Option.ini.ABC", ".Option.ini.1f.tmp",
                             "Option.ini.1f",         ".Option.ini.",    ".Other.ini.1f"};
    for (const QString& name : leftovers + others + QStringList{".Option.ini.2e"})
        ASSERT_TRUE(WriteFileAtomically(dir.file(name), "password=secret")) << name.toStdString();
    // A write in progress: its temporary file is locked.
    const int running = ::open(QFile::encodeName(dir.file(".Option.ini.2e")).constData(), O_RDONLY);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    EXPECT_EQ(RemoveLeftoverTemporaries(path), leftovers.size());
    ::close(running);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(dir.file(name))) << name.toStdString();
    for (const QString& name : others + QStringList{".Option.ini.2e", "Option.ini"})
        EXPECT_TRUE(QFile::exists(dir.file(name))) << name.toStdString();
}
