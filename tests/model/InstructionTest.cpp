/*
 * Tests how CInstruction stores its lines in a text file: Save writes a fixed byte form that Load
 * reads back, and Load also accepts other encodings and line ends. A missing file, an unwritable
 * path or damaged text makes Load or Save throw std::runtime_error, and a refused Load leaves the
 * lines empty. Each test works on a fresh file in its own TestDir.
 */
#include "Cinst.h"
#include "EntryText.h"
#include "TestDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT here returns only from this helper, so the calling test goes on with whatever
// file is left.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(Instruction, ThreeLinesByteExactAndBack) {
    TestDir dir;
    const QString path = dir.file("INST.TXT");
    CInstruction inst;
    inst.lines = {"Listen", "", QString::fromUtf8("答え")};
    EXPECT_TRUE(inst.Save(path));
    // The length is given because the literal holds zero bytes. It is 2 bytes of mark plus 14
    // two-byte units: six letters, two characters and three CR LF pairs, since the last line ends
    // like the others.
    EXPECT_EQ(ReadFileBytes(path),
              QByteArray("\xFF\xFEL\0i\0s\0t\0e\0n\0\r\0\n\0\r\0\n\0\x54\x7b\x48\x30\r\0\n\0", 2 + 2 * 14));
    CInstruction back;
    // Loading over a stale line shows that Load replaces the list rather than adding to it.
    back.lines = {"stale"};
    EXPECT_TRUE(back.Load(path));
    EXPECT_EQ(back.lines, inst.lines);
}

TEST(Instruction, ReadsOtherEncodingsAndLineEnds) {
    TestDir dir;
    const QString path = dir.file("INST.TXT");
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"UTF-8 with mark",
         QByteArray("\xEF\xBB\xBFone\r\n\xE4\xBA\x8C\r\n"),
         {"one", QString::fromUtf8("二")}},
        {"CP932", QByteArray("\x93\xfa\x96\x7b\nx"), {QString::fromUtf8("日本"), "x"}},
        {"mixed line ends", QByteArray("a\rb\nc\r\n\r\n"), {"a", "b", "c", ""}},
        {"empty file", QByteArray(), {}},
    };
    for (const auto& c : cases) {
        WriteAll(path, c.bytes);
        CInstruction inst;
        // In the mixed case a lone CR, a LF and a CR LF each end a line, so "a\rb\nc\r\n\r\n"
        // gives a, b, c and one empty line. A final line end adds no further line, while the CP932
        // "x" counts as a line without one.
        inst.Load(path);
        EXPECT_EQ(inst.lines, c.lines) << c.name;
    }
}

TEST(Instruction, MissingFileThrowsAfterEmptying) {
    TestDir dir;
    CInstruction inst;
    inst.lines = {"old"};
    EXPECT_THROW(inst.Load(dir.file("none.txt")), std::runtime_error);
    EXPECT_TRUE(inst.lines.isEmpty());
    EXPECT_THROW(inst.Save(dir.file("missing/INST.TXT")), std::runtime_error);
}

// Text that does not decode whole is refused naming the entry, rather than read as garbage
// that a save would keep.
TEST(Instruction, DamagedTextIsRefusedNamingTheEntry) {
    TestDir dir;
    const QString path = dir.file("INST.TXT");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"UTF-16 with a byte lost",
         QByteArray("\xFF\xFE"
                    "a\0b",
                    5),
         "INST.TXT: the file's UTF-16 text is damaged (it holds an odd number of bytes)"},
        {"UTF-32", QByteArray("\xFF\xFE\0\0a\0\0\0", 8),
         "INST.TXT: the file's encoding cannot be read (it begins with the UTF-32LE byte-order mark)"},
        {"UTF-8 with mark and a bad byte",
         QByteArray("\xEF\xBB\xBF"
                    "a\xC3"),
         "INST.TXT: the file's UTF-8 text is damaged (offset 4 is no part of a character)"},
    };
    // Every case starts with a line already held, so the check below shows that a refused file
    // empties the lines. The UTF-8 offset counts from the file's first byte: three mark bytes and
    // "a" put the cut-off byte at offset 4. The UTF-32 case starts with the same two bytes as the
    // UTF-16 case, so the mark is told apart only by what follows.
    for (const auto& c : cases) {
        WriteAll(path, c.bytes);
        CInstruction inst;
        inst.lines = {"old"};
        try {
            inst.Load(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error) << c.name;
        }
        EXPECT_TRUE(inst.lines.isEmpty()) << c.name;
    }
}
