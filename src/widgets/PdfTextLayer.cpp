#include "PdfTextLayer.h"

#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <map>

namespace {

// The cross-reference table: where each object starts (-1 for a free entry), and where the
// table and the number that points at it stand.
struct Xref {
    qsizetype tableAt = -1; // where the table begins ("xref"), -1 when it cannot be read
    qsizetype startAt = -1; // where the number after "startxref" stands
    std::vector<qsizetype> offsets;
};

// The single-section table Qt's writer ends a PDF with.
Xref ReadXref(const QByteArray& pdf) {
    Xref x;
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    if (start < 0)
        return x;
    x.startAt = start + 10;
    bool ok = false;
    const qsizetype table = pdf.mid(x.startAt, 20).split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || table < 0 || !pdf.mid(table).startsWith("xref\n0 "))
        return x;
    const qsizetype countEnd = pdf.indexOf('\n', table + 7);
    const qsizetype count = pdf.mid(table + 7, countEnd - table - 7).trimmed().toLongLong(&ok);
    if (!ok || countEnd < 0 || countEnd + 1 + count * 20 > pdf.size())
        return x;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray entry = pdf.mid(countEnd + 1 + i * 20, 20);
        x.offsets.push_back(entry.endsWith(" n \n") ? entry.left(10).toLongLong() : -1);
    }
    x.tableAt = table;
    return x;
}

QByteArray Hex(const QString& text) {
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

} // namespace

PdfTextLayer::Font& PdfTextLayer::FontOf(const QRawFont& raw) {
    for (Font& font : m_fonts)
        if (font.raw.familyName() == raw.familyName() && font.raw.styleName() == raw.styleName())
            return font;
    m_fonts.push_back({raw, {}, {}});
    return m_fonts.back();
}

void PdfTextLayer::Record(const QTextLayout& layout) {
    const QString& text = layout.text();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to; (to = characters.toNextBoundary()) > 0; from = to) {
        const QString meaning = text.mid(from, to - from);
        bool first = true;
        for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(from), static_cast<int>(to - from))) {
            Font& font = FontOf(run.rawFont());
            for (const quint32 glyph : run.glyphIndexes()) {
                if (!font.meanings.contains(glyph)) {
                    font.glyphs.push_back(glyph);
                    // The marks drawn with a letter stand in its glyph's name.
                    font.meanings.insert(glyph, first ? meaning : QString());
                }
                first = false;
            }
        }
    }
}

