#pragma once
// A corpus of Japanese text made here, for the tests of how files without a byte-order
// mark are read and written back.
#include "TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <gtest/gtest.h>
#include <random>
#include <vector>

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
                    const QString c = tamvik::DecodeText(QByteArray(code, 2), tamvik::TextEncoding::Cp932);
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

    // A short value of a few Japanese characters (kana, kanji, half-width katakana) amid ASCII,
    // as a path or a name in a settings file holds.
    QString ShortValue() {
        return Piece(Between(1, 4), {&m_ascii}) +
               Piece(Between(2, 8), {&m_hiragana, &m_katakana, &m_kanji, &m_halfWidth}) +
               Piece(Between(0, 4), {&m_ascii});
    }

    // The UTF-8 of text damaged at one spot, as a cut write or a bad copy leaves it: a byte cut
    // from a character, a stray byte, or a cut inside the last character.
    QByteArray DamagedUtf8(const QString& text) {
        QByteArray b = text.toUtf8();
        QList<qsizetype> inner;
        for (qsizetype i = 0; i < b.size(); ++i)
            if ((static_cast<unsigned char>(b.at(i)) & 0xC0) == 0x80)
                inner << i;
        if (inner.isEmpty())
            return b;
        switch (Below(3)) {
        case 0:
            return b.remove(inner[Below(inner.size())], 1);
        case 1: {
            const char stray[] = {'\xA1', '\xB5', '\xBF', '\x80', '\xC3', '\xE3', '\xFF'};
            return b.insert(Below(b.size()), stray[Below(sizeof stray)]);
        }
        default:
            return b.left(inner.back());
        }
    }

private:
    std::mt19937 m_random;
    QStringList m_hiragana, m_katakana, m_kanji, m_halfWidth, m_symbols, m_ascii, m_lookAlikeKanji;
};

inline bool IsWholeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}
