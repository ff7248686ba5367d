#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace tamvik {

namespace {

const char kBomUtf16LE[] = "\xFF\xFE";
const char kBomUtf16BE[] = "\xFE\xFF";
const char kBomUtf8[] = "\xEF\xBB\xBF";

bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

// Converts through glibc's iconv; Qt's own codecs do not cover CP932 everywhere.
// Unconvertible input is replaced (one U+FFFD or '?' per bad byte/character) instead of
// failing, so a damaged file still opens; with badOffset given, the conversion stops at the
// first such byte instead, and *badOffset says where it is (-1 when there is none).
QByteArray IconvConvert(const QByteArray& in, const char* from, const char* to, const QByteArray& replacement,
                        qsizetype* badOffset = nullptr) {
    QByteArray out;
    if (badOffset)
        *badOffset = -1;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (badOffset)
            *badOffset = 0;
        return out;
    }
    out.reserve(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char buffer[4096];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<qsizetype>(dst - buffer));
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (truncated sequence at the end): skip one byte.
        if (badOffset) {
            *badOffset = static_cast<qsizetype>(src - in.constData());
            iconv_close(cd);
            return out;
        }
        out.append(replacement);
        ++src;
        --srcLeft;
    }
    char* dst = buffer;
    size_t dstLeft = sizeof(buffer);
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<qsizetype>(dst - buffer));
    iconv_close(cd);
    return out;
}

QString FromUtf16LE(const QByteArray& utf16) {
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QString DecodeCp932(const QByteArray& bytes) {
    return FromUtf16LE(IconvConvert(bytes, "CP932", "UTF-16LE", QByteArray("\xFD\xFF", 2)));
}

QByteArray EncodeCp932(const QString& text) {
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return IconvConvert(utf16, "UTF-16LE", "CP932", QByteArray("?"));
}

// How bytes read as UTF-8: the offset of the first byte that is no part of a character
// (-1: none), how many bad spots (a run of bytes that are no part of a character, however
// long, counts once: one damage, such as a cut or a stray byte, makes one), and how many
// characters of more than one byte.
struct Utf8Scan {
    qsizetype firstBad = -1;
    qsizetype bad = 0;
    qsizetype multiByte = 0;
};

// The length of the well-formed UTF-8 sequence at p (no overlong forms, surrogates or
// code points beyond U+10FFFF); else 0, with the bytes of the cut character that begins
// there (at least 1) in badLength.
int Utf8SequenceLength(const unsigned char* p, qsizetype left, int& badLength) {
    badLength = 1;
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        length = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    for (int i = 1; i < length; ++i) {
        const bool fits = i < left && p[i] >= (i == 1 ? low : 0x80) && p[i] <= (i == 1 ? high : 0xBF);
        if (!fits) {
            badLength = i;
            return 0;
        }
    }
    return length;
}

// Damaged UTF-8 that also decodes as Shift_JIS is told by at most this many bad spots, each
// among at least that many characters of several bytes. Japanese Shift_JIS texts form at
// most 6 such characters around one or two bad spots (a corpus of real and generated text),
// so 8 per spot leaves a margin.
constexpr qsizetype MostDamagedUtf8Spots = 2;
constexpr qsizetype LeastUtf8CharactersPerDamagedSpot = 8;

Utf8Scan ScanUtf8(const QByteArray& bytes, qsizetype from) {
    Utf8Scan scan;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    bool inBadSpot = false;
    for (qsizetype i = from; i < n;) {
        int badLength = 1;
        const int length = Utf8SequenceLength(p + i, n - i, badLength);
        if (length == 0) {
            if (scan.firstBad < 0)
                scan.firstBad = i;
            scan.bad += !inBadSpot;
            inBadSpot = true;
            i += badLength;
            continue;
        }
        inBadSpot = false;
        scan.multiByte += length > 1;
        i += length;
    }
    return scan;
}

bool Refuse(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// UTF-16 text after its mark: false at half a character pair or a NUL.
bool WholeUtf16(const QString& text, QString* error) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const qsizetype offset = 2 + 2 * i;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return Refuse(
                error, QStringLiteral("the file's UTF-16 text is damaged (offset %1 holds half a character)")
                           .arg(offset));
        if (c.isNull())
            return Refuse(error,
                          QStringLiteral("the file holds a NUL character at offset %1, which text does not")
                              .arg(offset));
    }
    return true;
}

} // namespace

