/*
 * Stateless helpers for the result tables. They test whether a cell text reads as a number, turn a
 * subject's ids into text or a column header, cut a path down to its file name, and split a joined
 * key text into items. The format object supplies the texts, the decimal separator and whether IDs
 * are shown as text.
 */
#include "ResultTexts.h"

#include "Csubidpack.h"
#include "NumberFormat.h"

#include <algorithm>

bool IsNumericText(const QString& text, QChar decimalSeparator) {
    // Only the presence of the separator picks the parser. With ',' the text "3,5" is read as a
    // real, while a text without ',' must pass as an integer.
    if (text.contains(decimalSeparator)) {
        double value = 0;
        return tamvik::ParseReal(text, value, decimalSeparator);
    }
    int value = 0;
    return tamvik::ParseInt(text, value);
}

QString SubjectIdText(const ResultFormat& format, std::int32_t id, std::int32_t id2) {
    // -1 marks an absent id: its FF bytes are no characters anyone typed.
    if (format.textSubjectIds)
        return id == kNoSubjectId ? QString() : CSubIDPack().Unpack(id, id2);
    // With numeric IDs every negative id is empty, not only kNoSubjectId.
    return id < 0 ? QString() : tamvik::FormatInt(id);
}

QString SubjectHeader(const ResultFormat& format, const QString& subjectIdText) {
    return subjectIdText.isEmpty() ? format.Text("IDS_16") : format.Text("IDS_17") + subjectIdText;
}

QString SourceFileName(const QString& path) {
    // lastIndexOf gives -1 when neither slash occurs, so mid(0) returns the whole path. For
    // "a\b/c.txt" the cut is 3, giving "c.txt".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

namespace {

bool IsBlankOrControl(QChar c) {
    // Only space and the ASCII control characters count; other Unicode spaces stay part of an
    // item.
    return c.unicode() <= 0x20;
}

} // namespace

// Trace with ',': the text ` a , "b""c" ,` gives "a", then b"c from the quotes, then a final empty
// item for the trailing separator.
QStringList SplitJoinedText(const QString& text, QChar separator) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && IsBlankOrControl(text[i]))
        ++i;
    // An empty or all-blank text gives no items, not one empty item.
    if (i == n)
        return items;
    for (;;) {
        QString item;
        // A quote that is never closed takes the rest of the text as the item.
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != separator && !IsBlankOrControl(text[i]))
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (i < n && IsBlankOrControl(text[i]))
            ++i;
        if (i < n && text[i] == separator) {
            ++i;
            if (i == n) {
                items << QString();
                break;
            }
            while (i < n && IsBlankOrControl(text[i]))
                ++i;
            continue;
        }
        // Text with no separator, such as "a b", still yields two items, "a" and "b".
        if (i >= n)
            break;
        // An item ended at a blank with more text after it: the next item starts there.
    }
    return items;
}
