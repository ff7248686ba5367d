/*
 * Checks how CProject keeps copies of stimulus WAV files in a work folder of its own, under a
 * per-user base in the temporary folder. The tests cover making and locking work folders, refusing
 * a base that is unsafe, copying, replacing and clearing stimuli, packing the copies into archives
 * and sweeping folders left by earlier runs. Each test starts from a fixture that points TMPDIR at
 * a fresh test folder and writes three small tones plus a text file named like a WAV. Folder
 * contents are compared through Names, which lists hidden files, so the lock file .tamvik-lock
 * shows up in every listing of a work folder.
 */
#include "FileSizeLimit.h"
#include "ProjectTestSupport.h"
#include "WavWriter.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Uses lstat, so a symbolic link reports its own mode and not its target's. The 07777 mask drops
// the file-type bits, so a private folder compares equal to 0700. The lstat result is not checked:
// on failure st stays zeroed and the mode reads 0.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

class ProjectFilesTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The sources sit in src, apart from Base, so the originals and their copies never share a
        // folder.
        ASSERT_TRUE(QDir().mkdir(Tmp(S("src"))));
        for (int i = 0; i < 3; ++i) {
            const QString path = Source(i);
            // Tone i has 200 + 100 * i sample bytes filled with pattern i + 1. For example, tone2
            // has 400 bytes of pattern 3, so any two sources differ in size and content, and a
            // byte comparison tells which one was copied.
            ASSERT_TRUE(WriteWav(path, WavLayout::pcm(1, 8000, 16), PatternBytes(200 + 100 * i, i + 1)));
        }
        // A .wav name over text that is not a WAV, for the cases that must be rejected.
        Write(Tmp(S("src/text.wav")), "not a wave file");
    }
    QString Source(int i) const { return Tmp(QStringLiteral("src/tone%1.wav").arg(i)); }
    // The stimulus copies in the project's work folder.
    static QStringList Copies(CProject& p) { return Names(p.GetWorkFolder()).filter(S(".WAV")); }
};

} // namespace

TEST_F(ProjectFilesTest, WorkFoldersLiveInAPrivateBaseWithALock) {
    CProject p;
    EXPECT_EQ(p.GetWorkFolder(), QString());
    ASSERT_TRUE(p.New());
    const QString folder = p.GetWorkFolder();
    EXPECT_TRUE(folder.startsWith(Base())) << folder.toStdString();
    // The name is checked without the folder's trailing slash and must be $TMV followed by exactly
    // four digits.
    EXPECT_TRUE(QFileInfo(folder.chopped(1)).fileName().contains(QRegularExpression(S("^\\$TMV\\d{4}$"))));
    EXPECT_TRUE(folder.endsWith(S("/")));
    EXPECT_EQ(ModeOf(Base()), 0700u);
    // A fresh work folder holds the lock and nothing else.
    EXPECT_EQ(Names(folder), QStringList{S(".tamvik-lock")});

    ASSERT_TRUE(p.New());
    // A second New takes the first folder away, so a project owns at most one folder at a time.
    EXPECT_FALSE(QFileInfo::exists(folder)) << "New keeps one work folder at a time";
    const QString second = p.GetWorkFolder();
    { CProject gone; }
    EXPECT_TRUE(QFileInfo::exists(second));
}

