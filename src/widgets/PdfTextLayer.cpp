#include "PdfTextLayer.h"

#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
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

// The font's PostScript name (its name table's entry 6), as the writer names the font in
// the PDF; spaces and underscores left out, since the writer may change one for the other.
QByteArray PostScriptName(const QRawFont& raw) {
    const QByteArray table = raw.fontTable("name");
    auto u16 = [&](qsizetype at) {
        return at + 2 <= table.size() ? static_cast<quint16>((static_cast<quint8>(table[at]) << 8) |
                                                             static_cast<quint8>(table[at + 1]))
                                      : quint16(0);
    };
    const quint16 count = u16(2);
    const qsizetype strings = u16(4);
    QByteArray name;
    for (qsizetype i = 0; i < count && name.isEmpty(); ++i) {
        const qsizetype record = 6 + i * 12;
        if (u16(record + 6) != 6)
            continue;
        const quint16 platform = u16(record);
        const QByteArray bytes = table.mid(strings + u16(record + 10), u16(record + 8));
        if (platform == 1)
            name = bytes;
        else
            for (qsizetype c = 0; c + 1 < bytes.size(); c += 2)
                name += bytes[c + 1];
    }
    if (name.isEmpty())
        name = raw.familyName().toLatin1();
    return name.replace(' ', "").replace('_', "");
}

} // namespace

PdfTextLayer::Font& PdfTextLayer::FontOf(const QRawFont& raw) {
    for (Font& font : m_fonts)
        if (font.raw.familyName() == raw.familyName() && font.raw.styleName() == raw.styleName())
            return font;
    m_fonts.push_back({raw, PostScriptName(raw), {}, {}, {}});
    return m_fonts.back();
}

