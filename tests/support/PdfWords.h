#pragma once

// The words of a PDF page with their boxes (points from the page's top left), as
// pdftotext finds them.
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

struct PdfWord {
    QString text;
    QRectF box;
};

inline std::vector<PdfWord> PdfWords(const QString& path, int page = 1) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (const auto& m : word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())))
        words.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    return words;
}

// The words of a page lower than `below` (points from the top) that print text, as a cell
// breaks it into lines: each a word of text or a piece of one, in reading order (line by
// line, then left to right). Their texts joined make text without its spaces and line
// breaks when all of it is printed.
inline std::vector<PdfWord> PrintedPieces(const std::vector<PdfWord>& words, QString text, double below) {
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
    std::vector<PdfWord> pieces;
    for (const PdfWord& w : words)
        if (w.box.top() > below && !w.text.isEmpty() && text.contains(w.text))
            pieces.push_back(w);
    std::stable_sort(pieces.begin(), pieces.end(), [](const PdfWord& a, const PdfWord& b) {
        return std::abs(a.box.top() - b.box.top()) > 2 ? a.box.top() < b.box.top()
                                                       : a.box.left() < b.box.left();
    });
    return pieces;
}

// The text of a whole PDF in the order it was drawn, without white space.
inline QString PdfDrawnText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString::fromUtf8(p.readAllStandardOutput()).remove(space);
}

// A text as a reader's copy of it is compared: without white space, each letter composed
// with its marks (a reader may give a letter and its marks as one character or as several:
// the text is the same), without the marks of direction a reader adds, and any control
// character shown, so that a message can tell it.
inline QString ReadableText(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression bidiControls(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"));
    QString readable;
    for (const QChar c :
         QString(text).remove(space).remove(bidiControls).normalized(QString::NormalizationForm_C))
        readable += c.category() == QChar::Other_Control
                        ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                        : QString(c);
    return readable;
}

// Whether the text a PDF reader gives (without white space) holds a printed text: in order,
// or for a text with right-to-left words, which a reader may give in the order they stand
// on the line, each of its words; each letter composed with its marks, as ReadableText.
inline bool HoldsText(QString printed, QString text) {
    static const QRegularExpression bidiControls(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"));
    printed = printed.remove(bidiControls).normalized(QString::NormalizationForm_C);
    text = text.normalized(QString::NormalizationForm_C);
    static const QRegularExpression rightToLeft(QStringLiteral("\\p{Hebrew}|\\p{Arabic}"));
    if (!text.contains(rightToLeft))
        return printed.contains(QString(text).remove(' '));
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
        if (!printed.contains(word))
            return false;
    return true;
}

// A long text: its pattern repeated to a length, in characters as drawn (a character of two
// UTF-16 units counts once).
inline QString Repeated(const QString& pattern, int characters) {
    QString text;
    for (int n = 0; n < characters;)
        for (const char32_t c : pattern.toUcs4()) {
            if (n++ == characters)
                break;
            text += QString::fromUcs4(&c, 1);
        }
    return text;
}