TEST_F(ProjectFilesTest, AnUnsafeTemporaryBaseIsNeverUsedAndKeepsNoProjectOut) {
    // A link put in place of the base: nothing goes where it leads, and the work folders go to
    // a folder of the user's own beside it, so that a project still opens.
    const QString elsewhere = Tmp(S("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    // chopped(1) drops the trailing slash, so the link takes the base's own name, tamvik-<uid>.
    ASSERT_TRUE(QFile::link(elsewhere, Base().chopped(1)));
    QString privateBase;
    {
        CProject p;
        ASSERT_TRUE(p.New()) << "a name taken in the temporary folder kept the project out";
        const QString folder = p.GetWorkFolder();
        EXPECT_FALSE(folder.startsWith(Base())) << folder.toStdString();
        // The fallback base is the base name followed by a dash and more characters.
        ASSERT_TRUE(folder.startsWith(Base().chopped(1) + S("-"))) << folder.toStdString();
        // The search for '/' starts at Base().size(), which falls inside the longer fallback
        // segment. For a folder such as /t/tamvik-1000-ab/$TMV0001/, it finds the slash after -ab,
        // and +1 keeps that slash, giving /t/tamvik-1000-ab/.
        privateBase = folder.left(folder.indexOf(QLatin1Char('/'), Base().size()) + 1);
        EXPECT_EQ(ModeOf(privateBase), 0700u);
        // Nothing may have been created through the link.
        EXPECT_EQ(Names(elsewhere), QStringList());
    }

    ASSERT_TRUE(QFile::remove(Base().chopped(1)));
    ASSERT_TRUE(QDir().mkdir(Base()));
    ::chmod(QFile::encodeName(Base()).constData(), 0755);
    CProject p;
    ASSERT_TRUE(p.New()) << "a loose mode of our own base is tightened";
    EXPECT_EQ(ModeOf(Base()), 0700u);
    ASSERT_TRUE(p.Close());
    // Handing the folder to uid 12345 needs privileges, so without them the rest of the test is
    // skipped.
    if (::chown(QFile::encodeName(Base()).constData(), 12345, 12345) != 0)
        GTEST_SKIP() << "cannot give the base to another user here";
    // The base chosen at the start is another user's now: it is not used.
    EXPECT_FALSE(p.New());
    EXPECT_FALSE(p.Open());
    // A later start passes it over for the user's own folder.
    CProject later;
    ASSERT_TRUE(later.New());
    // The later project lands in the same fallback base that the first part found.
    EXPECT_TRUE(later.GetWorkFolder().startsWith(privateBase)) << later.GetWorkFolder().toStdString();
}

// Filling all 10000 four-digit names shows that New ends with a failure rather than searching
// forever.
TEST_F(ProjectFilesTest, DrawingFreeNamesGivesUpWhenAllAreTaken) {
    // Ten thousand folders are made quicker in memory where there is such a file system.
    QTemporaryDir shm(S("/dev/shm/tamvik-test-XXXXXX"));
    // TMPDIR is changed once more on top of the fixture, and the fixture's TearDown still restores
    // the original value. Because base comes from QDir::tempPath, it follows whichever folder is
    // in use.
    if (shm.isValid())
        qputenv("TMPDIR", shm.path().toUtf8());
    const QString base = QDir::tempPath() + QStringLiteral("/tamvik-%1/").arg(::getuid());
    ASSERT_TRUE(QDir().mkdir(base));
    for (int n = 0; n < 10000; ++n)
        ASSERT_TRUE(QDir().mkdir(base + QStringLiteral("$TMV%1").arg(n, 4, 10, QLatin1Char('0'))));
    const QString cwd = QDir::currentPath();
    // The current folder becomes src, so any write made through a path without a work folder would
    // show up in the listing taken next.
    QDir::setCurrent(Tmp(S("src")));
    const QStringList before = Names(Tmp(S("src")));
    CProject p;
    EXPECT_FALSE(p.New());
    EXPECT_EQ(p.GetWorkFolder(), QString());
    // Nothing lands in the current folder for want of a work folder.
    EXPECT_EQ(p.MakeStimulusFileName(), QString());
    // The count can still be set with no work folder, but the copy that follows must fail.
    ASSERT_TRUE(p.SetStimulusCount(1));
    EXPECT_EQ(p.SetStimulusFile(0, Source(0), false), QString());
    EXPECT_EQ(Names(Tmp(S("src"))), before);
    QDir::setCurrent(cwd);

    // One free folder is found however the draws fall.
    ASSERT_TRUE(QDir().rmdir(base + S("$TMV4321")));
    ASSERT_TRUE(p.New());
    EXPECT_EQ(p.GetWorkFolder(), base + S("$TMV4321/"));
    // The next part needs 10000 more files, so it runs only where the in-memory folder exists.
    if (!shm.isValid())
        return;
    for (int n = 0; n < 10000; ++n)
        Write(p.GetWorkFolder() + QStringLiteral("STM%1.WAV").arg(n, 4, 10, QLatin1Char('0')), "");
    EXPECT_EQ(p.MakeStimulusFileName(), QString());
    EXPECT_EQ(p.SetStimulusFile(0, Source(0), false), QString());
}

TEST_F(ProjectFilesTest, RegisterReplaceAndClearAStimulus) {
    CProject p;
    ASSERT_TRUE(p.New());
    ASSERT_TRUE(p.SetStimulusCount(2));
    (*p.GetStimuli())[0].comment = S("comment");

    const QString name = p.SetStimulusFile(0, Source(0), false);
    // Copies get an upper-case name of STM, four digits and .WAV, not the source's own name.
    ASSERT_TRUE(name.contains(QRegularExpression(S("^STM\\d{4}\\.WAV$")))) << name.toStdString();
    // slot is a reference into the list, so the later checks see the list as it is after each
    // call.
    const CStimulus& slot = (*p.GetStimuli())[0];
    EXPECT_EQ(slot.fileName, name);
    EXPECT_EQ(slot.orgFileName, Source(0));
    // The dates are checked only as having been set above 40000, not against an exact value.
    EXPECT_GT(slot.orgCreateDate, 40000.0);
    EXPECT_GT(slot.orgUpdateDate, 40000.0);
    EXPECT_EQ(slot.comment, S("comment"));
    EXPECT_EQ(Bytes(p.GetWorkFolder() + name), Bytes(Source(0)));

    // Replaced under the same name; the comment stays.
    EXPECT_EQ(p.SetStimulusFile(0, Source(1), false), name);
    EXPECT_EQ(Bytes(p.GetWorkFolder() + name), Bytes(Source(1)));
    EXPECT_EQ(slot.orgFileName, Source(1));
    EXPECT_EQ(slot.comment, S("comment"));

    // A second slot gets a name of its own.
    const QString other = p.SetStimulusFile(1, Source(2), false);
    EXPECT_FALSE(other.isEmpty());
    EXPECT_NE(other, name);

    // Missing, not WAV, out of range: nothing changes.
    const CStimulus before = slot;
    // Three inputs: a path that does not exist, a text file with a .wav name, and a folder.
    for (const QString& bad : {Tmp(S("src/missing.wav")), Tmp(S("src/text.wav")), Tmp(S("src"))})
        EXPECT_EQ(p.SetStimulusFile(0, bad, false), QString()) << bad.toStdString();
    // With a count of 2, index 2 is one past the end, and -1 is below the start.
    EXPECT_EQ(p.SetStimulusFile(2, Source(0), false), QString());
    EXPECT_EQ(p.SetStimulusFile(-1, Source(0), false), QString());
    EXPECT_EQ(slot, before);
    EXPECT_EQ(Bytes(p.GetWorkFolder() + name), Bytes(Source(1)));

    // Its own copy registered again keeps the file.
    EXPECT_EQ(p.SetStimulusFile(0, p.GetWorkFolder() + name, false), name);
    EXPECT_EQ(Bytes(p.GetWorkFolder() + name), Bytes(Source(1)));

    // An empty path empties the slot and deletes its copy only.
    EXPECT_EQ(p.SetStimulusFile(0, QString(), false), QString());
    // The whole slot returns to its default, the comment included.
    EXPECT_EQ(slot, CStimulus());
    // Only slot 1's copy is left.
    EXPECT_EQ(Copies(p), QStringList{other});
}

TEST_F(ProjectFilesTest, ACancelledOrFailedReplacementKeepsTheOldCopy) {
    CProject p;
    ASSERT_TRUE(p.New());
    ASSERT_TRUE(p.SetStimulusCount(2));
    const QString name = p.SetStimulusFile(0, Source(0), false);
    ASSERT_FALSE(name.isEmpty());
    const CStimulus before = (*p.GetStimuli())[0];

    std::vector<std::pair<qint64, qint64>> reports;
    // Returning false from the callback asks for the copy to stop.
    p.SetCopyProgress([&](qint64 copied, qint64 total) {
        reports.emplace_back(copied, total);
        return false;
    });
    // The third argument turns progress reporting on, so this copy calls the callback and is
    // cancelled.
    EXPECT_EQ(p.SetStimulusFile(0, Source(2), true), QString());
    ASSERT_FALSE(reports.empty());
    // The total reported is the size of the source file.
    EXPECT_EQ(reports.front().second, QFileInfo(Source(2)).size());
    EXPECT_EQ((*p.GetStimuli())[0], before);
    EXPECT_EQ(Bytes(p.GetWorkFolder() + name), Bytes(Source(0)));
    // A cancelled copy into an empty slot leaves no file behind either.
    EXPECT_EQ(p.SetStimulusFile(1, Source(2), true), QString());
    // The cancelled copy into slot 1 leaves the folder exactly as it was.
    EXPECT_EQ(Names(p.GetWorkFolder()), (QStringList{S(".tamvik-lock"), name}));
    EXPECT_EQ((*p.GetStimuli())[1], CStimulus());

    // Without progress the callback is not asked.
    reports.clear();
    // With the third argument false, the callback is not called, even though it would cancel.
    EXPECT_EQ(p.SetStimulusFile(1, Source(2), false).isEmpty(), false);
    EXPECT_TRUE(reports.empty());

    // With progress that goes on: the reports end at the full size.
    p.SetCopyProgress([&](qint64 copied, qint64 total) {
        reports.emplace_back(copied, total);
        return true;
    });
    EXPECT_EQ(p.SetStimulusFile(0, Source(1), true), name);
    ASSERT_FALSE(reports.empty());
    // The last report counts every byte of the source.
    EXPECT_EQ(reports.back().first, QFileInfo(Source(1)).size());
    EXPECT_EQ(Bytes(p.GetWorkFolder() + name), Bytes(Source(1)));
}

TEST_F(ProjectFilesTest, AReplacementThatRunsOutOfSpaceKeepsTheOldCopy) {
    CProject p;
    ASSERT_TRUE(p.New());
    ASSERT_TRUE(p.SetStimulusCount(1));
    const QString name = p.SetStimulusFile(0, Source(0), false);
    ASSERT_FALSE(name.isEmpty());
    const CStimulus before = (*p.GetStimuli())[0];
    const QString big = Tmp(S("src/big.wav"));
    // Sixty-four KiB of samples, four times the 16 KiB limit set below.
    ASSERT_TRUE(WriteWav(big, WavLayout::pcm(1, 8000, 16), PatternBytes(64 * 1024, 3)));

    // A file size limit stops the copy half-way, as a full disk would.
    QString result;
    {
        // The block bounds the limit's lifetime, so the checks after it run without the limit.
        const FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(full.Set());
        result = p.SetStimulusFile(0, big, false);
    }

    EXPECT_EQ(result, QString());
    EXPECT_EQ((*p.GetStimuli())[0], before);
    EXPECT_EQ(Bytes(p.GetWorkFolder() + name), Bytes(Source(0)));
    // Neither the slot, the old bytes nor the folder listing shows any trace of the failed copy.
    EXPECT_EQ(Copies(p), QStringList{name}) << "no partial copy is left beside it";
}

// The kernel's copy does not cross file systems; the copy carries on through user space.
// A file larger than one copy chunk shows that the pieces join up whole.
TEST_F(ProjectFilesTest, CopiesFromAnotherFileSystemAndAcrossChunksAreWhole) {
    // The /dev/shm source is tried only when that folder can be made; otherwise only the local
    // source is copied.
    QTemporaryDir shm(S("/dev/shm/tamvik-copy-XXXXXX"));
    CProject p;
    ASSERT_TRUE(p.New());
    ASSERT_TRUE(p.SetStimulusCount(2));
    // 41943047 bytes, the odd 7 leaving a final piece shorter than a full chunk.
    const std::vector<uint8_t> samples = PatternBytes(40 * 1024 * 1024 + 7, 5);
    const QString local = Tmp(S("src/long.wav"));
    ASSERT_TRUE(WriteWav(local, WavLayout::pcm(2, 44100, 16), samples));
    QStringList sources{local};
    if (shm.isValid()) {
        sources << shm.filePath(S("tone.wav"));
        ASSERT_TRUE(QFile::copy(Source(2), sources.last()));
    }
    std::vector<std::pair<qint64, qint64>> reports;
    p.SetCopyProgress([&](qint64 copied, qint64 total) {
        reports.emplace_back(copied, total);
        return true;
    });
    for (int i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i].toStdString());
        reports.clear();
        const QString name = p.SetStimulusFile(i, sources[i], true);
        ASSERT_FALSE(name.isEmpty());
        EXPECT_EQ(Bytes(p.GetWorkFolder() + name), Bytes(sources[i]));
        ASSERT_FALSE(reports.empty());
        // Both the copied count and the total of the last report equal the file size.
        EXPECT_EQ(reports.back(), std::make_pair(QFileInfo(sources[i]).size(), QFileInfo(sources[i]).size()));
    }
    EXPECT_EQ(Copies(p).size(), sources.size()) << "no temporary file is left beside the copies";
}

