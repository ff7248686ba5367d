#include "PrintedText.h"

#include "PdfTextLayer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

namespace {

QString RightTrimmed(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

QString LeftTrimmed(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// One line of text laid out unbroken, with the fonts that draw each of its characters.
class LaidOutLine {
public:
    LaidOutLine(const QString& text, const QFont& font, QPaintDevice* device) : m_layout(text, font, device) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        // Every line of a text in the direction the windows lay their cells out in, as the
        // screen shows a cell: a line broken off before a right-to-left word is not turned
        // round on its own.
        option.setTextDirection(QGuiApplication::layoutDirection());
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        m_line.setLineWidth(1e7); // never reached: the line is not broken
        m_layout.endLayout();
    }
    // The tallest of its fonts' ascents, descents and leadings: a fallback font's, when it draws
    // a character.
    double Height() const {
        return m_line.ascent() + m_line.descent() + std::max<qreal>(0, m_line.leading());
    }
    double Width() const { return m_line.naturalTextWidth(); }
    void Draw(QPainter& painter, const QPointF& topLeft, PdfTextLayer* layer) const {
        if (layer)
            layer->Record(m_layout);
        m_layout.draw(&painter, topLeft);
    }

private:
    QTextLayout m_layout;
    QTextLine m_line;
};

} // namespace

PrintedText::PrintedText(const QString& text, const QFont& font, QPaintDevice* device, double width)
    : m_font(font) {
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (width > 0 && QFontMetricsF(font, device).horizontalAdvance(line) > width)
            m_lines << Wrap(line, font, device, width);
        else
            m_lines << line;
    }
    m_heights.reserve(static_cast<size_t>(m_lines.size()));
    for (const QString& line : m_lines)
        m_heights.push_back(LaidOutLine(line, font, device).Height());
}

double PrintedText::Height(int from, int to) const {
    double height = 0;
    for (int i = std::max(0, from); i < std::min(to, LineCount()); ++i)
        height += m_heights[static_cast<size_t>(i)];
    return height;
}

void PrintedText::Draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, int from, int to,
                       PdfTextLayer* layer) const {
    from = std::max(0, from);
    to = std::min(to, LineCount());
    const double block = Height(from, to);
    double y = box.top();
    if (alignment & Qt::AlignBottom)
        y = box.bottom() - block;
    else if (alignment & Qt::AlignVCenter)
        y = box.top() + (box.height() - block) / 2;
    for (int i = from; i < to; ++i) {
        const LaidOutLine line(m_lines[i], m_font, painter.device());
        double x = box.left();
        if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
            x = box.right() - line.Width();
        else if (alignment & Qt::AlignHCenter)
            x = box.left() + (box.width() - line.Width()) / 2;
        line.Draw(painter, QPointF(x, y), layer);
        y += m_heights[static_cast<size_t>(i)];
    }
}

QStringList PrintedText::Wrap(const QString& text, const QFont& font, QPaintDevice* device, double width) {
    const QFontMetricsF metrics(font, device);
    auto fits = [&](const QString& line) { return metrics.horizontalAdvance(RightTrimmed(line)) <= width; };
    QStringList pieces; // each ends where a line may break
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('\\')) {
            pieces << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < text.size())
        pieces << text.mid(start);
    QStringList lines;
    QString line;
    for (const QString& piece : pieces) {
        QString next = line + piece;
        if (!RightTrimmed(line).isEmpty() && !fits(next)) {
            lines << RightTrimmed(line);
            next = LeftTrimmed(piece);
        }
        line = next;
        if (fits(line))
            continue;
        // A word wider than a line: the longest start of it that fits, found from the front
        // (the measures stay as long as a line, however long the word), at least one character.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line);
        qsizetype from = 0;
        while (true) {
            characters.setPosition(from);
            qsizetype cut = characters.toNextBoundary();
            for (qsizetype further; cut < line.size() && (further = characters.toNextBoundary()) > 0 &&
                                    fits(line.mid(from, further - from));)
                cut = further;
            if (cut >= line.size())
                break;
            lines << line.mid(from, cut - from);
            from = cut;
        }
        line = line.mid(from);
    }
    if (!RightTrimmed(line).isEmpty() || lines.isEmpty())
        lines << RightTrimmed(line);
    return lines;
}
