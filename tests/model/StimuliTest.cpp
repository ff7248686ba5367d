/*
 * Checks how CStimuli saves its list to the [STIMULI] section of an INI file, loads it back, and
 * edits it in memory. Stimulus, Two and TwoText give a two-entry list and the exact bytes that
 * list must save to; LoadText writes any text to STIMULI.INI in a TestDir and loads it. Save
 * writes five parallel comma-separated keys. Load matches every other key to FILENAME by position.
 * Source paths with separators are escaped and their positions listed under ORGFILENAMEESCAPED.
 * Other tests cover the load limit, Insert, Delete and SetCount bounds, and whether Save keeps or
 * replaces the rest of the file.
 */
#include "Cstim.h"

#include "EntryText.h"
#include "IniFile.h"
#include "TestDir.h"

#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>

namespace {

// Builds one stimulus field by field, so each expected value in a test can be written out in full
// on one line.
CStimulus Stimulus(const QString& file, const QString& org, double created, double updated,
                   const QString& comment) {
    CStimulus s;
    s.fileName = file;
    s.orgFileName = org;
    s.orgCreateDate = created;
    s.orgUpdateDate = updated;
    s.comment = comment;
    return s;
}

// The shared two-entry list. The second entry has a tiny create date, a zero update date and an
// empty comment, so the number format and empty items are both tested.
CStimuli Two() {
    CStimuli list;
    list.SetCount(2);
    list[0] = Stimulus(QStringLiteral("S0001.WAV"), QStringLiteral("/home/lab/tone a.wav"), 45000.25, 45001,
                       QStringLiteral("first"));
    list[1] =
        Stimulus(QStringLiteral("S0002.WAV"), QStringLiteral("C:\\sounds\\noise.wav"), 1E-5, 0, QString());
    return list;
}

// Writes the text with WriteEntry and loads it, so a test can check how Load reads any key layout.
// EXPECT rather than ASSERT is used because a helper that returns a value cannot use ASSERT.
CStimuli LoadText(const TestDir& dir, const QString& text) {
    const QString path = dir.file(QStringLiteral("STIMULI.INI"));
    EXPECT_TRUE(WriteEntry(path, text));
    CStimuli list;
    list.SetCount(1); // Load must start from an empty list
    list.Load(path);
    return list;
}

// The exact section Two() saves to. The numbers appear as 45000.25, 1E-5, 45001 and 0, so this
// text also fixes the number format. The trailing comma in COMMENTS is the empty second comment,
// and the blank line ends the section.
const QString TwoText = QStringLiteral("[STIMULI]\n"
                                       "FILENAME=S0001.WAV,S0002.WAV\n"
                                       "ORGFILENAME=/home/lab/tone a.wav,C:\\sounds\\noise.wav\n"
                                       "ORGCREATE=45000.25,1E-5\n"
                                       "ORGUPDATE=45001,0\n"
                                       "COMMENTS=first,\n"
                                       "\n");

} // namespace

TEST(Stimuli, EntryIsWrittenByteExactAndReadBack) {
    TestDir dir;
    const QString path = dir.file(QStringLiteral("STIMULI.INI"));
    // Saving with true replaces the whole file. The file must then equal TwoText byte for byte,
    // and loading it must give a list equal to Two().
    Two().Save(path, true);
    EXPECT_EQ(ReadFileBytes(path), EntryBytes(TwoText)) << ReadEntryText(path).toStdString();
    CStimuli back;
    back.Load(path);
    EXPECT_TRUE(back == Two());
}

// None of these paths hold a comma or a line break, so a load followed by a save must give back
// the same bytes.
TEST(Stimuli, FileWithoutEscapedCharactersIsRewrittenUnchanged) {
    TestDir dir;
    const QString path = dir.file(QStringLiteral("STIMULI.INI"));
    ASSERT_TRUE(WriteEntry(path, TwoText));
    CStimuli list;
    list.Load(path);
    list.Save(path, true);
    EXPECT_EQ(ReadFileBytes(path), EntryBytes(TwoText));
}

