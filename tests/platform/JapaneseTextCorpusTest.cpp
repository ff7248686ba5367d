// Files without a mark are read in Shift_JIS unless they are UTF-8: whole Shift_JIS text is
// read as written however its bytes happen to look as UTF-8, and long UTF-8 Japanese text
// damaged at a spot is refused. Both are tried on a corpus made here.
#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace tamvik;

namespace {

// Japanese text as users write it in settings values and instruction texts: kana, kanji of
// JIS X 0208, half-width katakana, symbols and ASCII, from values of a few characters to
// paragraphs. The same seed gives the same corpus.
class JapaneseCorpus {
public:
    explicit JapaneseCorpus(unsigned seed) : m_random(seed) {
        for (char16_t c = 0x3041; c <= 0x3093; ++c)
            m_hiragana << QString(QChar(c));
        for (char16_t c = 0x30A1; c <= 0x30F6; ++c)
            m_katakana << QString(QChar(c));
        for (char16_t c = 0xFF61; c <= 0xFF9F; ++c)
            m_halfWidth << QString(QChar(c));
        for (char c = 0x20; c < 0x7F; ++c)
            m_ascii << QString(QLatin1Char(c));
        const QString symbols = QString::fromUtf8("、。「」・ー（）【】『』！？：；＝＋－＊／％＆＃＠～…"
                                                  "♪★☆○●◎◇◆□■△▲▽▼※→←↑↓〒０１２３４５６７８９ＡＢＣａｂｃ　");
        for (QChar c : symbols)
            m_symbols << QString(c);
        // Every kanji of the two JIS X 0208 levels: what Shift_JIS codes there decode to.
        const auto addKanji = [this](int firstLead, int lastLead) {
            for (int lead = firstLead; lead <= lastLead; ++lead)
                for (int trail = 0x40; trail <= 0xFC; ++trail) {
                    if (trail == 0x7F)
                        continue;
                    const char code[] = {char(lead), char(trail)};
                    const QString c = DecodeText(QByteArray(code, 2), TextEncoding::Cp932);
                    if (c.size() == 1 && c.at(0).unicode() >= 0x4E00 && c.at(0).unicode() <= 0x9FFF)
                        m_kanji << c;
                }
        };
        addKanji(0x88, 0x9F);
        addKanji(0xE0, 0xEA);
        EXPECT_GT(m_kanji.size(), 6000) << "the kanji of JIS X 0208";
        // Kanji whose UTF-8 is Shift_JIS too, whichever byte a reader starts at: a lead
        // byte and a trail, then half-width katakana.
        for (const QString& c : m_kanji) {
            const QByteArray utf8 = c.toUtf8();
            const auto halfWidth = [](char b) { return uchar(b) >= 0xA1 && uchar(b) <= 0xBF; };
            if (halfWidth(utf8.at(1)) && halfWidth(utf8.at(2)))
                m_lookAlikeKanji << c;
        }
    }

    // Text of length characters, each from one of classes picked at random.
    QString Piece(int length, const std::vector<const QStringList*>& classes) {
        QString text;
        for (int i = 0; i < length; ++i) {
            const QStringList& from = *classes[Below(classes.size())];
            text += from[Below(from.size())];
        }
        return text;
    }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    qsizetype Below(qsizetype n) { return std::uniform_int_distribution<qsizetype>(0, n - 1)(m_random); }

    // n pieces: short values of 2 to 6 characters (half-width katakana words, kanji, kana
    // and kanji, every class), 3- and 4-character strings, lines and paragraphs.
    QStringList Pieces(int n) {
        const std::vector<const QStringList*> japanese{&m_hiragana, &m_katakana, &m_kanji};
        const std::vector<const QStringList*> every{&m_hiragana, &m_katakana, &m_kanji,
                                                    &m_symbols,  &m_ascii,    &m_halfWidth};
        const std::vector<const QStringList*> prose{&m_hiragana, &m_hiragana, &m_kanji, &m_kanji,
                                                    &m_katakana, &m_symbols,  &m_ascii, &m_halfWidth};
        QStringList pieces;
        for (int i = 0; i < n; ++i) {
            switch (i % 8) {
            case 0:
                pieces << Piece(Between(2, 6), {&m_halfWidth});
                break;
            case 1:
                pieces << Piece(Between(2, 6), {&m_kanji});
                break;
            case 2:
                pieces << Piece(Between(2, 6), japanese);
                break;
            case 3:
                pieces << Piece(Between(2, 6), every);
                break;
            case 4:
                pieces << Piece(Between(3, 4), japanese);
                break;
            case 5:
                pieces << QStringLiteral("name=") + Piece(Between(10, 80), prose) + QStringLiteral("\r\n");
                break;
            case 6: {
                QString paragraph;
                for (int line = Between(3, 20); line > 0; --line)
                    paragraph += Piece(Between(10, 80), prose) + QStringLiteral("\r\n");
                pieces << paragraph;
                break;
            }
            default:
                pieces << Piece(Between(10, 80), every);
                break;
            }
        }
        return pieces;
    }

    // Japanese lines of at least 30 characters, mostly kana and kanji; or kanji and ASCII
    // alone, whose UTF-8 is Shift_JIS too.
    QString LongText(bool lookAlike) {
        const std::vector<const QStringList*> prose =
            lookAlike ? std::vector<const QStringList*>{&m_lookAlikeKanji, &m_lookAlikeKanji, &m_ascii}
                      : std::vector<const QStringList*>{&m_hiragana, &m_hiragana, &m_kanji, &m_kanji,
                                                        &m_katakana, &m_symbols,  &m_ascii};
        QString text;
        for (int line = Between(1, 8); line > 0; --line)
            text += Piece(Between(30, 90), prose) + QStringLiteral("\r\n");
        return text;
    }

private:
    std::mt19937 m_random;
    QStringList m_hiragana, m_katakana, m_kanji, m_halfWidth, m_symbols, m_ascii, m_lookAlikeKanji;
};

bool IsWholeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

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