QByteArray PdfTextLayer::Completed(const QByteArray& pdf) const {
    const Xref xref = ReadXref(pdf);
    if (xref.tableAt < 0 || m_fonts.empty())
        return pdf;
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})> (\\[[^\\]]*\\]|<[0-9A-Fa-f]{4}>)"));
    static const QRegularExpression code(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    struct Change {
        qsizetype at;
        qsizetype length;
        QByteArray bytes;
    };
    std::vector<Change> changes;
    for (const qsizetype at : xref.offsets) {
        if (at < 0 || at >= xref.tableAt)
            continue;
        // "n 0 obj\n<< /Length l >>\nstream\n" and the writer's map of glyphs to characters.
        const qsizetype head = pdf.indexOf("<< /Length ", at);
        const qsizetype stream = pdf.indexOf(" >>\nstream\n", at);
        if (head < 0 || stream < 0 || head > at + 24 || stream > head + 24)
            continue;
        bool ok = false;
        const qsizetype length = pdf.mid(head + 11, stream - head - 11).toLongLong(&ok);
        const qsizetype dataAt = stream + 11;
        if (!ok || length <= 0 || dataAt + length > xref.tableAt)
            continue;
        const QString map = QString::fromLatin1(pdf.mid(dataAt, length));
        if (!map.contains(QLatin1String("/CMapName /Adobe-Identity-UCS def")))
            continue;
        std::map<quint32, quint32> named; // the writer's: glyph number -> character
        for (const auto& m : range.globalMatch(map)) {
            const quint32 first = m.captured(1).toUInt(nullptr, 16);
            const quint32 last = m.captured(2).toUInt(nullptr, 16);
            const QString target = m.captured(3);
            if (target.startsWith(QLatin1Char('<'))) {
                const quint32 base = target.mid(1, 4).toUInt(nullptr, 16);
                for (quint32 g = first; g <= last; ++g)
                    named[g] = base + (g - first);
            } else {
                quint32 g = first;
                for (const auto& c : code.globalMatch(target))
                    named[g++] = c.captured(1).toUInt(nullptr, 16);
            }
        }
        // The recorded font whose glyphs, in the order drawn, the writer's names agree with.
        const Font* match = nullptr;
        for (const Font& font : m_fonts) {
            bool agrees = !font.glyphs.empty();
            int checked = 0;
            for (const auto& [number, character] : named) {
                if (number == 0 || character == 0 || number > font.glyphs.size())
                    continue;
                const QList<quint32> glyph =
                    font.raw.glyphIndexesForString(QString(QChar(char16_t(character))));
                agrees = agrees && !glyph.isEmpty() && glyph.front() == font.glyphs[number - 1];
                ++checked;
            }
            if (agrees && checked > 0 && named.rbegin()->first <= font.glyphs.size() + 8) {
                match = &font;
                break;
            }
        }
        if (!match)
            continue;
        std::map<quint32, QString> names;
        for (const auto& [number, character] : named)
            if (character != 0)
                names[number] = QString(QChar(char16_t(character)));
        bool changed = false;
        for (size_t i = 0; i < match->glyphs.size(); ++i) {
            const QString meaning = match->meanings.value(match->glyphs[i]);
            const quint32 number = static_cast<quint32>(i + 1);
            if (!meaning.isEmpty() && names[number] != meaning) {
                names[number] = meaning;
                changed = true;
            }
        }
        if (!changed)
            continue;
        QByteArray entries;
        int count = 0;
        QByteArray rewritten = map.left(map.indexOf(QLatin1String("endcodespacerange")) + 18).toLatin1();
        auto flush = [&] {
            if (count > 0)
                rewritten += QByteArray::number(count) + " beginbfchar\n" + entries + "endbfchar\n";
            entries.clear();
            count = 0;
        };
        for (const auto& [number, name] : names) {
            if (name.isEmpty())
                continue;
            entries += '<' + QByteArray::number(number, 16).rightJustified(4, '0').toUpper() + "> <" +
                       Hex(name) + ">\n";
            if (++count == 100)
                flush();
        }
        flush();
        const qsizetype tail = map.indexOf(QLatin1String("endcmap"));
        if (tail < 0)
            continue;
        rewritten += map.mid(tail).toLatin1();
        changes.push_back({head + 11, stream - head - 11, QByteArray::number(rewritten.size())});
        changes.push_back({dataAt, length, rewritten});
    }
    if (changes.empty())
        return pdf;

    // The objects after a change move by what it added; the table says where they now are.
    auto moved = [&](qsizetype at) {
        qsizetype to = at;
        for (const Change& c : changes)
            if (c.at < at)
                to += c.bytes.size() - c.length;
        return to;
    };
    QByteArray out;
    qsizetype done = 0;
    for (const Change& c : changes) {
        out += pdf.mid(done, c.at - done) + c.bytes;
        done = c.at + c.length;
    }
    out += pdf.mid(done, xref.tableAt - done);
    const qsizetype table = out.size();
    const qsizetype countEnd = pdf.indexOf('\n', xref.tableAt + 7);
    out += pdf.mid(xref.tableAt, countEnd + 1 - xref.tableAt);
    for (size_t i = 0; i < xref.offsets.size(); ++i) {
        const QByteArray entry = pdf.mid(countEnd + 1 + static_cast<qsizetype>(i) * 20, 20);
        out += xref.offsets[i] < 0
                   ? entry
                   : QByteArray::number(moved(xref.offsets[i])).rightJustified(10, '0') + entry.mid(10);
    }
    const qsizetype trailer = countEnd + 1 + static_cast<qsizetype>(xref.offsets.size()) * 20;
    out += pdf.mid(trailer, xref.startAt - trailer);
    out += QByteArray::number(table) + "\n%%EOF\n";
    return out;
}