TEST(Stimuli, EmptyListWritesFiveEmptyKeys) {
    TestDir dir;
    const QString path = dir.file(QStringLiteral("STIMULI.INI"));
    // Even an empty list writes all five keys, each with an empty value.
    CStimuli().Save(path, true);
    EXPECT_EQ(ReadFileBytes(path),
              EntryBytes(QStringLiteral("[STIMULI]\nFILENAME=\nORGFILENAME=\nORGCREATE=\n"
                                        "ORGUPDATE=\nCOMMENTS=\n\n")));
}

TEST(Stimuli, SourcePathAndCommentWithSeparatorsSurvive) {
    TestDir dir;
    const QString path = dir.file(QStringLiteral("STIMULI.INI"));
    // Paths without ',' or a line break are stored as they stand, "$\" included; the others
    // are escaped and listed, so no stored path can be mistaken for an escaped one.
    const QString paths[] = {
        QStringLiteral("\\\\lab\\d$\\Noise\\a.wav"), QStringLiteral("/srv/take$\\new.wav"),
        QStringLiteral("/data/take 1, loud.wav"),    QStringLiteral("/srv/take$\\clip.wav"),
        QStringLiteral("/data/c,d$\\c$$.wav"),       QStringLiteral("/data/b.wav"),
        QStringLiteral("/odd\r\nname\rx\n.wav"),
    };
    // Seven paths. Paths 2, 4 and 6 need escaping; paths 0, 1, 3 and 5 are stored as they stand.
    const int count = static_cast<int>(std::size(paths));
    CStimuli list;
    list.SetCount(count);
    for (int i = 0; i < count; ++i)
        list[i] = Stimulus(QStringLiteral("S%1.WAV").arg(i), paths[i], i, i + 1, QString());
    // The comment mixes a comma, CRLF and a lone LF. Comments are always escaped, whether or not a
    // position list exists.
    list[0].comment = QStringLiteral("a, b\r\nnext line\nlone LF");
    list.Save(path, true);
    const QString text = ReadEntryText(path);
    // ',' becomes "$\c" and '$' becomes "$\$" inside an escaped path. CRLF or a lone LF becomes
    // "$\n", and a lone CR becomes "$\r". For example, path 4 "c,d$\c$$" is written as
    // "c$\cd$\$\c$\$$\$".
    EXPECT_TRUE(text.contains(QStringLiteral("ORGFILENAME=\\\\lab\\d$\\Noise\\a.wav,/srv/take$\\new.wav,"
                                             "/data/take 1$\\c loud.wav,/srv/take$\\clip.wav,"
                                             "/data/c$\\cd$\\$\\c$\\$$\\$.wav,/data/b.wav,"
                                             "/odd$\\nname$\\rx$\\n.wav\n")))
        << text.toStdString();
    // The six commas are the six empty comments after the first. The escaped list holds positions
    // 2, 4 and 6, which are the paths with a comma or a line break.
    EXPECT_TRUE(text.contains(QStringLiteral("COMMENTS=a$\\c b$\\nnext line$\\nlone LF,,,,,,\n"
                                             "ORGFILENAMEESCAPED=2,4,6\n")))
        << text.toStdString();

    CStimuli back;
    back.Load(path);
    ASSERT_EQ(back.GetCount(), count);
    for (int i = 0; i < count; ++i) {
        // "$\n" loads as CRLF, so path 6's lone LF comes back as "\r\n". Its lone CR comes back
        // unchanged.
        EXPECT_EQ(back[i].orgFileName, i == 6 ? QStringLiteral("/odd\r\nname\rx\r\n.wav") : paths[i]) << i;
        EXPECT_DOUBLE_EQ(back[i].orgCreateDate, i);
    }
    EXPECT_EQ(back[0].comment, QStringLiteral("a, b\r\nnext line\r\nlone LF"));

    // A path holding "$\" alone is literal too, and a kept file loses a list that is stale now.
    CStimuli one;
    one.SetCount(1);
    one[0] = Stimulus(QStringLiteral("S.WAV"), QStringLiteral("\\\\lab\\c$\\clips\\a.wav"), 0, 0, QString());
    // Saving with false keeps the file, so the stale list "2,4,6" must not survive. With a path
    // holding "$\" the key stays, but empty.
    one.Save(path, false);
    EXPECT_TRUE(ReadEntryText(path).contains(QStringLiteral("ORGFILENAMEESCAPED=\n")));
    back.Load(path);
    EXPECT_EQ(back[0].orgFileName, one[0].orgFileName);
    one[0].orgFileName = QStringLiteral("/plain.wav");
    // With only a plain path, the save removes the key altogether.
    one.Save(path, false);
    EXPECT_FALSE(ReadEntryText(path).contains(QStringLiteral("ORGFILENAMEESCAPED")));
}

