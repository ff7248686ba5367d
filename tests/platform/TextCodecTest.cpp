/*
 * Tests the text codec. DetectTextEncoding picks the encoding from a byte-order mark, and
 * otherwise chooses UTF-8 when the bytes are valid UTF-8 and CP932 when they are not. DecodeText
 * never fails and puts replacement characters in place of damaged bytes. DecodeWholeText is
 * strict: it refuses any byte that is not part of a character and reports the cause with its byte
 * offset. EncodeText writes the mark that goes with each encoding.
 */
#include "TextCodec.h"

#include <gtest/gtest.h>

using namespace tamvik;

namespace {

const QString kJapanese = QString::fromUtf8("日本語 text");
// The same text in CP932: 日 93FA, 本 967B, 語 8CEA.
const QByteArray kCp932("\x93\xfa\x96\x7b\x8c\xea text");

} // namespace

TEST(TextCodec, DetectsAndDecodesEveryEncoding) {
    const struct {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    } cases[] = {
        {"UTF-16LE mark", EncodeText(kJapanese, TextEncoding::Utf16LE), TextEncoding::Utf16LE},
        {"UTF-16BE mark", EncodeText(kJapanese, TextEncoding::Utf16BE), TextEncoding::Utf16BE},
        {"UTF-8 mark", EncodeText(kJapanese, TextEncoding::Utf8Bom), TextEncoding::Utf8Bom},
        {"valid UTF-8, no mark", kJapanese.toUtf8(), TextEncoding::Utf8},
        {"CP932, no mark", kCp932, TextEncoding::Cp932},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectTextEncoding(c.bytes), c.encoding) << c.name;
        EXPECT_EQ(DecodeText(c.bytes), kJapanese) << c.name;
    }
    // Empty input counts as UTF-8 and decodes to a null string.
    EXPECT_EQ(DetectTextEncoding(QByteArray()), TextEncoding::Utf8);
    EXPECT_EQ(DecodeText(QByteArray()), QString());
}

TEST(TextCodec, WritesTheMarks) {
    EXPECT_EQ(EncodeText("A", TextEncoding::Utf16LE), QByteArray("\xFF\xFE\x41\x00", 4));
    EXPECT_EQ(EncodeText("A", TextEncoding::Utf16BE), QByteArray("\xFE\xFF\x00\x41", 4));
    EXPECT_EQ(EncodeText("A", TextEncoding::Utf8Bom), QByteArray("\xEF\xBB\xBF"
                                                                 "A"));
    // Utf8 differs from Utf8Bom only in leaving out the mark.
    EXPECT_EQ(EncodeText("A", TextEncoding::Utf8), QByteArray("A"));
    EXPECT_EQ(EncodeText(kJapanese, TextEncoding::Cp932), kCp932);
}

TEST(TextCodec, DamagedInputStillDecodes) {
    // An odd UTF-16 byte count, a lone lead byte of CP932 at the end and bytes CP932 does
    // not map: each decodes with a replacement instead of failing or losing the rest.
    EXPECT_TRUE(DecodeText(QByteArray("\xFF\xFE\x41\x00\x42", 5)).startsWith("A"));
    // A lead byte at the end with no byte after it becomes a single U+FFFD.
    EXPECT_EQ(DecodeText(QByteArray("ab\x93"), TextEncoding::Cp932), QString("ab") + QChar(0xFFFD));
    const QString mixed = DecodeText(QByteArray("x\xA0\xFFy"), TextEncoding::Cp932);
    // Only the ends are checked, since the number of replacements for the unmapped bytes is not
    // fixed here.
    EXPECT_TRUE(mixed.startsWith("x") && mixed.endsWith("y")) << mixed.toStdString();
    // A UTF-8 mark alone and a UTF-16 mark alone are empty texts.
    EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF")), QString());
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE")), QString());
}

