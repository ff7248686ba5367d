#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <vector>

class QTextLayout;

// Completes the text layer of a PDF that Qt's PDF writer made, so that what a reader copies
// or searches is what was printed. The writer names each glyph of a font by the first
// character below 0x10000 that the font draws with it: a character beyond 16 bits (𠮷) is
// left unnamed, and an ideograph whose glyph a radical shares (長, 日, 山) is named as the
// radical. The lines drawn, recorded in the order they are drawn, tell which characters
// each glyph stands for; the writer numbers a font's glyphs in the order it draws them. A
// glyph whose characters cannot be told keeps the writer's name, and the others of its font
// are named all the same.
class PdfTextLayer {
public:
    // A line laid out and drawn on the PDF, after every line drawn before it: every text of
    // the PDF is drawn through here, so that each font's glyphs are numbered as the writer
    // numbers them.
    void Record(const QTextLayout& layout);

    // The PDF with the names of the recorded fonts' glyphs put right; the PDF as it was where
    // it or its names are not as the writer makes them.
    QByteArray Completed(const QByteArray& pdf) const;

private:
    struct Font {
        QRawFont raw;
        QByteArray postScriptName;        // the name the writer gives the font, to find its map by
        std::vector<quint32> glyphs;      // in the order first drawn: the writer's numbers 1, 2, ...
        QHash<quint32, quint32> numbers;  // glyph -> the writer's number
        QHash<quint32, QString> meanings; // the characters each glyph was drawn for
    };
    Font& FontOf(const QRawFont& raw);

    std::vector<Font> m_fonts;
};