TEST_F(ProjectFilesTest, ShrinkingTheListDeletesOnlyTheDroppedCopies) {
    CProject p;
    ASSERT_TRUE(p.New());
    ASSERT_TRUE(p.SetStimulusCount(4));
    QStringList names;
    for (int i = 0; i < 3; ++i)
        names.append(p.SetStimulusFile(i, Source(i), false));
    // A damaged list: slot 3 names a file outside the work folder.
    Write(Tmp(S("outside.WAV")), "x");
    (*p.GetStimuli())[3].fileName = S("../../outside.WAV");

    // A negative count is refused.
    EXPECT_FALSE(p.SetStimulusCount(-1));
    // Setting the same count again deletes nothing.
    EXPECT_TRUE(p.SetStimulusCount(4));
    EXPECT_EQ(Copies(p).size(), 3);
    // Shrinking to 1 deletes the copies of slots 1 and 2. The path in slot 3 points outside the
    // work folder and must not be followed.
    EXPECT_TRUE(p.SetStimulusCount(1));
    EXPECT_EQ(p.GetStimuli()->GetCount(), 1);
    EXPECT_EQ(Copies(p), QStringList{names[0]});
    EXPECT_TRUE(QFileInfo::exists(Tmp(S("outside.WAV"))));
    EXPECT_TRUE(p.SetStimulusCount(3));
    // Growing again brings back empty slots, not the deleted ones.
    EXPECT_EQ((*p.GetStimuli())[2], CStimulus());
}

