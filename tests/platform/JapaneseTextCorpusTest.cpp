// Files without a mark are read in Shift_JIS unless they are UTF-8: whole Shift_JIS text is
// read as written however its bytes happen to look as UTF-8, and long UTF-8 Japanese text
// damaged at a spot is refused. Both are tried on a corpus made here.
#include "IniFile.h"
#include "JapaneseCorpus.h"
#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace tamvik;

// Short Shift_JIS values whose bytes form a UTF-8 character or two between bad spots, and a
// corpus of every kind of Japanese text: each reads back as written. Bytes that are whole
// UTF-8 (a two-character half-width katakana value can be) read as UTF-8, as every valid
// UTF-8 file does; they are counted apart.
TEST(JapaneseTextCorpus, ShiftJisTextIsReadAsWritten) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"half-width katakana", QByteArray("\xB1\xD9\xBC\xDE\xAA"), QString::fromUtf8("ｱﾙｼﾞｪ")},
        {"three kanji", QByteArray("\x94\xCD\x88\xCD\x8A\x4F"), QString::fromUtf8("範囲外")},
        {"katakana then kanji", QByteArray("\xC3\xBD\xC4\x8A\x4A\x8E\x6E"), QString::fromUtf8("ﾃｽﾄ開始")},
        {"a menu caption", EncodeText(QString::fromUtf8("最大化(_X)"), TextEncoding::Cp932),
         QString::fromUtf8("最大化(_X)")},
        {"a settings line", QByteArray("Title=\xC3\xBD\xC4\x8A\x4A\x8E\x6E\r\n"),
         QString::fromUtf8("Title=ﾃｽﾄ開始\r\n")},
    };
    for (const auto& c : cases) {
        QString text;
        QString error;
        EXPECT_TRUE(DecodeWholeText(c.bytes, text, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(text, c.text) << c.name;
    }

    JapaneseCorpus corpus(20261213);
    const QStringList pieces = corpus.Pieces(40000);
    int wholeUtf8 = 0;
    int asWritten = 0;
    QStringList wrong;
    for (const QString& piece : pieces) {
        const QByteArray bytes = EncodeText(piece, TextEncoding::Cp932);
        ASSERT_EQ(DecodeText(bytes, TextEncoding::Cp932), piece) << "the corpus holds what Shift_JIS cannot";
        if (IsWholeUtf8(bytes)) {
            ++wholeUtf8;
            continue;
        }
        QString text;
        QString error;
        if (DecodeWholeText(bytes, text, &error) && text == piece)
            ++asWritten;
        else if (wrong.size() < 10)
            wrong << piece + QStringLiteral(" (") + error + QLatin1Char(')');
    }
    const int tried = int(pieces.size()) - wholeUtf8;
    std::printf("Shift_JIS read as written: %d of %d (%.4f %%); %d more are whole UTF-8\n", asWritten, tried,
                100.0 * asWritten / tried, wholeUtf8);
    EXPECT_EQ(asWritten, tried) << wrong.join(QStringLiteral(" | ")).toStdString();
}

// Long UTF-8 Japanese text cut inside a character, with a stray byte put in or with a byte
// lost, is refused as damaged even where its bytes happen to form Shift_JIS: read so, every
// character would turn into another and be saved back so.
TEST(JapaneseTextCorpus, LongUtf8TextDamagedAtOneSpotIsRefused) {
    JapaneseCorpus corpus(62);
    const std::vector<std::pair<const char*, std::function<QByteArray(const QByteArray&)>>> damages{
        {"cut inside a character",
         [&](const QByteArray& b) {
             // In the text's second half, as a write that stopped leaves it.
             qsizetype at = b.size() / 2 + corpus.Below(b.size() / 2);
             while ((static_cast<unsigned char>(b.at(at)) & 0xC0) != 0x80)
                 --at;
             return b.left(at);
         }},
        {"a stray byte",
         [&](const QByteArray& b) {
             const char stray[] = {'\xA1', '\xB5', '\xBF', '\x80', '\xC3', '\xE3', '\xFF'};
             return QByteArray(b).insert(corpus.Below(b.size()), stray[corpus.Below(sizeof stray)]);
         }},
        {"a byte lost",
         [&](const QByteArray& b) {
             qsizetype at = corpus.Below(b.size());
             while ((static_cast<unsigned char>(b.at(at)) & 0xC0) != 0x80)
                 at = (at + 1) % b.size();
             return QByteArray(b).remove(at, 1);
         }},
    };
    for (const bool lookAlike : {false, true}) {
        for (const auto& [name, damage] : damages) {
            SCOPED_TRACE(lookAlike ? "kanji whose UTF-8 is Shift_JIS too" : "kana and kanji");
            int tried = 0;
            int refused = 0;
            int alsoShiftJis = 0;
            QStringList read;
            for (int i = 0; i < 3000; ++i) {
                const QByteArray bytes = damage(corpus.LongText(lookAlike).toUtf8());
                if (IsWholeUtf8(bytes))
                    continue; // a lost byte that left whole characters
                ++tried;
                alsoShiftJis += !DecodeText(bytes, TextEncoding::Cp932).contains(QChar(0xFFFD));
                QString text;
                QString error;
                if (!DecodeWholeText(bytes, text, &error)) {
                    ++refused;
                    EXPECT_TRUE(error.startsWith(QStringLiteral("the file's UTF-8 text is damaged")))
                        << name << ": " << error.toStdString();
                } else if (read.size() < 5) {
                    read << QString::fromLatin1(bytes.toHex(' '));
                }
            }
            std::printf("damaged UTF-8 %s (%s) refused: %d of %d (%.4f %%), %d of them whole Shift_JIS\n",
                        lookAlike ? "kanji" : "Japanese", name, refused, tried, 100.0 * refused / tried,
                        alsoShiftJis);
            EXPECT_EQ(refused, tried) << name << ": " << read.join(QStringLiteral(" | ")).toStdString();
            if (lookAlike) {
                EXPECT_GT(alsoShiftJis, tried / 2) << name << ": not tried where it looks like Shift_JIS";
            }
        }
    }
}

// Short values without a mark, Shift_JIS and UTF-8 damaged at one spot: whichever way the
// guess of their encoding went, a settings file that holds one and is rewritten with another
// value changed keeps the value's bytes, and one rewritten unchanged keeps every byte.
TEST(JapaneseTextCorpus, AValueReadByAGuessKeepsItsBytesWhenTheFileIsRewritten) {
    JapaneseCorpus corpus(71);
    int guessedShiftJis = 0;
    int damagedReadAsShiftJis = 0;
    for (int i = 0; i < 4800; ++i) {
        const bool damaged = i % 2 == 1;
        const QString value = corpus.ShortValue();
        const QByteArray valueBytes =
            damaged ? corpus.DamagedUtf8(value) : EncodeText(value, TextEncoding::Cp932);
        if (valueBytes.contains('\r') || valueBytes.contains('\n'))
            continue;
        const QByteArray file = "[General]\r\nUseSubDB=1\r\nSubDBFile=" + valueBytes + "\r\n";
        IniFile ini;
        if (!ini.LoadFromBytes(file))
            continue; // refused as damaged UTF-8: set aside whole
        QString text;
        TextEncoding read = TextEncoding::Utf8;
        ASSERT_TRUE(DecodeWholeText(file, text, nullptr, &read));
        (damaged ? damagedReadAsShiftJis : guessedShiftJis) += read == TextEncoding::Cp932;
        SCOPED_TRACE(valueBytes.toHex(' ').toStdString());
        ASSERT_EQ(ini.ToBytes(), file) << "an unchanged file changed";
        ini.WriteInteger(QStringLiteral("General"), QStringLiteral("UseSubDB"), 0);
        const QByteArray rewritten = ini.ToBytes();
        // The blanks around a value are no part of it.
        EXPECT_TRUE(rewritten.contains("\r\nSubDBFile=" + valueBytes.trimmed() + "\r\n"))
            << rewritten.toHex(' ').toStdString();
        IniFile back;
        ASSERT_TRUE(back.LoadFromBytes(rewritten));
        EXPECT_EQ(back.ReadInteger(QStringLiteral("General"), QStringLiteral("UseSubDB"), -1), 0);
    }
    std::printf("values read as Shift_JIS and kept byte for byte: %d Shift_JIS, %d damaged UTF-8\n",
                guessedShiftJis, damagedReadAsShiftJis);
    EXPECT_GT(damagedReadAsShiftJis, 200) << "the damaged values were not read by a guess";
}