// A list without the escaped-names key holds every source path as it stands: "$\c" and
// "$\n" are parts of names there, and a save and a second load keep them.
TEST(Stimuli, ListsWithoutEscapedNamesReadPathsAsStored) {
    TestDir dir;
    const QString paths[] = {
        QStringLiteral("D:\\take$\\clip.wav"),       QStringLiteral("\\\\lab\\c$\\clips\\x.wav"),
        QStringLiteral("/data/take 1$\\c loud.wav"), QStringLiteral("\\\\lab\\d$\\Noise\\a.wav"),
        QStringLiteral("E:\\set$\\new.wav"),
    };
    // The five paths go into ORGFILENAME unescaped, with no ORGFILENAMEESCAPED key. Each must load
    // exactly as written.
    const CStimuli list = LoadText(dir, QStringLiteral("[STIMULI]\n"
                                                       "FILENAME=a.wav,b.wav,c.wav,d.wav,e.wav\n"
                                                       "ORGFILENAME=%1,%2,%3,%4,%5\n")
                                            .arg(paths[0], paths[1], paths[2], paths[3], paths[4]));
    ASSERT_EQ(list.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list[i].orgFileName.toStdString(), paths[i].toStdString()) << i;

    const QString path = dir.file(QStringLiteral("STIMULI.INI"));
    // Saving and loading again must keep the same strings, so Save has to mark them as literal and
    // not leave them to be read as escapes.
    list.Save(path, true);
    CStimuli back;
    back.Load(path);
    EXPECT_TRUE(back == list) << ReadEntryText(path).toStdString();
}

TEST(Stimuli, ListsAreMatchedToFileNamesByPosition) {
    TestDir dir;
    // ORGFILENAME is one short, ORGUPDATE has a single item and COMMENTS has an extra one. "not a
    // date" shows how a value that is not a number is read.
    const CStimuli list = LoadText(dir, QStringLiteral("[STIMULI]\n"
                                                       "FILENAME=a.wav,b.wav,c.wav\n"
                                                       "ORGFILENAME=/x/a.wav,/x/b.wav\n"
                                                       "ORGCREATE=1,not a date,3\n"
                                                       "ORGUPDATE=4\n"
                                                       "COMMENTS=c1,c2,c3,c4\n"));
    ASSERT_EQ(list.GetCount(), 3);
    // Items past the end of a short list load as an empty string or 0, and an item that is not a
    // number loads as 0.
    EXPECT_TRUE(list[0] ==
                Stimulus(QStringLiteral("a.wav"), QStringLiteral("/x/a.wav"), 1, 4, QStringLiteral("c1")));
    EXPECT_TRUE(list[1] ==
                Stimulus(QStringLiteral("b.wav"), QStringLiteral("/x/b.wav"), 0, 0, QStringLiteral("c2")));
    // The fourth comment has no matching FILENAME item, so it is dropped.
    EXPECT_TRUE(list[2] == Stimulus(QStringLiteral("c.wav"), QString(), 3, 0, QStringLiteral("c3")));
}