TEST_F(ProjectFilesTest, CopyStimuliFromAnotherProject) {
    CProject source;
    ASSERT_TRUE(source.New());
    ASSERT_TRUE(source.SetStimulusCount(3));
    source.SetStimulusFile(0, Source(0), false);
    source.SetStimulusFile(2, Source(2), false);
    (*source.GetStimuli())[0].comment = S("first");
    (*source.GetStimuli())[1].comment = S("no copy");

    // This project never calls New, so it has no work folder to copy from.
    CProject closed;
    CProject p;
    ASSERT_TRUE(p.New());
    ASSERT_TRUE(p.SetStimulusCount(2));
    p.SetStimulusFile(1, Source(1), false);
    const QString oldCopy = (*p.GetStimuli())[1].fileName;
    // Both refusals leave the target list at its old count of 2.
    EXPECT_FALSE(p.CopyStimuliFrom(nullptr));
    EXPECT_FALSE(p.CopyStimuliFrom(&closed));
    EXPECT_EQ(p.GetStimuli()->GetCount(), 2);

    ASSERT_TRUE(p.CopyStimuliFrom(&source));
    // The target takes the source's count.
    ASSERT_EQ(p.GetStimuli()->GetCount(), 3);
    const CStimulus& a = (*p.GetStimuli())[0];
    EXPECT_EQ(a.orgFileName, Source(0));
    EXPECT_EQ(a.comment, S("first"));
    EXPECT_EQ(a.orgCreateDate, (*source.GetStimuli())[0].orgCreateDate);
    EXPECT_EQ(Bytes(p.GetWorkFolder() + a.fileName), Bytes(Source(0)));
    // Slot 1 had a comment but no file, and it arrives empty with no comment.
    EXPECT_EQ((*p.GetStimuli())[1], CStimulus()) << "a slot without a copy is emptied";
    EXPECT_EQ(Bytes(p.GetWorkFolder() + (*p.GetStimuli())[2].fileName), Bytes(Source(2)));
    EXPECT_EQ(Copies(p).size(), 2) << "no stray copy is left for the next pack";
    // The old copy may remain only when it was reused as the name of one of the new copies.
    EXPECT_FALSE(Copies(p).contains(oldCopy) && (*p.GetStimuli())[0].fileName != oldCopy &&
                 (*p.GetStimuli())[2].fileName != oldCopy);

    // From itself: every copy stays.
    const QStringList copies = Copies(p);
    const CStimulus first = (*p.GetStimuli())[0];
    // Copying from itself must not delete files that it still reads from.
    EXPECT_TRUE(p.CopyStimuliFrom(&p));
    EXPECT_EQ(Copies(p), copies);
    EXPECT_EQ((*p.GetStimuli())[0], first);
}

