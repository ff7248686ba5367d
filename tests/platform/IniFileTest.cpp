/*
 * Tests an INI document kept in memory: section and key names match without regard to case, the
 * first spelling and the written order are kept, and values are read and written as strings,
 * integers, reals or booleans. Text comes in through LoadFromText, through LoadFromFile or through
 * the constructor that takes a path, and goes out through ToText, UpdateFile or SaveToFile. Output
 * uses CRLF line ends and puts an empty line after each section. Files are written in UTF-16LE
 * with a mark unless UTF-8 is asked for. The helpers in the anonymous namespace make and compare
 * the raw file bytes.
 */
#include "IniFile.h"
#include "TestDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using tamvik::IniFile;

namespace {

// EXPECT rather than ASSERT: a failed open is recorded, and the empty bytes returned then fail the
// caller's comparison as well.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// ASSERT in a void helper returns only from the helper, so the calling test goes on after a failed
// write.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Puts the FF FE mark in front of the string's 16-bit units, copied as they lie in memory, two
// bytes per unit.
QByteArray Utf16LE(const QString& text) {
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

// Trace: "ZETA" finds "Zeta" and appends a=3; "zeta"/"b" finds "B" and only its value changes to
// 4. The sections therefore stay Zeta then alpha, and the keys stay B then a.
TEST(IniFile, KeepsWrittenOrderAndFirstSpelling) {
    IniFile ini;
    ini.WriteString("Zeta", "B", "1");
    ini.WriteString("alpha", "a", "2");
    ini.WriteString("ZETA", "a", "3");
    ini.WriteString("zeta", "b", "4"); // same key as "B": value replaced, spelling kept
    EXPECT_EQ(ini.ReadSections(), QStringList({"Zeta", "alpha"}));
    EXPECT_EQ(ini.ReadSection("zEtA"), QStringList({"B", "a"}));
    EXPECT_EQ(ini.ReadString("ZETA", "b", "-"), "4");
    // Each section is written as its header, then one key=value line per key, then an empty line,
    // including after the last section.
    EXPECT_EQ(ini.ToText(), "[Zeta]\r\nB=4\r\na=3\r\n\r\n[alpha]\r\na=2\r\n\r\n");
}

// The line before any header has no section and is dropped; ";" lines are comments; a line without
// "=" or with nothing before it is skipped; "[ Sec ]" is trimmed to "Sec".
TEST(IniFile, ReadingDropsBlanksCommentsAndStrayLines) {
    IniFile ini;
    ini.LoadFromText("orphan=1\n; comment=1\n[ Sec ]\r\n  Key  =  some value  \r\n;Key=hidden\n"
                     "no equals sign\n=nokey\n\n[sec]\nOther=x\rLast=y");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Sec"}));
    EXPECT_EQ(ini.ReadString("SEC", "key", "-"), "some value");
    // "[sec]" matches "Sec" without regard to case, so Other and Last are added to the first
    // section and no second one is made.
    EXPECT_EQ(ini.ReadString("sec", "other", "-"), "x") << "a repeated section continues the first";
    EXPECT_EQ(ini.ReadString("sec", "last", "-"), "y") << "a lone CR ends a line";
    EXPECT_FALSE(ini.ValueExists("sec", "orphan"));
    EXPECT_EQ(ini.ReadString("sec", "missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("nosuch", "key", "def"), "def");
}

TEST(IniFile, ReadingTrimsOnlyAsciiBlanksAndControls) {
    // Ideographic (U+3000) and no-break (U+00A0) spaces are part of a Japanese title or answer.
    const QString title = QString::fromUtf8("\u3000テスト\u3000");
    const QString answer = QString::fromUtf8("いいえ\u3000");
    const QString nbsp = QString::fromUtf8("\u00A0x\u00A0");
    IniFile written;
    written.WriteString("S", "Title", title);
    written.WriteString("S", "Answer", answer);
    written.WriteString("S", "Nbsp", nbsp);
    IniFile ini;
    // The appended line puts tab, space, 0x01, 0x1F and 0x7F around the key and the value. Only
    // these are trimmed, and only from the ends, so "v w" keeps its inner blank while U+3000 and
    // U+00A0 stay.
    ini.LoadFromText(written.ToText() + QString::fromUtf8("\t Ctl\x01 =\x01\x1F v w \t\x7F\r\n"));
    EXPECT_EQ(ini.ReadString("S", "Title", "-"), title);
    EXPECT_EQ(ini.ReadString("S", "Answer", "-"), answer);
    EXPECT_EQ(ini.ReadString("S", "Nbsp", "-"), nbsp);
    EXPECT_EQ(ini.ReadString("S", "Ctl", "-"), "v w") << "ASCII blanks and controls go";
}

TEST(IniFile, ManySectionsAndKeysAreFoundByName) {
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QString("[s%1]\nK%1=%1\n").arg(i);
    // "[S0]" matches "s0", so X is appended to the first section and the section count stays
    // 100000.
    text += "[S0]\nX=1\n";
    // A hang detector only: this takes about a second on a loaded machine, a linear search
    // per name many minutes. The cost as a ratio to loading is measured in bench/.
    const auto start = std::chrono::steady_clock::now();
    IniFile ini;
    ini.LoadFromText(text);
    ASSERT_EQ(ini.ReadSections().size(), 100000);
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(ini.ReadInteger(QString("S%1").arg(i), QString("k%1").arg(i), -1), i);
    EXPECT_EQ(ini.ReadString("s0", "x", "-"), "1") << "a repeated section continues the first";
    for (int i = 0; i < 100000; ++i)
        ini.WriteInteger(QString("s%1").arg(i), "new", i);
    // A key written to a loaded section goes after that section's loaded keys.
    EXPECT_EQ(ini.ReadSection("s99999"), QStringList({"K99999", "new"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Both spellings of the key are kept as separate lines. Reading and writing reach only the first,
// and the second keeps its own line in the output.
TEST(IniFile, DuplicateKeysReadAndWriteTheFirst) {
    IniFile ini;
    ini.LoadFromText("[S]\nK=1\nk=2\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "1");
    ini.WriteString("S", "K", "9");
    EXPECT_EQ(ini.ToText(), "[S]\r\nK=9\r\nk=2\r\n\r\n");
}

// Trace: "0x" gives hex, so 0x1F is 31; 0xFFFFFFFF fills all 32 bits and reads as -1, while
// decimal 2147483648 is beyond int and gives the default. Decimal commas, words and empty values
// give the default. A boolean is an integer, 0 being false and any other true.
TEST(IniFile, TypedValues) {
    IniFile ini;
    ini.LoadFromText("[N]\nint=-42\nplus=+7\nhex=0x1F\nallbits=0xFFFFFFFF\nbig=2147483648\nword=abc\n"
                     "real=2.5E-3\ncomma=2,5\nempty=\nbool0=0\nbool5=5\nyes=YES\n");
    EXPECT_EQ(ini.ReadInteger("N", "int", 0), -42);
    EXPECT_EQ(ini.ReadInteger("N", "plus", 0), 7);
    EXPECT_EQ(ini.ReadInteger("N", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("N", "allbits", 0), -1);
    EXPECT_EQ(ini.ReadInteger("N", "big", 11), 11) << "out of int range gives the default";
    EXPECT_EQ(ini.ReadInteger("N", "word", 11), 11);
    EXPECT_EQ(ini.ReadInteger("N", "empty", 11), 11);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "real", 0), 0.0025);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "comma", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "missing", 3.5), 3.5);
    EXPECT_FALSE(ini.ReadBool("N", "bool0", true));
    EXPECT_TRUE(ini.ReadBool("N", "bool5", false));
    EXPECT_TRUE(ini.ReadBool("N", "yes", true)) << "not an integer: default";
    EXPECT_FALSE(ini.ReadBool("N", "yes", false));

    IniFile out;
    out.WriteInteger("S", "i", -3);
    out.WriteFloat("S", "f", 1e-5);
    out.WriteFloat("S", "g", 0.5);
    out.WriteBool("S", "t", true);
    out.WriteBool("S", "u", false);
    // Reals use the general form with a bare "E" exponent, as in 1E-5; booleans are written as 1
    // and 0.
    EXPECT_EQ(out.ToText(), "[S]\r\ni=-3\r\nf=1E-5\r\ng=0.5\r\nt=1\r\nu=0\r\n\r\n");
}

TEST(IniFile, LineBreaksInAValueCannotInjectKeys) {
    IniFile ini;
    ini.WriteString("S", "Title", "a\r\n[Evil]\nK=1");
    IniFile back;
    back.LoadFromText(ini.ToText());
    EXPECT_EQ(back.ReadSections(), QStringList({"S"}));
    // Each CR and each LF becomes one space: "\r\n" gives the two spaces after "a" and "\n" gives
    // the one before "K=1", so no header or key can start a new line.
    EXPECT_EQ(back.ReadString("S", "Title", "-"), "a  [Evil] K=1");
}

TEST(IniFile, SectionEditing) {
    IniFile ini;
    ini.LoadFromText("[A]\nx=1\ny=2\nX=dup\n[B]\nz=3\n[C]\nw=4\n");
    // ReadSectionValues keeps duplicate keys, in file order and with their own spelling.
    EXPECT_EQ(ini.ReadSectionValues("a"), QStringList({"x=1", "y=2", "X=dup"}));
    // DeleteKey removes only the first match, which is why "x" then finds the value "dup".
    ini.DeleteKey("A", "X");
    EXPECT_EQ(ini.ReadString("A", "x", "-"), "dup") << "the repeated key is found next";
    EXPECT_EQ(ini.ReadString("A", "y", "-"), "2");
    ini.DeleteKey("A", "X");
    EXPECT_FALSE(ini.ValueExists("A", "x"));
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadString("c", "W", "-"), "4") << "sections after an erased one are still found";
    ini.WriteString("C", "v", "5");
    // Erasing B removes its header, its keys and its empty line; the new key goes at the end of C.
    EXPECT_EQ(ini.ToText(), "[A]\r\ny=2\r\n\r\n[C]\r\nw=4\r\nv=5\r\n\r\n");
    ini.Clear();
    // An empty document writes no text at all, not even an empty line.
    EXPECT_EQ(ini.ToText(), "");
}

TEST(IniFile, WritesUtf16LEWithBomAndCrLf) {
    TestDir dir;
    const QString path = dir.file("out.ini");
    // The file does not exist yet, so the document starts empty; UpdateFile then writes it in the
    // default encoding.
    IniFile ini(path);
    ini.WriteString("S", "K", QString::fromUtf8("日本"));
    ASSERT_TRUE(ini.UpdateFile());
    // The mark followed by 13 two-byte units: "[S]", CRLF, "K=", the two kanji, and two CRLFs.
    const QByteArray expected("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0\xE5\x65\x2C\x67\r\0\n\0\r\0\n\0", 2 + 2 * 13);
    EXPECT_EQ(ReadAll(path), expected);
}

TEST(IniFile, WritesUtf8WithBomOnRequest) {
    TestDir dir;
    const QString path = dir.file("opt.ini");
    IniFile ini(path, IniFile::Encoding::Utf8);
    ini.WriteString("S", "K", QString::fromUtf8("é"));
    ASSERT_TRUE(ini.UpdateFile());
    // The UTF-8 mark EF BB BF goes first; the rest is plain UTF-8 with CRLF line ends.
    EXPECT_EQ(ReadAll(path), QByteArray("\xEF\xBB\xBF[S]\r\nK=\xC3\xA9\r\n\r\n"));
}

TEST(IniFile, ReadsEveryEncoding) {
    const QString text = QString::fromUtf8("[S]\r\nK=日本語\r\n");
    QByteArray be("\xFE\xFF", 2);
    // Builds UTF-16BE by hand after the FE FF mark: the high byte, then the low byte, of each
    // unit.
    for (QChar c : text)
        be.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16LE", Utf16LE(text)},
        {"UTF-16BE", be},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-8 without mark", text.toUtf8()},
        {"CP932", QByteArray("[S]\r\nK=\x93\xfa\x96\x7b\x8c\xea\r\n")},
    };
    TestDir dir;
    for (const auto& c : cases) {
        // Every case reuses one path; WriteAll truncates, so no bytes are left over from the case
        // before.
        const QString path = dir.file("in.ini");
        WriteAll(path, c.bytes);
        IniFile ini(path);
        // The section and key names are given in lower case, so the case-blind lookup is checked
        // for each encoding too.
        EXPECT_EQ(ini.ReadString("s", "k", "-"), QString::fromUtf8("日本語")) << c.name;
    }
}

// A UTF-32 file, or a UTF-16 one with a stray byte, is refused with a cause rather than
// read as garbage; the UTF-16LE mark that the little-endian UTF-32 one begins with still
// reads as UTF-16LE.
TEST(IniFile, RefusesWhatItCannotReadAndSaysWhy) {
    const QString text = QStringLiteral("[S]\r\nK=v\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error; // empty: read
    } cases[] = {
        {"UTF-32LE", QByteArray("\xFF\xFE\x00\x00", 4) + QStringEncoder(QStringEncoder::Utf32LE).encode(text),
         "the file's encoding cannot be read (it begins with the UTF-32LE byte-order mark)"},
        {"UTF-32BE", QByteArray("\x00\x00\xFE\xFF", 4) + QStringEncoder(QStringEncoder::Utf32BE).encode(text),
         "the file's encoding cannot be read (it begins with the UTF-32BE byte-order mark)"},
        {"UTF-16LE", Utf16LE(text), ""},
        {"UTF-16LE with a stray byte", Utf16LE(text).insert(2, 'x'),
         "the file's UTF-16 text is damaged (it holds an odd number of bytes)"},
        {"UTF-16BE with a byte lost",
         QByteArray("\xFE\xFF", 2) +
             QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(text)).chopped(1),
         "the file's UTF-16 text is damaged (it holds an odd number of bytes)"},
    };
    TestDir dir;
    for (const auto& c : cases) {
        const QString path = dir.file("in.ini");
        WriteAll(path, c.bytes);
        IniFile ini;
        QString error;
        // An empty error text means the case must load, so the expected result is its negation.
        EXPECT_EQ(ini.LoadFromFile(path, &error), !*c.error) << c.name;
        EXPECT_EQ(error.toStdString(), c.error) << c.name;
        // A refused file leaves the document empty, so the default "-" comes back.
        EXPECT_EQ(ini.ReadString("S", "K", "-"), *c.error ? "-" : "v") << c.name;
    }
}

// Trace: "MINE"/"a" finds "Mine"/"A", so the value changes but the spelling stays, while Keep, Old
// and B survive untouched and Added goes last. The LF input comes back as UTF-16LE with CRLF.
TEST(IniFile, KeysNotWrittenSurviveAnUpdate) {
    TestDir dir;
    const QString path = dir.file("keep.ini");
    WriteAll(path, QByteArray("[Keep]\nOld=1\n[Mine]\nA=old\nB=2\n"));
    IniFile ini(path);
    ini.WriteString("MINE", "a", "new");
    ini.WriteString("Added", "C", "3");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(path),
              Utf16LE("[Keep]\r\nOld=1\r\n\r\n[Mine]\r\nA=new\r\nB=2\r\n\r\n[Added]\r\nC=3\r\n\r\n"));
}

TEST(IniFile, MissingFileGivesEmptyDocument) {
    TestDir dir;
    IniFile ini;
    ini.LoadFromText("[A]\nx=1\n");
    // The failed load also empties what was loaded before, rather than keeping it.
    EXPECT_FALSE(ini.LoadFromFile(dir.file("none.ini")));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST(IniFile, InPlaceSaveLeavesNothingOfALongerFile) {
    TestDir dir;
    const QString path = dir.file("entry.ini");
    IniFile ini;
    // In place the file is rewritten under its own name, so the 500-unit first save must be cut
    // back to the short second one, and no other file may appear.
    ini.SetSaveMode(IniFile::SaveMode::InPlace);
    ini.WriteString("S", "K", QString(500, QLatin1Char('x')));
    ASSERT_TRUE(ini.SaveToFile(path));
    ini.WriteString("S", "K", "short");
    ASSERT_TRUE(ini.SaveToFile(path));
    EXPECT_EQ(ReadAll(path), Utf16LE("[S]\r\nK=short\r\n\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"entry.ini"}));
}

TEST(IniFile, FailedSaveLeavesTheOldFile) {
    TestDir dir;
    const QString path = dir.file("settings.ini");
    WriteAll(path, QByteArray("[Old]\nK=1\n"));
    IniFile ini;
    ini.WriteString("New", "K", "2");
    // A folder that does not exist: nothing can be written, and the old file stays.
    EXPECT_FALSE(ini.SaveToFile(dir.file("missing/settings.ini")));
    {
        // A write that fails half-way (file size limit, as a full disk would): the old file
        // must stay whole.
        IniFile big;
        big.WriteString("New", "K", QString(4000, QLatin1Char('x')));
        // RLIMIT_FSIZE is capped at 1024 bytes, and 4000 characters cannot fit within that in any
        // of the encodings written. SIGXFSZ is ignored, so the oversized write fails with an error
        // instead of ending the process.
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = old;
        tight.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const bool saved = big.SaveToFile(path);
        // The old limit and handler are restored before anything is checked, so a failed
        // expectation cannot leave later saves capped.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
    }
    // The exact old LF bytes show that the file was not touched at all, not even rewritten with
    // the same content.
    EXPECT_EQ(ReadAll(path), QByteArray("[Old]\nK=1\n"));
    // A successful save replaces the file and leaves no temporary file beside it.
    ASSERT_TRUE(ini.SaveToFile(path));
    // The entry list holds only the target, so any temporary file used for the save has been
    // removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"settings.ini"}));
}
