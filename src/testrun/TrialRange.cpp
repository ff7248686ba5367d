/*
 * Turns trial-range texts into ascending lists of trial numbers and joins such lists back into
 * spans. ExpandTrialRange marks each trial picked in a flag table indexed by trial number and
 * reads it back out in order. CompressTrialRange walks a comma text pairwise, opening a span with
 * '-' and closing it when the next number jumps. A text given to CompressTrialRange is usually the
 * output of ExpandTrialRange.
 */
#include "TrialRange.h"

#include "SelectionText.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// An item's number; 0 when it is not a decimal integer.
int ItemNumber(const QString& text, bool* readable = nullptr) {
    // Any text toInt cannot read, including an empty one, gives 0 and sets readable to false.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (readable)
        *readable = ok;
    return ok ? n : 0;
}

} // namespace

QString ExpandTrialRange(const QString& text, int count) {
    if (count <= 0)
        return {};
    // One flag per trial, with slot 0 unused, so each trial number indexes its own slot and
    // repeats collapse.
    std::vector<bool> chosen(static_cast<size_t>(count) + 1, false);
    // A range written with the ';' list separator of a ',' decimal locale reads alike.
    for (const QString& raw : SplitCommaText(QString(text).replace(QLatin1Char(';'), QLatin1Char(',')))) {
        const QString item = raw.trimmed();
        // A leading '-' is a span with an empty start, not a negative number: "-3" reads as 1-3.
        const int dash = item.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            const int n = ItemNumber(item);
            if (n >= 1 && n <= count)
                chosen[static_cast<size_t>(n)] = true;
            continue;
        }
        bool aReadable = false;
        bool bReadable = false;
        int a = ItemNumber(item.left(dash), &aReadable);
        int b = ItemNumber(item.mid(dash + 1), &bReadable);
        // An open end stretches the span to that edge: with count 8, "5-" marks 5..8.
        if (!aReadable)
            a = 1;
        if (!bReadable)
            b = count;
        // Ends are ordered and clamped: with count 4, "5-2" gives first max(1,2)=2 and last
        // min(4,5)=4, marking 2,3,4.
        const int first = std::max(1, std::min(a, b));
        const int last = std::min(count, std::max(a, b));
        for (int n = first; n <= last; ++n)
            chosen[static_cast<size_t>(n)] = true;
    }
    QStringList out;
    for (int n = 1; n <= count; ++n) {
        if (chosen[static_cast<size_t>(n)])
            out << QString::number(n);
    }
    return out.join(QLatin1Char(','));
}

QString CompressTrialRange(const QString& text, QChar listSeparator) {
    std::vector<QString> items;
    for (const QString& item : SplitCommaText(text)) {
        if (!item.trimmed().isEmpty())
            items.push_back(item.trimmed());
    }
    if (items.empty())
        return {};
    QString out = items.front();
    for (size_t k = 1; k < items.size(); ++k) {
        // Items that are not numbers count as 0.
        const int p = ItemNumber(items[k - 1]);
        const int i = ItemNumber(items[k]);
        // An open span stays open while numbers step by one, and is closed with its last item when
        // a jump comes. "1,2,3,5" gives "1-", "1-", then "1-3,5".
        if (out.endsWith(QLatin1Char('-'))) {
            if (i - p > 1)
                out += items[k - 1] + listSeparator + items[k];
        } else if (i - p < 2) {
            out += QLatin1Char('-');
        } else {
            out += listSeparator + items[k];
        }
    }
    // A span still open at the end closes with the last item: "1,2" becomes "1-2".
    if (out.endsWith(QLatin1Char('-')))
        out += items.back();
    return out;
}