void PdfTextLayer::Record(const QTextLayout& layout) {
    // The writer numbers a font's glyphs as it meets them: line by line, each line's runs in
    // the order it draws them (a right-to-left run beside a left-to-right one in its visual
    // place), which is the order of the line's own glyph runs, not that of the characters.
    for (int l = 0; l < layout.lineCount(); ++l)
        for (const QGlyphRun& run : layout.lineAt(l).glyphRuns()) {
            Font& font = FontOf(run.rawFont());
            for (const quint32 glyph : run.glyphIndexes())
                // Glyph 0 (a character no font draws) is never one the writer numbers.
                if (glyph != 0 && !font.numbers.contains(glyph)) {
                    font.glyphs.push_back(glyph);
                    font.numbers.insert(glyph, static_cast<quint32>(font.glyphs.size()));
                }
        }

    // What each glyph stands for, cluster by cluster in the order of the characters. A
    // cluster: the glyphs drawn for one or more characters together. A ligature (ffi) is one
    // glyph that every one of its characters' graphemes is drawn with, in one place.
    const QString& text = layout.text();
    struct Drawn {
        size_t font; // in m_fonts, which may grow meanwhile
        quint32 glyph;
        QPointF at;
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> cluster;
    QString meaning;
    auto name = [&] {
        bool first = true;
        for (const Drawn& d : cluster) {
            Font& font = m_fonts[d.font];
            // The marks drawn with a letter stand in its glyph's name.
            if (d.glyph != 0 && !font.meanings.contains(d.glyph))
                font.meanings.insert(d.glyph, first ? meaning : QString());
            first = false;
        }
    };
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to; (to = characters.toNextBoundary()) > 0; from = to) {
        std::vector<Drawn> drawn;
        for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(from), static_cast<int>(to - from))) {
            const size_t font = static_cast<size_t>(&FontOf(run.rawFont()) - m_fonts.data());
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                drawn.push_back({font, glyphs[i], positions.value(i)});
        }
        if (!drawn.empty() && drawn == cluster) {
            meaning += text.mid(from, to - from);
            continue;
        }
        name();
        cluster = std::move(drawn);
        meaning = text.mid(from, to - from);
    }
    name();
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
    // The writer's maps of glyphs to characters, each a stream "n 0 obj\n<< /Length l >>\n
    // stream\n", looked for only where its object starts: a search on through the file from
    // every object would make a print of many pages take minutes.
    struct Map {
        qsizetype head, stream, dataAt, length;
        QString text;
        std::map<quint32, quint32> named; // glyph number -> character
        int checkable = 0;                // names of a glyph (not 0) by a character (not 0)
        qsizetype object = 0;             // where its object starts
    };
    std::vector<Map> maps;
    for (const qsizetype at : xref.offsets) {
        if (at < 0 || at >= xref.tableAt)
            continue;
        const QByteArrayView start =
            QByteArrayView(pdf).sliced(at, std::min<qsizetype>(72, xref.tableAt - at));
        const qsizetype head = start.indexOf("<< /Length ");
        const qsizetype stream = start.indexOf(" >>\nstream\n");
        if (head < 0 || stream < 0 || head > 24 || stream > head + 24)
            continue;
        bool ok = false;
        const qsizetype length = start.sliced(head + 11, stream - head - 11).toByteArray().toLongLong(&ok);
        const qsizetype dataAt = at + stream + 11;
        if (!ok || length <= 0 || dataAt + length > xref.tableAt)
            continue;
        Map m{at + head, at + stream, dataAt, length, QString::fromLatin1(pdf.mid(dataAt, length)),
              {},        0,           at};
        if (!m.text.contains(QLatin1String("/CMapName /Adobe-Identity-UCS def")))
            continue;
        for (const auto& r : range.globalMatch(m.text)) {
            const quint32 first = r.captured(1).toUInt(nullptr, 16);
            const quint32 last = r.captured(2).toUInt(nullptr, 16);
            const QString target = r.captured(3);
            if (target.startsWith(QLatin1Char('<'))) {
                const quint32 base = target.mid(1, 4).toUInt(nullptr, 16);
                for (quint32 g = first; g <= last; ++g)
                    m.named[g] = base + (g - first);
            } else {
                quint32 g = first;
                for (const auto& c : code.globalMatch(target))
                    m.named[g++] = c.captured(1).toUInt(nullptr, 16);
            }
        }
        for (const auto& [number, character] : m.named)
            m.checkable += number != 0 && character != 0;
        maps.push_back(std::move(m));
    }
    // The writer's composite fonts name their map and the font (its PostScript name), which
    // tells each map's font even where the map names nothing (a font drawn only for
    // characters beyond 16 bits).
    static const QRegularExpression fontDict(
        QStringLiteral("/BaseFont /([^\\s/]+)\\s*/Encoding /Identity-H\\s*/DescendantFonts \\[\\d+ 0 R\\]\\s*"
                       "/ToUnicode (\\d+) 0 R"));
    QHash<qsizetype, QByteArray> mapFonts; // map object's offset -> the font's name
    for (const qsizetype at : xref.offsets) {
        if (at < 0 || at >= xref.tableAt)
            continue;
        const QString head = QString::fromLatin1(
            QByteArrayView(pdf).sliced(at, std::min<qsizetype>(240, xref.tableAt - at)).toByteArray());
        if (!head.contains(QLatin1String("/Subtype /Type0")))
            continue;
        const QRegularExpressionMatch m = fontDict.match(head);
        const qsizetype object = m.hasMatch() ? m.captured(2).toLongLong() : -1;
        if (object > 0 && object < static_cast<qsizetype>(xref.offsets.size())) {
            QByteArray name = m.captured(1).toLatin1();
            name = name.mid(name.indexOf('+') + 1).replace('_', "");
            mapFonts.insert(xref.offsets[static_cast<size_t>(object)], name);
        }
    }

    std::vector<Change> changes;
    for (const Map& m : maps) {
        const QByteArray mapFont = mapFonts.value(m.object);
        const std::map<quint32, quint32>& named = m.named;
        const QString& map = m.text;
        const qsizetype head = m.head, stream = m.stream, dataAt = m.dataAt, length = m.length;
        // The writer's name of a glyph agrees with the record when the character it gives is
        // drawn with the glyph recorded at that number.
        auto agrees = [](const Font& font, quint32 number, quint32 character) {
            const QList<quint32> glyph = font.raw.glyphIndexesForString(QString(QChar(char16_t(character))));
            return !glyph.isEmpty() && glyph.front() == font.glyphs[number - 1];
        };
        // The recorded font of the map's name whose glyphs, in the order drawn, most of the
        // writer's names agree with; any recorded font when the name is not one recorded.
        const Font* match = nullptr;
        int best = 0;
        int candidates = 0;
        for (const Font& font : m_fonts)
            candidates += !mapFont.isEmpty() && font.postScriptName == mapFont;
        for (const Font& font : m_fonts) {
            if (candidates > 0 && font.postScriptName != mapFont)
                continue;
            int agreed = 0;
            int disagreed = 0;
            for (const auto& [number, character] : named) {
                if (number == 0 || character == 0 || number > font.glyphs.size())
                    continue;
                (agrees(font, number, character) ? agreed : disagreed) += 1;
            }
            const bool belongs = agreed > disagreed || (m.checkable == 0 && candidates == 1);
            if (belongs && !font.glyphs.empty() && (!match || agreed - disagreed > best)) {
                match = &font;
                best = agreed - disagreed;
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
            const quint32 number = static_cast<quint32>(i + 1);
            const auto written = named.find(number);
            // A glyph the writer names otherwise than the record, or one whose characters
            // were not told, keeps the writer's name; the others of the font are named still.
            if ((written != named.end() && written->second != 0 &&
                 !agrees(*match, number, written->second)) ||
                !match->meanings.contains(match->glyphs[i]))
                continue;
            // A glyph drawn after the first of its cluster (a mark) has its text in the first's.
            const QString meaning = match->meanings.value(match->glyphs[i]);
            if (names[number] != meaning) {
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
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });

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