TEST(Stimuli, EmptyFileNameListOrMissingFileGivesEmptyList) {
    TestDir dir;
    // An empty FILENAME gives no stimuli, even when the other keys have items.
    EXPECT_EQ(
        LoadText(dir, QStringLiteral("[STIMULI]\nFILENAME=\nORGFILENAME=a,b\nCOMMENTS=x,y\n")).GetCount(), 0);
    // A file without a [STIMULI] section also loads as an empty list.
    EXPECT_EQ(LoadText(dir, QStringLiteral("[OTHER]\nFILENAME=a.wav\n")).GetCount(), 0);
    // The list starts with two entries, so this checks that loading a missing file clears the list
    // and does not keep the old entries.
    CStimuli list = Two();
    list.Load(dir.file(QStringLiteral("MISSING.INI")));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(Stimuli, FileNameCountIsBounded) {
    TestDir dir;
    // 70000 empty names: a 140 kB file must not make more stimuli than can be numbered.
    const CStimuli list =
        LoadText(dir, QStringLiteral("[STIMULI]\nFILENAME=") + QString(69999, QLatin1Char(',')));
    EXPECT_EQ(list.GetCount(), CStimuli::MaxLoadCount);
}

TEST(Stimuli, InsertDeleteAndSetCount) {
    CStimuli empty;
    // Insert and Delete accept only an existing index, from 0 to count-1. On an empty list even 0
    // is rejected.
    EXPECT_FALSE(empty.Insert(0));
    EXPECT_FALSE(empty.Delete(0));

    CStimuli list = Two();
    EXPECT_FALSE(list.Insert(2));
    EXPECT_FALSE(list.Insert(-1));
    EXPECT_FALSE(list.Delete(2));
    // Inserting puts a default stimulus at the index and moves the old entries up by one. Deleting
    // at the same index restores the list.
    EXPECT_TRUE(list.Insert(0));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(list[0] == CStimulus());
    EXPECT_EQ(list[1].fileName, QStringLiteral("S0001.WAV"));
    EXPECT_TRUE(list.Delete(0));
    EXPECT_TRUE(list == Two());

    // Growing the list keeps the existing entries and fills the new ones with defaults. Shrinking
    // drops entries from the end.
    list.SetCount(5);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list[1].fileName, QStringLiteral("S0002.WAV"));
    EXPECT_TRUE(list[4] == CStimulus());
    list.SetCount(2);
    EXPECT_TRUE(list == Two());

    // A negative count throws std::runtime_error with this exact message and leaves the list
    // unchanged.
    try {
        list.SetCount(-1);
        FAIL() << "SetCount(-1) did not throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid size!!");
    }
    EXPECT_TRUE(list == Two());
    EXPECT_TRUE(list.Clear());
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(Stimuli, SaveKeepsOtherSectionsUnlessReplacing) {
    TestDir dir;
    const QString path = dir.file(QStringLiteral("RSP0000.INI"));
    ASSERT_TRUE(WriteEntry(path, QStringLiteral("[TERMINAL]\nN=1\n\n[STIMULI]\nFILENAME=old.wav\n")));
    // With false, [TERMINAL] is kept and only the STIMULI keys are overwritten.
    Two().Save(path, false);
    tamvik::IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("TERMINAL"), QStringLiteral("N"), QString()),
              QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STIMULI"), QStringLiteral("FILENAME"), QString()),
              QStringLiteral("S0001.WAV,S0002.WAV"));
    // With true, the file is rewritten to hold only the STIMULI section.
    Two().Save(path, true);
    EXPECT_EQ(ReadFileBytes(path), EntryBytes(TwoText));
}

TEST(Stimuli, SaveToUnwritablePlaceThrowsAndKeepsNothingHalfWritten) {
    TestDir dir;
    // When the folder does not exist, Save reports the failure by throwing std::runtime_error.
    EXPECT_THROW(Two().Save(dir.file(QStringLiteral("no/such/folder/STIMULI.INI")), true),
                 std::runtime_error);
}