QString Utf32Mark(const QByteArray& bytes) {
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)))
        return QStringLiteral("UTF-32LE");
    if (bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32BE");
    return QString();
}

TextEncoding DetectTextEncoding(const QByteArray& bytes) {
    if (bytes.startsWith(kBomUtf16LE))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith(kBomUtf16BE))
        return TextEncoding::Utf16BE;
    if (bytes.startsWith(kBomUtf8))
        return TextEncoding::Utf8Bom;
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

QString DecodeText(const QByteArray& bytes) {
    return DecodeText(bytes, DetectTextEncoding(bytes));
}

QString DecodeText(const QByteArray& bytes, TextEncoding encoding) {
    // The mark is skipped only when it is there, so a caller may force an encoding on
    // bytes without one.
    switch (encoding) {
    case TextEncoding::Utf16LE: {
        QStringDecoder d(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return d.decode(bytes.startsWith(kBomUtf16LE) ? bytes.mid(2) : bytes);
    }
    case TextEncoding::Utf16BE: {
        QStringDecoder d(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return d.decode(bytes.startsWith(kBomUtf16BE) ? bytes.mid(2) : bytes);
    }
    case TextEncoding::Utf8Bom:
    case TextEncoding::Utf8: {
        QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return d.decode(bytes.startsWith(kBomUtf8) ? bytes.mid(3) : bytes);
    }
    case TextEncoding::Cp932:
        return DecodeCp932(bytes);
    }
    return QString();
}

bool DecodeWholeText(const QByteArray& bytes, QString& text, QString* error, TextEncoding* read) {
    text.clear();
    const QString utf32 = Utf32Mark(bytes);
    if (!utf32.isEmpty())
        return Refuse(error, QStringLiteral(
                                 "the file's encoding cannot be read (it begins with the %1 byte-order mark)")
                                 .arg(utf32));
    const TextEncoding encoding = DetectTextEncoding(bytes);
    if (read)
        *read = encoding;
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        // A byte too many or too few shifts every character after it: the rest of the file
        // would read as garbage and be saved back so.
        if (bytes.size() % 2 != 0)
            return Refuse(
                error, QStringLiteral("the file's UTF-16 text is damaged (it holds an odd number of bytes)"));
        const QString decoded = DecodeText(bytes, encoding);
        if (!WholeUtf16(decoded, error))
            return false;
        text = decoded;
        return true;
    }
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        return Refuse(
            error,
            QStringLiteral("the file holds a NUL character at offset %1, which text does not").arg(nul));
    const qsizetype start = encoding == TextEncoding::Utf8Bom ? 3 : 0;
    const Utf8Scan utf8 = ScanUtf8(bytes, start);
    if (utf8.bad == 0) {
        text = DecodeText(bytes, encoding);
        return true;
    }
    const auto damagedUtf8 = [&] {
        return Refuse(error,
                      QStringLiteral("the file's UTF-8 text is damaged (offset %1 is no part of a character)")
                          .arg(utf8.firstBad));
    };
    if (encoding == TextEncoding::Utf8Bom)
        return damagedUtf8();
    qsizetype badCp932 = -1;
    const QByteArray utf16 = IconvConvert(bytes, "CP932", "UTF-16LE", QByteArray(), &badCp932);
    if (badCp932 >= 0) {
        // Neither: the cause names the one the bytes come closer to.
        if (utf8.multiByte >= 2 * utf8.bad)
            return damagedUtf8();
        return Refuse(error,
                      QStringLiteral("the file's text cannot be decoded: it is neither UTF-8 (offset %1) "
                                     "nor Shift_JIS (offset %2)")
                          .arg(utf8.firstBad)
                          .arg(badCp932));
    }
    // Shift_JIS text forms UTF-8 characters by chance (a half-width katakana and the next
    // byte, a kanji's two bytes), short text often with only a bad spot or two between them,
    // so text that is whole Shift_JIS is read so. Only many UTF-8 characters around one or two
    // bad spots are that text damaged (cut or hit by a stray byte): in Shift_JIS no more than
    // a handful come together before a byte that is none.
    if (utf8.bad <= MostDamagedUtf8Spots && utf8.multiByte >= LeastUtf8CharactersPerDamagedSpot * utf8.bad)
        return damagedUtf8();
    text = FromUtf16LE(utf16);
    return true;
}

namespace {

// bytes without the ASCII blanks around them; no blank byte is part of a character in UTF-8
// or Shift_JIS.
QByteArray TrimBlanks(const QByteArray& bytes) {
    qsizetype first = 0;
    qsizetype last = bytes.size();
    const auto blank = [&bytes](qsizetype i) { return bytes.at(i) == ' ' || bytes.at(i) == '\t'; };
    while (first < last && blank(first))
        ++first;
    while (last > first && blank(last - 1))
        --last;
    return bytes.mid(first, last - first);
}

bool HasHighBytes(const QByteArray& bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

std::optional<TextAsRead> TextAsRead::Of(const QByteArray& bytes, TextEncoding encoding) {
    if ((encoding != TextEncoding::Utf8 && encoding != TextEncoding::Cp932) || !HasHighBytes(bytes))
        return std::nullopt;
    TextAsRead read;
    read.m_encoding = encoding;
    read.m_bytes = bytes;
    const auto keep = [&read, encoding](const QByteArray& piece) {
        read.m_pieces.insert(DecodeText(piece, encoding), piece);
    };
    // No byte of a line end, a blank or '=' is part of a character in either encoding, so each
    // line, and each side of its first '=' without the blanks around it (a key and a value
    // as a settings file is rewritten), is whole text of its own.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        keep(line);
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0) {
            keep(TrimBlanks(line.left(equals)));
            keep(TrimBlanks(line.mid(equals + 1)));
        }
    }
    return read;
}

std::optional<QByteArray> TextAsRead::Encode(const QString& text) const {
    if (text == m_unchanged)
        return m_bytes;
    // A piece as read, else encoded anew if the encoding holds it.
    const auto piece = [this](const QString& part, QByteArray& out) {
        const auto kept = m_pieces.constFind(part);
        if (kept != m_pieces.constEnd()) {
            out += kept.value();
            return true;
        }
        const QByteArray encoded = EncodeText(part, m_encoding);
        out += encoded;
        return DecodeText(encoded, m_encoding) == part;
    };
    QByteArray out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const bool cr = line.endsWith(QLatin1Char('\r'));
        if (cr)
            line.chop(1);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (m_pieces.contains(line) || equals < 0) {
            if (!piece(line, out))
                return std::nullopt;
        } else {
            if (!piece(line.left(equals), out))
                return std::nullopt;
            out += '=';
            if (!piece(line.mid(equals + 1), out))
                return std::nullopt;
        }
        if (cr)
            out += '\r';
        if (i + 1 < lines.size())
            out += '\n';
    }
    // Read back as a reader will: the same text in the same encoding, or not written so.
    QString back;
    TextEncoding encoding = m_encoding;
    if (!DecodeWholeText(out, back, nullptr, &encoding) || back != text ||
        (encoding != m_encoding && HasHighBytes(out)))
        return std::nullopt;
    return out;
}

QByteArray EncodeText(const QString& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16LE: {
        QStringEncoder e(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
        return QByteArray(kBomUtf16LE, 2) + QByteArray(e.encode(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder e(QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless);
        return QByteArray(kBomUtf16BE, 2) + QByteArray(e.encode(text));
    }
    case TextEncoding::Utf8Bom:
        return QByteArray(kBomUtf8, 3) + text.toUtf8();
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Cp932:
        return EncodeCp932(text);
    }
    return QByteArray();
}

} // namespace tamvik
