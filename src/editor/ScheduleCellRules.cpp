#include "ScheduleCellRules.h"

#include "MainWindowTexts.h"
#include "NumberFormat.h"

#include <QLocale>
#include <cmath>

namespace schedulecell {

namespace {

bool IsTime(const QString& header) {
    return header.contains(MainWindowTexts::Ids("IDS_254"));
}

// A whole number of at least 1; 0 for anything else (overflow included).
int WholeAtLeastOne(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 1 ? value : 0;
}

// A whole number gains the separator and "0", a number ending in the separator "0".
QString CompleteDecimal(const QString& text, QChar sep) {
    if (!text.contains(sep))
        return text + sep + QLatin1Char('0');
    if (text.endsWith(sep))
        return text + QLatin1Char('0');
    return text;
}

// Digits from the first that is not zero up to an exponent: what a real keeps of a text.
int SignificantDigits(const QString& text) {
    int digits = 0;
    for (QChar ch : text) {
        if (ch == QLatin1Char('e') || ch == QLatin1Char('E'))
            break;
        if (ch.isDigit() && (digits > 0 || ch != QLatin1Char('0')))
            ++digits;
    }
    return digits;
}

// The project file writes a real with this many significant digits; any text of no more
// digits reads back from it as written.
constexpr int kSavedDigits = 15;

} // namespace

Kind KindOf(const QString& header) {
    if (IsTime(header))
        return Kind::Time;
    if (header.contains(MainWindowTexts::Ids("IDS_258")))
        return Kind::Repeat;
    if (header.contains(QLatin1String("ID")))
        return Kind::Stimulus;
    return Kind::Correct;
}

QString EditText(const QString& cellText) {
    if (cellText == QLatin1String("Infinity"))
        return QStringLiteral("i");
    if (cellText == QLatin1String("Pause"))
        return QStringLiteral("p");
    return cellText;
}

bool AcceptsChar(Kind kind, QChar ch, const QString& rest, QChar sep) {
    if (ch.isDigit() && ch.unicode() < 128)
        return true;
    if (ch == sep)
        return kind == Kind::Time && !rest.contains(sep);
    if (ch == QLatin1Char('i') || ch == QLatin1Char('I'))
        return kind == Kind::Repeat && rest.compare(QLatin1String("i"), Qt::CaseInsensitive) != 0;
    if (ch == QLatin1Char('p') || ch == QLatin1Char('P'))
        return kind == Kind::Time && rest.compare(QLatin1String("p"), Qt::CaseInsensitive) != 0;
    return false;
}

bool AcceptsText(Kind kind, const QString& text, QChar sep) {
    QString typed;
    for (QChar ch : text) {
        if (!AcceptsChar(kind, ch, typed, sep))
            return false;
        typed += ch;
    }
    return true;
}

QString OneDecimal(double value, QChar sep) {
    const double rounded = std::floor(value * 10.0 + 0.5) / 10.0;
    QString text = QString::number(rounded, 'f', 1);
    text.replace(QLatin1Char('.'), sep);
    return text;
}

QString StoredSeconds(double value, QChar sep) {
    // The shortest text that reads back as the same double; no exponent, so the cell
    // holds what could have been typed. Zero loses its sign.
    QString text = QString::number(value == 0.0 ? 0.0 : value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    text.replace(QLatin1Char('.'), sep);
    return text;
}

QString SavedSeconds(const QString& text, QChar sep) {
    if (SignificantDigits(text) <= kSavedDigits)
        return text;
    double value = 0.0;
    double saved = 0.0;
    if (!tamvik::ParseReal(text, value, sep) || !tamvik::ParseReal(tamvik::FormatReal(value), saved))
        return text;
    return StoredSeconds(saved, sep);
}

QString BatchValue(const QString& header, const QString& value, QChar sep) {
    switch (KindOf(header)) {
    case Kind::Time:
        if (value.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Pause");
        return SavedSeconds(CompleteDecimal(value, sep), sep);
    case Kind::Repeat:
        if (value.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Infinity");
        return value;
    case Kind::Stimulus:
    case Kind::Correct:
        return value;
    }
    return value;
}

QString PastedValue(const QString& header, const QString& value, QChar sep) {
    return KindOf(header) == Kind::Time && value != QLatin1String("Pause") ? SavedSeconds(value, sep) : value;
}

Result Normalise(const QString& header, const QString& typed, bool startColumn, QChar sep) {
    if (typed.isEmpty())
        return {EmptyValue(header, sep)};
    switch (KindOf(header)) {
    case Kind::Time: {
        if (typed.contains(QLatin1Char('p'), Qt::CaseInsensitive))
            return {QStringLiteral("Pause")};
        QString text = CompleteDecimal(typed, sep);
        // Only what was completed above is rounded; a typed fraction stays as typed.
        QString plain = text;
        plain.replace(sep, QLatin1Char('.'));
        const double value = plain.toDouble();
        if (text != typed)
            text = OneDecimal(value, sep);
        if (startColumn && value < 1.0)
            text = OneDecimal(1.0, sep);
        return {SavedSeconds(text, sep)};
    }
    case Kind::Repeat:
        if (typed.contains(QLatin1Char('i'), Qt::CaseInsensitive))
            return {QStringLiteral("Infinity")};
        [[fallthrough]];
    case Kind::Stimulus: {
        const int value = WholeAtLeastOne(typed);
        if (value == 0)
            return {QStringLiteral("1"), true};
        return {QString::number(value)};
    }
    case Kind::Correct:
        // Kept as typed: whether the button exists is the schedule check's to say.
        return {typed};
    }
    return {typed};
}

QString EmptyValue(const QString& header, QChar sep) {
    if (IsTime(header))
        return OneDecimal(1.0, sep);
    if (header.contains(MainWindowTexts::Ids("IDS_264")))
        return QStringLiteral("1");
    if (header.contains(MainWindowTexts::Ids("IDS_265")))
        return QStringLiteral("-1");
    return QString();
}

} // namespace schedulecell