TEST_F(ProjectFilesTest, StimulusCopiesTravelWithTheArchive) {
    CProject p;
    ASSERT_TRUE(p.New());
    p.SetMethod(4);
    ASSERT_TRUE(p.SetStimulusCount(2));
    const QString name = p.SetStimulusFile(1, Source(1), false);
    p.SetFileName(Tmp(S("w.tmv")));
    ASSERT_TRUE(p.Save());
    // The archive carries the stimulus copy but not the lock.
    EXPECT_TRUE(ArchiveNames(Tmp(S("w.tmv"))).contains(name));
    EXPECT_FALSE(ArchiveNames(Tmp(S("w.tmv"))).contains(S(".tamvik-lock")));

    CProject q;
    q.SetFileName(Tmp(S("w.tmv")));
    // Opening unpacks into q's own work folder, under the same stimulus name.
    ASSERT_TRUE(q.Open());
    EXPECT_EQ((*q.GetStimuli())[1].fileName, name);
    EXPECT_EQ(Bytes(q.GetWorkFolder() + name), Bytes(Source(1)));
}

// A project saved before deleted stimuli lost their copies still carries them: the next
// save packs only what the list names, letter case aside.
TEST_F(ProjectFilesTest, ASaveLeavesOutTheCopiesNoStimulusNames) {
    // Method 0 writes a GENERAL.INI, and EntryFolder also writes an INST.TXT.
    const QString folder = EntryFolder(S("old"), 0);
    CStimuli list;
    // Three slots naming STM0001 and STM0003, and an empty third slot.
    list.SetCount(3);
    list[0].fileName = S("STM0001.WAV");
    list[1].fileName = S("STM0003.WAV");
    list.Save(folder + S("/STIMULI.INI"), true);
    // Four copies on disk. STM0002 and STM0004 are named by no slot, and stm0003 differs from its
    // listed name only by letter case.
    for (const char* name : {"STM0001.WAV", "STM0002.WAV", "stm0003.wav", "STM0004.WAV"})
        ASSERT_TRUE(QFile::copy(Source(0), folder + S("/") + S(name)));
    CTmvFile packer;
    packer.SetExtensions({S("INI"), S("WAV"), S("TXT")});
    ASSERT_TRUE(packer.Pack(folder, Tmp(S("old.tmv")), false));

    CProject p;
    p.SetFileName(Tmp(S("old.tmv")));
    ASSERT_TRUE(p.Open());
    ASSERT_TRUE(p.Save());
    // The names listed are matched without regard to case, and the file keeps its own lower-case
    // name.
    EXPECT_EQ(ArchiveNames(Tmp(S("old.tmv"))).filter(S(".WAV"), Qt::CaseInsensitive),
              (QStringList{S("STM0001.WAV"), S("stm0003.wav")}));

    // A slot dropped from the list takes its copy with it, one still named stays.
    (*p.GetStimuli())[2].fileName = S("STM0001.WAV"); // a damaged list names it twice
    // After slot 0 is deleted the list has two slots, so index 2 is out of range. STM0001 is still
    // named by the slot that moved to index 1, so the file stays.
    ASSERT_TRUE(p.DeleteStimulus(0));
    EXPECT_FALSE(p.DeleteStimulus(2));
    EXPECT_TRUE(QFileInfo::exists(p.GetWorkFolder() + S("STM0001.WAV")));
    // This removes the last slot naming STM0001, so its file goes.
    ASSERT_TRUE(p.DeleteStimulus(1));
    EXPECT_FALSE(QFileInfo::exists(p.GetWorkFolder() + S("STM0001.WAV")));
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(ArchiveNames(Tmp(S("old.tmv"))).filter(S(".WAV"), Qt::CaseInsensitive),
              QStringList{S("stm0003.wav")});
}

