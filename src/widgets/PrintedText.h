#pragma once

#include <QFont>
#include <QStringList>
#include <vector>

class PdfTextLayer;
class QPainter;
class QPaintDevice;
class QRectF;

// A text as a print draws it: broken into lines no wider than a width, each line as tall as
// the fonts that draw it. A character the font lacks comes from a fallback font, often a
// taller one (Japanese), so a line's height is taken from its laid-out text, never from the
// font's own line spacing; drawn with Draw, the lines stand exactly where they were measured.
class PrintedText {
public:
    PrintedText() = default;
    // The text's own line breaks are kept; a line wider than width breaks further (none when
    // width is not positive).
    PrintedText(const QString& text, const QFont& font, QPaintDevice* device, double width = 0);

    int LineCount() const { return static_cast<int>(m_lines.size()); }
    const QStringList& Lines() const { return m_lines; }
    double LineHeight(int line) const { return m_heights[static_cast<size_t>(line)]; }
    // The height of the lines [from, to).
    double Height(int from, int to) const;
    double Height() const { return Height(0, LineCount()); }

    // Draws the lines [from, to) in box, aligned as given (no vertical alignment: at the top);
    // a PDF's text layer, when given, records them.
    void Draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, int from, int to,
              PdfTextLayer* layer = nullptr) const;
    void Draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment,
              PdfTextLayer* layer = nullptr) const {
        Draw(painter, box, alignment, 0, LineCount(), layer);
    }

    // Breaks one line of text into lines no wider than width: after a space or a path
    // separator, and inside a word only where the word alone is wider than a line, between
    // two characters as drawn (a pair of UTF-16 units or a letter with its marks stays whole).
    static QStringList Wrap(const QString& text, const QFont& font, QPaintDevice* device, double width);

private:
    QFont m_font;
    QStringList m_lines;
    std::vector<double> m_heights;
};
