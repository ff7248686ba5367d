/*
 * Builds CSV text row by row over the chosen columns, quoting only the cells NeedsQuotes flags.
 * EncodeText turns the whole text into bytes in one pass, and Write hands those bytes to the
 * atomic writer.
 */
#include "CsvWriter.h"

#include "AtomicFile.h"

#include <QtEndian>
#include <cstring>

namespace {

bool NeedsQuotes(const QString& cell) {
    for (const QChar c : cell)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n'))
            return true;
    return false;
}

} // namespace

QByteArray CsvWriter::Encode(const GridData& data, const std::vector<int>& columns) {
    // An empty list means every column, so a 3-column grid writes columns 0, 1 and 2; listed
    // columns outside the grid come out as empty cells.
    std::vector<int> cols = columns;
    if (cols.empty())
        for (int c = 0; c < data.ColCount(); ++c)
            cols.push_back(c);
    QString text;
    // This is only a capacity guess of 8 characters per cell plus CR LF per row, e.g. 10 rows of 3
    // columns reserve 260 characters; longer text still grows the string.
    text.reserve(data.RowCount() * (static_cast<qsizetype>(cols.size()) * 8 + 2));
    for (int r = 0; r < data.RowCount(); ++r) {
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            const QString& cell = data.Cell(cols[i], r);
            if (NeedsQuotes(cell)) {
                text += QLatin1Char('"');
                for (const QChar c : cell) {
                    // Each quote is doubled, so a"b is written as "a""b".
                    if (c == QLatin1Char('"'))
                        text += QLatin1Char('"');
                    text += c;
                }
                text += QLatin1Char('"');
            } else {
                text += cell;
            }
        }
        text += QLatin1String("\r\n");
    }
    return EncodeText(text);
}

QByteArray CsvWriter::EncodeText(const QString& text) {
    // The size is 2 mark bytes plus 2 bytes per UTF-16 unit, so "ab" becomes FF FE 61 00 62 00.
    QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
    bytes[0] = char(0xFF);
    bytes[1] = char(0xFE);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

bool CsvWriter::Write(const QString& path, const GridData& data, const std::vector<int>& columns,
                      QString* error) {
    return tamvik::WriteFileAtomically(path, Encode(data, columns), -1, error);
}
