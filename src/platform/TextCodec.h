#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace tamvik {

enum class TextEncoding { Utf16LE, Utf16BE, Utf8Bom, Utf8, Cp932 };

// Detects the encoding of file bytes: by byte-order mark; without one, UTF-8 when the
// bytes are valid UTF-8, else CP932 (the code page of files made on Japanese systems).
TextEncoding DetectTextEncoding(const QByteArray& bytes);
// The name of the UTF-32 byte-order mark the bytes begin with ("UTF-32LE", "UTF-32BE"), or
// empty. UTF-32 is no encoding these files are read in; its little-endian mark begins with
// the UTF-16LE one, so a reader asks this before DetectTextEncoding.
QString Utf32Mark(const QByteArray& bytes);
// Decodes file bytes by DetectTextEncoding; the byte-order mark is not part of the text.
QString DecodeText(const QByteArray& bytes);
QString DecodeText(const QByteArray& bytes, TextEncoding encoding);
// Decodes file bytes only when every byte is part of a character, where DecodeText would
// put replacement characters in: text := the whole text and true, or false with why in error.
// Refused: a UTF-32 mark (UTF-32 is not read); UTF-16 with an odd number of bytes or half a
// character pair; UTF-8 with its mark and a bad byte; without a mark, bytes that are neither
// UTF-8 nor Shift_JIS (CP932), and bytes that are UTF-8 but for one or two bad spots among
// many characters of several bytes (read as Shift_JIS, every character of that damaged UTF-8
// would turn into another; whole Shift_JIS with fewer is read as Shift_JIS); and a NUL
// character, which no text holds (it betrays UTF-16 or UTF-32 without a mark, or a file
// filled with zeros).
// With read given, it gets the encoding the text was read in.
bool DecodeWholeText(const QByteArray& bytes, QString& text, QString* error = nullptr,
                     TextEncoding* read = nullptr);
// Encodes with the byte-order mark of the encoding (none for Utf8 and Cp932).
QByteArray EncodeText(const QString& text, TextEncoding encoding);

// A text read from bytes without a byte-order mark, whose encoding was a guess (UTF-8 when
// the bytes are valid UTF-8, else Shift_JIS): the bytes cannot always tell the two apart
// (damaged UTF-8 can decode whole as Shift_JIS, short Shift_JIS can be valid UTF-8). It
// keeps the bytes as read, so that a rewrite loses none of them whichever way the guess
// went: the text is written back in the encoding it was read in, the unchanged text as the
// very bytes read, and each unchanged line, key and value as its bytes as read (a decode
// and encode would not give them back: Shift_JIS has characters with two codes).
class TextAsRead {
public:
    // The guess behind text read from bytes in encoding (DecodeWholeText); none for bytes with
    // a mark or of ASCII alone, which read the same in every encoding.
    static std::optional<TextAsRead> Of(const QByteArray& bytes, TextEncoding encoding);

    // Says which text (as its owner writes it) stands for the bytes as read unchanged.
    void SetUnchangedText(const QString& text) { m_unchanged = text; }
    // text written back as read (see above); none when the encoding read in cannot hold it
    // so that it reads back as itself (a character Shift_JIS has no code for, or Shift_JIS
    // bytes that would read as UTF-8).
    std::optional<QByteArray> Encode(const QString& text) const;
    TextEncoding Encoding() const { return m_encoding; }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    TextEncoding m_encoding = TextEncoding::Utf8;
    QByteArray m_bytes;
    QString m_unchanged;
    // The text of each line as read (no line end), and of each side of its first '=' without
    // the blanks around it -> its bytes as read.
    QHash<QString, QByteArray> m_pieces;
};

} // namespace tamvik