// Only text whose every byte belongs to a character is read: each damage is refused with
// where it is, every good encoding still reads.
TEST(TextCodec, OnlyTextThatDecodesWholeIsRead) {
    const QString value = QString::fromUtf8("[Other]\r\nname=日本語の値です\r\n");
    const QByteArray utf8 = value.toUtf8();
    const QString pair = QString::fromUtf8("𠮷 text"); // a character beyond 16 bits
    // A linear congruential generator with a fixed seed gives the same 512 bytes on every run;
    // each byte is bits 16 to 23 of the state.
    QByteArray random(512, '\0');
    quint32 seed = 12345;
    for (char& c : random) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    // Offsets count from the file's start, mark included. Trace for the cut: the text ends in a
    // three-byte character and CRLF, so dropping 4 bytes leaves only that character's first byte,
    // at size-5. Removing bytes 2-3 of the pair leaves its low half at offset 2.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;  // when read
        QString error; // when refused
    } cases[] = {
        {"UTF-16LE with a pair", EncodeText(pair, TextEncoding::Utf16LE), pair, {}},
        {"UTF-16BE", EncodeText(kJapanese, TextEncoding::Utf16BE), kJapanese, {}},
        {"UTF-8 with mark", EncodeText(value, TextEncoding::Utf8Bom), value, {}},
        {"UTF-8", utf8, value, {}},
        {"Shift_JIS", kCp932, kJapanese, {}},
        // 語 8CEA, あ 82A0: "EA 82 A0" happens to be a UTF-8 character.
        {"Shift_JIS with a UTF-8 look-alike",
         QByteArray("K=\x8C\xEA\x82\xA0"),
         QString::fromUtf8("K=語あ"),
         {}},
        {"empty", QByteArray(), QString(), {}},
        {"UTF-32LE",
         QByteArray("\xFF\xFE\0\0A\0\0\0", 8),
         {},
         "the file's encoding cannot be read (it begins with the UTF-32LE byte-order mark)"},
        {"UTF-16 with a byte lost",
         EncodeText(kJapanese, TextEncoding::Utf16LE).remove(5, 1),
         {},
         "the file's UTF-16 text is damaged (it holds an odd number of bytes)"},
        {"UTF-16 with half a pair",
         EncodeText(pair, TextEncoding::Utf16LE).remove(2, 2),
         {},
         "the file's UTF-16 text is damaged (offset 2 holds half a character)"},
        {"UTF-16 holding a NUL",
         QByteArray("\xFF\xFE"
                    "A\0\0\0",
                    6),
         {},
         "the file holds a NUL character at offset 4, which text does not"},
        {"UTF-16 without a mark",
         QByteArray("[\0S\0]\0", 6),
         {},
         "the file holds a NUL character at offset 1, which text does not"},
        {"UTF-8 with mark and a bad byte",
         EncodeText(value, TextEncoding::Utf8Bom).insert(5, '\x80'),
         {},
         "the file's UTF-8 text is damaged (offset 5 is no part of a character)"},
        {"UTF-8 cut inside a character",
         utf8.left(utf8.size() - 4),
         {},
         QStringLiteral("the file's UTF-8 text is damaged (offset %1 is no part of a character)")
             .arg(utf8.size() - 5)},
        {"UTF-8 with a stray byte",
         QByteArray(utf8).insert(17, '\xE3'),
         {},
         "the file's UTF-8 text is damaged (offset 17 is no part of a character)"},
        {"random bytes", random, {}, {}},
    };
    for (const auto& c : cases) {
        QString text = QStringLiteral("stale");
        QString error;
        const bool read = DecodeWholeText(c.bytes, text, &error);
        // The random bytes must be refused, but which cause is found first depends on the bytes,
        // so only the start of the message is checked.
        if (QByteArrayView(c.name) == "random bytes") {
            EXPECT_FALSE(read) << c.name;
            EXPECT_TRUE(error.startsWith("the file")) << error.toStdString();
            continue;
        }
        EXPECT_EQ(read, c.error.isEmpty()) << c.name << ": " << error.toStdString();
        EXPECT_EQ(error, c.error) << c.name;
        // A refusal must empty the output rather than leave the "stale" text in place.
        EXPECT_EQ(text, read ? c.text : QString()) << c.name;
    }
}
