#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <vector>

class QTextLayout;

// Completes the text layer of a PDF that Qt's PDF writer made, so that what a reader copies
// or searches is what was printed, cluster for cluster. The writer gives each glyph of a font
// one text for the whole file (the first character below 0x10000 that the font draws with
// it), which cannot say what a glyph stands for where it takes part in several clusters (a
// Devanagari consonant in a syllable and alone, a letter with and without its marks, a
// ligature). The lines drawn, recorded in the order they are drawn, tell which characters
// each glyph stands for, each time it is drawn. Each font's map then names a glyph by what
// it stands for when drawn alone, and a cluster its glyphs' names do not spell is wrapped in
// a marked-content span whose /ActualText gives its characters, as the PDF format provides.
// Text drawn without being recorded, and a PDF not as the writer makes it, are left as they
// came.
class PdfTextLayer {
public:
    // A line laid out and drawn on the PDF, after every line drawn before it: every text of
    // the PDF is drawn through here, in the order drawn.
    void Record(const QTextLayout& layout);

    // The PDF with its text put right; the PDF as it was where it is not as the writer makes
    // it.
    QByteArray Completed(const QByteArray& pdf) const;

private:
    // One glyph run of a line, as the writer draws it: one font's glyphs in the order drawn,
    // a stretch of m_glyphs (and of m_glyphClusters, the cluster each stands in, -1: none told).
    struct Run {
        size_t font; // in m_fonts
        size_t first;
        size_t count;
    };
    // Characters drawn together: a range of m_text.
    struct Cluster {
        qsizetype from;
        qsizetype length;
        int glyphs; // how many glyphs draw it
    };
    size_t FontOf(const QRawFont& raw);

    std::vector<QRawFont> m_fonts;
    std::vector<Run> m_runs;
    std::vector<quint32> m_glyphs;
    std::vector<int> m_glyphClusters;
    std::vector<Cluster> m_clusters;
    QString m_text;
};