TEST_F(ProjectFilesTest, DeleteWorkFilesKeepsAFolderWithASubfolder) {
    CProject p;
    ASSERT_TRUE(p.New());
    const QString folder = p.GetWorkFolder();
    Write(folder + S("A.INI"), "a");
    Write(folder + S("B.wav"), "b");
    Write(folder + S("C.TXT"), "c");
    ASSERT_TRUE(QDir().mkdir(folder + S("sub")));

    // The lower-case pattern ini still removes A.INI.
    p.DeleteWorkFiles(S("ini"), false);
    EXPECT_EQ(Names(folder), (QStringList{S(".tamvik-lock"), S("B.wav"), S("C.TXT"), S("sub")}));
    p.DeleteWorkFiles(S("*"), true);
    EXPECT_EQ(p.GetWorkFolder(), folder);
    // The lock and the subfolder survive the wildcard, and the project keeps the same folder.
    EXPECT_EQ(Names(folder), (QStringList{S(".tamvik-lock"), S("sub")})) << "the folder stays ours";
}

TEST_F(ProjectFilesTest, RemoveStaleWorkFoldersSparesLivingAndLinkedFolders) {
    CProject living;
    ASSERT_TRUE(living.New());
    CProject p;
    ASSERT_TRUE(p.New());
    // A file in a live project's folder, which the sweep must leave alone.
    Write(living.GetWorkFolder() + S("GENERAL.INI"), "x");

    // Left by a run that ended without closing: files only, and one with a subfolder.
    ASSERT_TRUE(QDir().mkdir(Base() + S("$TMV0001")));
    Write(Base() + S("$TMV0001/STM0001.WAV"), "x");
    Write(Base() + S("$TMV0001/.tamvik-lock"), "");
    // A folder with a subfolder loses its files but stays, with sub in it.
    ASSERT_TRUE(QDir().mkpath(Base() + S("$TMV0002/sub")));
    Write(Base() + S("$TMV0002/GENERAL.INI"), "x");
    // A link named like a work folder, and a plain file.
    const QString target = Tmp(S("target"));
    ASSERT_TRUE(QDir().mkdir(target));
    Write(target + S("/precious.INI"), "x");
    // The link keeps its place, and its target's file is not touched; the plain file named
    // $TMV0004 stays too.
    ASSERT_TRUE(QFile::link(target, Base() + S("$TMV0003")));
    Write(Base() + S("$TMV0004"), "x");

    p.RemoveStaleWorkFolders();
    const QString own = QFileInfo(p.GetWorkFolder().chopped(1)).fileName();
    const QString other = QFileInfo(living.GetWorkFolder().chopped(1)).fileName();
    // Of the prepared entries, only $TMV0001 is missing afterwards.
    QStringList expected{S("$TMV0002"), S("$TMV0003"), S("$TMV0004"), own, other};
    expected.sort();
    EXPECT_EQ(Names(Base()), expected);
    EXPECT_EQ(Names(Base() + S("$TMV0002")), QStringList{S("sub")});
    EXPECT_EQ(Names(target), QStringList{S("precious.INI")});
    EXPECT_EQ(Names(living.GetWorkFolder()), (QStringList{S(".tamvik-lock"), S("GENERAL.INI")}));
}

