#include "AtomicFile.h"
#include "LinkCases.h"
#include "TestDir.h"
#include "WaitUntil.h"
#include "WithoutDacOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tamvik;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Every shape of link is written through to the file the kernel reaches, in place of that
// file, whatever folder the link was named through; the links stay links, no decoy of the
// user's is touched and no temporary is left. A loop is refused with its cause.
TEST(AtomicFile, WritesGoWhereTheKernelResolvesLinks) {
    TestDir dir;
    const std::vector<LinkCase> cases = MakeLinkCases(dir.path(), QStringLiteral("Tamvik.ini"));
    ASSERT_FALSE(cases.empty());
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const bool written = WriteFileAtomically(c.path, "new", -1, &error);
        EXPECT_TRUE(QFileInfo(c.path).isSymLink()) << "the link was replaced";
        if (c.reached.isEmpty()) {
            EXPECT_FALSE(written);
            EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ELOOP)));
            continue;
        }
        EXPECT_TRUE(written) << error.toStdString();
        EXPECT_EQ(ReadAll(c.reached), "new");
        EXPECT_EQ(QFileInfo(WriteTarget(c.path)).canonicalFilePath(),
                  QFileInfo(c.reached).canonicalFilePath());
        if (!c.decoy.isEmpty()) {
            EXPECT_EQ(ReadAll(c.decoy), "decoy");
        }
        const QDir folder = QFileInfo(c.reached).absoluteDir();
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("tamvik-tmp")),
                  QStringList())
            << "a temporary file was left";
    }
}

// Only the names the program gives its temporaries are removed, by that exact name: a
// file of the user's that only looks like one (a backup with a date, a number or a word in
// hex) stays, and so does a temporary a running write holds.
TEST(AtomicFile, LeftoversOfKilledWritesAreRemovedAndNothingElse) {
    TestDir dir;
    const QString path = dir.file("Option.ini");
    ASSERT_TRUE(WriteFileAtomically(path, "settings"));
    QStringList leftovers;
    for (int i = 0; i < 3; ++i) {
        QString made;
        const int fd = CreateFileBeside(path, QString(), made, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        leftovers << QFileInfo(made).fileName();
    }
    const QStringList others{".Option.ini.20251201",
                             ".Option.ini.1",
                             ".Option.ini.cafe",
                             ".Option.ini.1a2b3c4d",
                             ".Option.ini.tamvik-tmp-1a2b3c4",
                             ".Option.ini.tamvik-tmp-1a2b3c4d5",
                             ".Option.ini.tamvik-tmp-1A2B3C4D",
                             ".Option.ini.tamvik-tmp-1a2b3c4d.tmp",
                             "Option.ini.tamvik-tmp-1a2b3c4d",
                             ".Other.ini.tamvik-tmp-1a2b3c4d"};
    for (const QString& name : others + QStringList{".Option.ini.tamvik-tmp-0000002e"})
        ASSERT_TRUE(WriteFileAtomically(dir.file(name), "password=secret")) << name.toStdString();
    // A write in progress: its temporary file is locked.
    const int running =
        ::open(QFile::encodeName(dir.file(".Option.ini.tamvik-tmp-0000002e")).constData(), O_RDONLY);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    EXPECT_EQ(RemoveLeftoverTemporaries(path), leftovers.size());
    ::close(running);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(dir.file(name))) << name.toStdString();
    for (const QString& name : others + QStringList{".Option.ini.tamvik-tmp-0000002e", "Option.ini"})
        EXPECT_TRUE(QFile::exists(dir.file(name))) << name.toStdString();
}

// Every temporary the program writes (a settings write's, an archive's, a copy's or a
// download's) has the marker and exactly 8 hex digits, and is told from the user's files.
TEST(AtomicFile, EveryTemporaryNameIsToldFromTheUsersFiles) {
    TestDir dir;
    for (const QString& fileName : {QStringLiteral("Tamvik.ini"), QStringLiteral("study.tmv"),
                                    QStringLiteral("stimulus.wav"), QString(300, QLatin1Char('n'))}) {
        for (const QString& suffix : {QString(), QStringLiteral(".tmp"), QStringLiteral(".part")}) {
            QString made;
            const int fd = CreateFileBeside(dir.file(fileName), suffix, made, 0600);
            ASSERT_GE(fd, 0) << fileName.toStdString();
            ::close(fd);
            const QString name = QFileInfo(made).fileName();
            EXPECT_TRUE(IsTemporaryName(name, fileName, suffix)) << name.toStdString();
            EXPECT_FALSE(IsTemporaryName(
                name, fileName, suffix == QStringLiteral(".tmp") ? QString() : QStringLiteral(".tmp")))
                << name.toStdString();
            EXPECT_LE(QFile::encodeName(name).size(), 255);
            QFile::remove(made);
        }
    }
}

