#pragma once

#include <QByteArray>
#include <QString>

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
bool DecodeWholeText(const QByteArray& bytes, QString& text, QString* error = nullptr);
// Encodes with the byte-order mark of the encoding (none for Utf8 and Cp932).
QByteArray EncodeText(const QString& text, TextEncoding encoding);

} // namespace tamvik