TEST_F(ProjectFilesTest, AnArchiveEntryNamedLikeTheLockIsRefused) {
    const QString src = EntryFolder(S("hostile"), 0);
    Write(src + S("/.tamvik-lock"), "x");
    // The packer takes registered extensions only, so the archive is laid out by hand.
    QByteArray data;
    // An 8-byte header followed by three directory entries of 1048 bytes each, which is 3152 bytes
    // before the first data. This relies on 1048 equalling the sizeof e appended below.
    std::uint32_t offset = 8 + 1048 * 3;
    QByteArray directory;
    for (const char* name : {"GENERAL.INI", "INST.TXT", ".tamvik-lock"}) {
        TMVARCHIVEFILEINFO e{};
        CTmvFile::SetEntryName(e, S(name));
        const QByteArray bytes = Bytes(src + S("/") + S(name));
        e.size = static_cast<std::uint32_t>(bytes.size());
        e.dataOffset = offset;
        offset += e.size;
        directory.append(reinterpret_cast<const char*>(&e), sizeof e);
        data.append(bytes);
    }
    // The header holds two 32-bit words: the archive magic and an entry count of 3.
    const std::uint32_t header[2] = {CTmvFile::Magic, 3};
    Write(Tmp(S("hostile.tmv")), QByteArray(reinterpret_cast<const char*>(header), 8) + directory + data);

    CProject p;
    p.SetFileName(Tmp(S("hostile.tmv")));
    EXPECT_FALSE(p.Open());
    EXPECT_EQ(p.GetWorkFolder(), QString());
    // The refused open leaves nothing under the base.
    EXPECT_EQ(Names(Base()), QStringList());
}