// A replaced file keeps its owner, group and mode, also when root writes another user's
// file through a link; a file its user may not write is left as it was and the cause says
// so, naming the file the link led to.
TEST(AtomicFile, AReplacedFileKeepsWhatItsUserSetOnIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    TestDir dir;
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_TRUE(QDir().mkpath(dir.file("home")));
    const QString theirs = dir.file("home/Tamvik.ini");
    ASSERT_TRUE(WriteFileAtomically(theirs, "old"));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0640), 0);
    const QString link = dir.file("Tamvik.ini");
    ASSERT_TRUE(QFile::link(theirs, link));

    ASSERT_TRUE(WriteFileAtomically(link, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody->pw_uid) << "the file became root's";
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadAll(theirs), "new");

    // A file of root's that an ordinary user may write, in a folder that user may write: it
    // is written where it is, neither replaced with a file of the user's own nor made the
    // user's.
    const QString open = dir.file("open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString roots = open + QStringLiteral("/Tamvik.ini");
    ASSERT_TRUE(WriteFileAtomically(roots, "root's", 0666));
    ASSERT_EQ(::chmod(QFile::encodeName(roots).constData(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool written = ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0 &&
                             WriteFileAtomically(roots, "nobody's");
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a file its user may write was not saved";
    ASSERT_EQ(::stat(QFile::encodeName(roots).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "an ordinary user took root's file over";
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(ReadAll(roots), "nobody's");
    EXPECT_EQ(QDir(open).entryList(QDir::Files | QDir::Hidden), QStringList{"Tamvik.ini"});

    // The user's own file made read-only.
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0444), 0);
    QString error;
    {
        const WithoutDacOverride ordinaryUser;
        EXPECT_FALSE(WriteFileAtomically(link, "newer", -1, &error));
    }
    EXPECT_EQ(error, theirs + QStringLiteral(": the file may not be written (mode 0444, owner root); it is "
                                             "left as it was"));
    EXPECT_EQ(ReadAll(theirs), "new");
    ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(QDir(dir.file("home")).entryList(QDir::Files | QDir::Hidden), QStringList{"Tamvik.ini"});
}

// A file with a second name is written where it is, both names seeing the new content; a
// write killed half-way leaves the whole old content in a copy beside it, which the next
// start puts back, and removes.
TEST(AtomicFile, AFileWrittenInPlaceSurvivesAKillMidWrite) {
    TestDir dir;
    const QString path = dir.file("Tamvik.ini");
    const QString other = dir.file("other name");
    const qsizetype size = qsizetype(48) << 20;
    const QByteArray old(size, 'o');
    const QByteArray fresh(size, 'n');
    ASSERT_TRUE(WriteFileAtomically(path, old));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);

    // The first bytes of the file: the new content's once the write over it has begun.
    const auto head = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    };
    const auto keptCopies = [&dir] {
        return QDir(dir.path())
            .entryList({QStringLiteral(".Tamvik.ini.tamvik-tmp-*.kept")}, QDir::Files | QDir::Hidden);
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(WriteFileAtomically(path, fresh) ? 0 : 1);
    bool killed = false;
    ASSERT_TRUE(tamvik_test::WaitUntil([&] {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return true; // ended before a look caught it writing
        if (head() == fresh.left(16) && keptCopies().size() == 1) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            killed = true;
            return true;
        }
        return false;
    }));
    if (killed) {
        ASSERT_EQ(keptCopies().size(), 1);
        EXPECT_EQ(ReadAll(dir.file(keptCopies().front())), old) << "the old content is not whole anywhere";
        EXPECT_EQ(RemoveLeftoverTemporaries(path), 1) << "the new content's temporary file";
        EXPECT_EQ(ReadAll(path), old) << "the old content was not put back";
    } else {
        EXPECT_EQ(ReadAll(path), fresh);
    }
    EXPECT_EQ(ReadAll(other), ReadAll(path)) << "the other name was split off";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
              (QStringList{"other name", "Tamvik.ini"}));
    EXPECT_TRUE(killed) << "the write ended before it could be killed mid-way";
}
