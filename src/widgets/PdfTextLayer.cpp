#include "PdfTextLayer.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <tuple>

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

size_t PdfTextLayer::FontOf(const QRawFont& raw) {
    const auto found = std::find(m_fonts.begin(), m_fonts.end(), raw);
    if (found != m_fonts.end())
        return static_cast<size_t>(found - m_fonts.begin());
    m_fonts.push_back(raw);
    return m_fonts.size() - 1;
}

void PdfTextLayer::Record(const QTextLayout& layout) {
    const QString& text = layout.text();
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        // The writer draws a line's glyph runs in the order the line gives them (a
        // right-to-left run beside a left-to-right one in its visual place), each in the order
        // of its glyphs.
        const size_t firstRun = m_runs.size();
        std::vector<QList<QPointF>> positions; // per run of the line
        size_t glyphCount = 0;
        bool noGlyphZero = true;
        for (const QGlyphRun& run : line.glyphRuns()) {
            const QList<quint32> glyphs = run.glyphIndexes();
            Run drawn{FontOf(run.rawFont()), m_glyphs.size(), static_cast<size_t>(glyphs.size())};
            m_glyphs.insert(m_glyphs.end(), glyphs.begin(), glyphs.end());
            m_glyphClusters.resize(m_glyphs.size(), -1);
            glyphCount += drawn.count;
            noGlyphZero = noGlyphZero && !glyphs.contains(0u);
            positions.push_back(run.positions());
            m_runs.push_back(std::move(drawn));
        }

        // The clusters: each character with the glyphs drawn for it, characters that share a
        // glyph (a ligature, a syllable whose vowel sign stands before its consonant) together.
        // A character drawn with no glyph (a joiner) goes with the one before it.
        const int firstCluster = static_cast<int>(m_clusters.size());
        const qsizetype base = m_text.size() - line.textStart();
        m_text += text.mid(line.textStart(), line.textLength());
        const qsizetype end = line.textStart() + line.textLength();

        // Most lines are left-to-right letters, digits and signs without marks, each drawn with
        // a glyph of its own in the order of the characters: told without asking for each.
        const QStringView view = QStringView(text).mid(line.textStart(), line.textLength());
        if (layout.textOption().textDirection() != Qt::RightToLeft && noGlyphZero &&
            glyphCount == static_cast<size_t>(view.size()) &&
            std::all_of(view.begin(), view.end(),
                        [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x300; })) {
            qsizetype at = line.textStart();
            for (size_t r = firstRun; r < m_runs.size(); ++r)
                for (int& c : std::span(m_glyphClusters).subspan(m_runs[r].first, m_runs[r].count)) {
                    c = static_cast<int>(m_clusters.size());
                    m_clusters.push_back({base + at++, 1, 1});
                }
            continue;
        }

        // Otherwise each glyph is found again by its font, index and place.
        std::map<std::tuple<size_t, quint32, qint64, qint64>, std::pair<size_t, size_t>> places;
        auto key = [](size_t font, quint32 glyph, const QPointF& at) {
            return std::tuple(font, glyph, qRound64(at.x() * 64), qRound64(at.y() * 64));
        };
        for (size_t r = firstRun; r < m_runs.size(); ++r)
            for (size_t i = 0; i < m_runs[r].count; ++i)
                // Glyph 0 (a character no font draws) stands for no text.
                if (m_glyphs[m_runs[r].first + i] != 0)
                    places.emplace(key(m_runs[r].font, m_glyphs[m_runs[r].first + i],
                                       positions[r - firstRun].value(static_cast<qsizetype>(i))),
                                   std::pair(r, i));
        for (qsizetype at = line.textStart(); at < end;) {
            const qsizetype next =
                at +
                (text.at(at).isHighSurrogate() && at + 1 < end && text.at(at + 1).isLowSurrogate() ? 2 : 1);
            std::vector<std::pair<size_t, size_t>> glyphs;
            bool drawn = false; // with any glyph, if only glyph 0
            for (const QGlyphRun& run : line.glyphRuns(static_cast<int>(at), static_cast<int>(next - at))) {
                const size_t font = FontOf(run.rawFont());
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < indexes.size(); ++i) {
                    drawn = true;
                    const auto found = places.find(key(font, indexes[i], positions.value(i)));
                    if (found != places.end())
                        glyphs.push_back(found->second);
                }
            }
            if (drawn && glyphs.empty()) { // drawn as no character: no text
                at = next;
                continue;
            }
            int owner = -1;
            for (const auto& [r, i] : glyphs) {
                const int c = m_glyphClusters[m_runs[r].first + i];
                if (c >= 0 && (owner < 0 || c < owner))
                    owner = c;
            }
            if (owner < 0 && glyphs.empty() && static_cast<int>(m_clusters.size()) > firstCluster)
                owner = static_cast<int>(m_clusters.size()) - 1;
            if (owner < 0) {
                owner = static_cast<int>(m_clusters.size());
                m_clusters.push_back({base + at, 0, 0});
            } else if (owner + 1 < static_cast<int>(m_clusters.size())) {
                // The clusters between join this one, their characters standing between.
                for (size_t r = firstRun; r < m_runs.size(); ++r)
                    for (int& c : std::span(m_glyphClusters).subspan(m_runs[r].first, m_runs[r].count))
                        if (c > owner)
                            c = owner;
                m_clusters.resize(static_cast<size_t>(owner) + 1);
            }
            for (const auto& [r, i] : glyphs)
                m_glyphClusters[m_runs[r].first + i] = owner;
            Cluster& cluster = m_clusters[static_cast<size_t>(owner)];
            cluster.length = base + next - cluster.from;
            at = next;
        }
        for (size_t r = firstRun; r < m_runs.size(); ++r)
            for (const int c : std::span(m_glyphClusters).subspan(m_runs[r].first, m_runs[r].count))
                if (c >= 0)
                    ++m_clusters[static_cast<size_t>(c)].glyphs;
    }
}

namespace {

// A stream object of the PDF: where its data stands, and where its length is written (in its
// own dictionary or in an object of its own, as the writer does for page contents).
struct Stream {
    qsizetype dataAt = -1;
    qsizetype length = 0;
    qsizetype lengthAt = -1; // where the number stands
    qsizetype lengthSize = 0;
    bool compressed = false;
};

// The stream of an object as the writer makes it ("<<\n/Length 9 0 R\n/Filter /FlateDecode\n>>
// \nstream\n" or "<< /Length 378 >>\nstream\n"); dataAt -1 when it is not one.
Stream ReadStream(const QByteArray& pdf, const std::vector<qsizetype>& offsets, qsizetype end,
                  qsizetype object) {
    static const QRegularExpression dict(QStringLiteral(
        "^\\d+ 0 obj\\n<<\\s*/Length (\\d+)( 0 R)?\\s*(/Filter /FlateDecode\\s*)?>>\\nstream\\n"));
    static const QRegularExpression number(QStringLiteral("^\\d+ 0 obj\\n(\\d+)\\nendobj"));
    Stream s;
    const auto at = [&](qsizetype n) {
        return n > 0 && n < static_cast<qsizetype>(offsets.size()) && offsets[static_cast<size_t>(n)] >= 0 &&
                       offsets[static_cast<size_t>(n)] < end
                   ? offsets[static_cast<size_t>(n)]
                   : -1;
    };
    const qsizetype start = at(object);
    if (start < 0)
        return s;
    const QRegularExpressionMatch m = dict.match(QString::fromLatin1(pdf.mid(start, 96)));
    if (!m.hasMatch())
        return s;
    s.compressed = m.capturedLength(3) > 0;
    s.length = m.captured(1).toLongLong();
    s.lengthAt = start + m.capturedStart(1);
    s.lengthSize = m.capturedLength(1);
    if (m.capturedLength(2) > 0) {
        const qsizetype lengthObject = at(s.length);
        const QRegularExpressionMatch n = lengthObject < 0
                                              ? QRegularExpressionMatch()
                                              : number.match(QString::fromLatin1(pdf.mid(lengthObject, 48)));
        if (!n.hasMatch())
            return s;
        s.length = n.captured(1).toLongLong();
        s.lengthAt = lengthObject + n.capturedStart(1);
        s.lengthSize = n.capturedLength(1);
    }
    if (start + m.capturedLength() + s.length > end)
        return s;
    s.dataAt = start + m.capturedLength();
    return s;
}

QByteArray Inflated(QByteArrayView data) {
    // qUncompress takes the size first; it grows its buffer when the size given is short.
    const quint32 guess = static_cast<quint32>(std::min<qsizetype>(data.size() * 64, 1 << 28));
    QByteArray sized;
    sized.reserve(data.size() + 4);
    for (int i = 0; i < 4; ++i)
        sized += static_cast<char>((guess >> (24 - 8 * i)) & 0xFF);
    sized += data;
    return qUncompress(sized);
}

// A text object the writer drew ("BT", "/F7 200 Tf ...", one "x y Td <cid> Tj" line per
// glyph, "ET"): its font object and its glyphs' codes, with where each glyph's line stands.
// The codes and lines of every text object stand in two lists, each object's in a stretch.
struct TextObject {
    size_t stream;
    qsizetype font;
    size_t first; // in the lists of codes and lines
    size_t count;
    long run = -1; // the recorded run it draws
};
struct TextObjects {
    std::vector<TextObject> objects;
    std::vector<quint32> codes;
    std::vector<std::pair<qsizetype, qsizetype>> lines; // [start, end) of each glyph's line
};

void ReadTextObjects(const QByteArray& content, size_t stream, TextObjects& read) {
    const QByteArrayView all(content);
    for (qsizetype at = all.indexOf("BT\n"); at >= 0; at = all.indexOf("BT\n", at)) {
        if (at > 0 && all[at - 1] != '\n') {
            at += 3;
            continue;
        }
        TextObject t{stream, -1, read.codes.size(), 0};
        for (at += 3; at < all.size();) {
            qsizetype end = all.indexOf('\n', at);
            end = end < 0 ? all.size() : end + 1;
            const QByteArrayView line = all.sliced(at, end - at);
            if (line.startsWith("ET"))
                break;
            if (line.endsWith("> Tj\n")) {
                // "<hhhh> Tj": the writer's codes are four hex digits.
                quint32 code = 0;
                bool ok = line.size() >= 10 && line[line.size() - 10] == '<';
                for (qsizetype i = line.size() - 9; ok && i < line.size() - 5; ++i) {
                    const char c = static_cast<char>(QChar::toUpper(static_cast<char32_t>(line[i])));
                    ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                    code = code * 16 + static_cast<quint32>(c <= '9' ? c - '0' : c - 'A' + 10);
                }
                if (!ok) {
                    t.font = -1; // not as the writer draws: left alone
                    break;
                }
                read.codes.push_back(code);
                read.lines.emplace_back(at, end);
            } else if (line.startsWith("/F") && line.contains(" Tf")) {
                bool ok = false;
                t.font = line.sliced(2, line.indexOf(' ') - 2).toLongLong(&ok);
                if (!ok)
                    t.font = -1;
            }
            at = end;
        }
        t.count = read.codes.size() - t.first;
        read.objects.push_back(t);
    }
}

// The writer's map of a font's codes to characters.
std::map<quint32, QString> ReadMap(const QString& map) {
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})> (\\[[^\\]]*\\]|<[0-9A-Fa-f]{4}>)"));
    static const QRegularExpression code(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    std::map<quint32, QString> names;
    for (const auto& r : range.globalMatch(map)) {
        const quint32 first = r.captured(1).toUInt(nullptr, 16);
        const quint32 last = r.captured(2).toUInt(nullptr, 16);
        const QString target = r.captured(3);
        auto name = [&](quint32 g, quint32 c) {
            if (c != 0)
                names[g] = QString(QChar(char16_t(c)));
        };
        if (target.startsWith(QLatin1Char('<'))) {
            const quint32 base = target.mid(1, 4).toUInt(nullptr, 16);
            for (quint32 g = first; g <= last; ++g)
                name(g, base + (g - first));
        } else {
            quint32 g = first;
            for (const auto& c : code.globalMatch(target))
                name(g++, c.captured(1).toUInt(nullptr, 16));
        }
    }
    return names;
}

// Whether a text read from glyphs' names is the text printed: the same characters, or the
// same in Unicode's sense (marks of a letter in another order that means the same).
bool ReadsAs(const QString& read, QStringView text) {
    return read == text || read.normalized(QString::NormalizationForm_D) ==
                               text.toString().normalized(QString::NormalizationForm_D);
}

} // namespace

QByteArray PdfTextLayer::Completed(const QByteArray& pdf) const {
    const Xref xref = ReadXref(pdf);
    if (xref.tableAt < 0 || m_runs.empty())
        return pdf;
    static const QRegularExpression contentsOf(
        QStringLiteral("\\n/Type /Page\\n(?:.*\\n)*?/Contents (\\d+) 0 R"));
    static const QRegularExpression mapOf(
        QStringLiteral("^\\d+ 0 obj\\n<< /Type /Font\\n/Subtype /Type0\\n(?:.*\\n)*?/ToUnicode (\\d+) 0 R"));
    // The pages' contents in the order drawn, which is the order the writer wrote them in;
    // the fonts' maps.
    std::vector<std::pair<qsizetype, qsizetype>> contents; // offset, object
    std::map<qsizetype, qsizetype> mapObjects;             // font object -> its map's object
    for (size_t n = 1; n < xref.offsets.size(); ++n) {
        const qsizetype at = xref.offsets[n];
        if (at < 0 || at >= xref.tableAt)
            continue;
        QByteArray object = pdf.mid(at, std::min<qsizetype>(320, xref.tableAt - at));
        if (const qsizetype end = object.indexOf("endobj"); end >= 0)
            object.truncate(end); // the object's own dictionary alone
        const QString head = QString::fromLatin1(object);
        const QRegularExpressionMatch page = contentsOf.match(head);
        if (page.hasMatch()) {
            const qsizetype object = page.captured(1).toLongLong();
            if (object > 0 && object < static_cast<qsizetype>(xref.offsets.size()))
                contents.emplace_back(xref.offsets[static_cast<size_t>(object)], object);
        }
        const QRegularExpressionMatch font = mapOf.match(head);
        if (font.hasMatch())
            mapObjects[static_cast<qsizetype>(n)] = font.captured(1).toLongLong();
    }
    std::sort(contents.begin(), contents.end());
    contents.erase(std::unique(contents.begin(), contents.end()), contents.end());

    std::vector<Stream> streams;
    std::vector<QByteArray> texts; // each content stream's operators
    TextObjects drawn;
    std::vector<TextObject>& objects = drawn.objects;
    for (const auto& [offset, object] : contents) {
        const Stream s = ReadStream(pdf, xref.offsets, xref.tableAt, object);
        if (s.dataAt < 0)
            continue;
        const QByteArrayView data = QByteArrayView(pdf).sliced(s.dataAt, s.length);
        texts.push_back(s.compressed ? Inflated(data) : data.toByteArray());
        streams.push_back(s);
        ReadTextObjects(texts.back(), streams.size() - 1, drawn);
    }

    // The writer's maps, each a stream of its own.
    struct Map {
        Stream stream;
        std::map<quint32, QString> names;
        bool changed = false;
    };
    std::map<qsizetype, Map> maps; // font object -> its map
    for (const auto& [font, object] : mapObjects) {
        Map m{ReadStream(pdf, xref.offsets, xref.tableAt, object), {}};
        if (m.stream.dataAt < 0 || m.stream.compressed)
            continue;
        m.names = ReadMap(QString::fromLatin1(pdf.mid(m.stream.dataAt, m.stream.length)));
        maps.emplace(font, std::move(m));
    }

    // Each text object drawn from the record: the next recorded run whose glyphs it draws with
    // the codes its font gave them before (the writer numbers a font's glyphs once each), each
    // glyph the one the font draws for the character the writer names it by, if any. A
    // text object drawn otherwise (without the record) is left alone; a recorded run the
    // writer drew otherwise (as outlines) is passed over.
    struct Codes {
        std::map<quint32, quint32> glyphOf; // code -> glyph
        std::map<quint32, quint32> codeOf;  // glyph -> code
    };
    std::map<qsizetype, Codes> fonts;
    size_t next = 0;
    for (TextObject& t : objects) {
        const auto map = maps.find(t.font);
        if (map == maps.end())
            continue;
        const std::map<quint32, QString>& written = map->second.names;
        Codes& known = fonts[t.font];
        auto fits = [&](const Run& run) {
            if (run.count != t.count)
                return false;
            Codes seen;
            for (size_t i = 0; i < t.count; ++i) {
                const quint32 code = drawn.codes[t.first + i];
                const quint32 glyph = m_glyphs[run.first + i];
                for (const Codes* c : {&known, &seen}) {
                    const auto g = c->glyphOf.find(code);
                    const auto k = c->codeOf.find(glyph);
                    if ((g != c->glyphOf.end() && g->second != glyph) ||
                        (k != c->codeOf.end() && k->second != code))
                        return false;
                }
                const auto name = written.find(code);
                if (!known.glyphOf.count(code) && !seen.glyphOf.count(code) && name != written.end() &&
                    m_fonts[run.font].glyphIndexesForString(name->second).value(0) != glyph)
                    return false;
                seen.glyphOf[code] = glyph;
                seen.codeOf[glyph] = code;
            }
            return true;
        };
        for (size_t r = next; r < std::min(next + 2, m_runs.size()); ++r)
            if (fits(m_runs[r])) {
                t.run = static_cast<long>(r);
                next = r + 1;
                for (size_t i = 0; i < t.count; ++i) {
                    known.glyphOf[drawn.codes[t.first + i]] = m_glyphs[m_runs[r].first + i];
                    known.codeOf[m_glyphs[m_runs[r].first + i]] = drawn.codes[t.first + i];
                }
                break;
            }
    }

    // Each font's map names a glyph by the characters it first stands for alone, in the order
    // drawn; a glyph never drawn alone keeps the writer's name.
    auto clusterText = [&](int c) {
        const Cluster& cluster = m_clusters[static_cast<size_t>(c)];
        return QStringView(m_text).mid(cluster.from, cluster.length);
    };
    std::map<qsizetype, std::set<quint32>> named; // the codes named from the record
    for (const TextObject& t : objects) {
        const auto map = maps.find(t.font);
        if (t.run < 0 || map == maps.end())
            continue;
        const Run& run = m_runs[static_cast<size_t>(t.run)];
        for (size_t i = 0; i < t.count; ++i) {
            const int c = m_glyphClusters[run.first + i];
            if (c < 0 || m_clusters[static_cast<size_t>(c)].glyphs != 1 ||
                !named[t.font].insert(drawn.codes[t.first + i]).second)
                continue;
            QString& name = map->second.names[drawn.codes[t.first + i]];
            if (name != clusterText(c)) {
                name = clusterText(c).toString();
                map->second.changed = true;
            }
        }
    }

    // What each cluster reads as by its glyphs' names, in the order drawn; a cluster that
    // reads otherwise than its characters gets them in a span around its glyphs, the first
    // piece of it drawn, and the other pieces an empty one. A span is left out where the names
    // read as the characters, marks perhaps in another order of the same meaning (a reader
    // gives a right-to-left span's characters turned round).
    std::vector<QString> read(m_clusters.size());
    for (const TextObject& t : objects) {
        if (t.run < 0 || !maps.count(t.font))
            continue;
        const Run& run = m_runs[static_cast<size_t>(t.run)];
        const std::map<quint32, QString>& names = maps.at(t.font).names;
        for (size_t i = 0; i < t.count; ++i)
            if (m_glyphClusters[run.first + i] >= 0) {
                const auto name = names.find(drawn.codes[t.first + i]);
                read[static_cast<size_t>(m_glyphClusters[run.first + i])] +=
                    name != names.end() ? name->second : QString(QChar(0xFFFF));
            }
    }
    struct Insert {
        qsizetype at;
        QByteArray bytes;
    };
    std::vector<std::vector<Insert>> inserts(streams.size());
    std::vector<bool> spanned(m_clusters.size(), false);
    for (const TextObject& t : objects) {
        if (t.run < 0 || !maps.count(t.font))
            continue;
        const Run& run = m_runs[static_cast<size_t>(t.run)];
        for (size_t i = 0; i < t.count;) {
            const int c = m_glyphClusters[run.first + i];
            size_t j = i + 1;
            while (j < t.count && m_glyphClusters[run.first + j] == c)
                ++j;
            if (c >= 0 && !ReadsAs(read[static_cast<size_t>(c)], clusterText(c))) {
                const QString actual =
                    spanned[static_cast<size_t>(c)] ? QString() : clusterText(c).toString();
                spanned[static_cast<size_t>(c)] = true;
                inserts[t.stream].push_back(
                    {drawn.lines[t.first + i].first, "/Span<</ActualText<FEFF" + Hex(actual) + ">>>BDC\n"});
                inserts[t.stream].push_back({drawn.lines[t.first + j - 1].second, "EMC\n"});
            }
            i = j;
        }
    }

    struct Change {
        qsizetype at;
        qsizetype length;
        QByteArray bytes;
    };
    std::vector<Change> changes;
    for (size_t s = 0; s < streams.size(); ++s) {
        if (inserts[s].empty())
            continue;
        QByteArray content;
        content.reserve(texts[s].size() + static_cast<qsizetype>(inserts[s].size()) * 24);
        qsizetype done = 0;
        for (const Insert& insert : inserts[s]) {
            content += QByteArrayView(texts[s]).sliced(done, insert.at - done);
            content += insert.bytes;
            done = insert.at;
        }
        content += QByteArrayView(texts[s]).sliced(done);
        const QByteArray data = streams[s].compressed ? qCompress(content).mid(4) : content;
        changes.push_back({streams[s].dataAt, streams[s].length, data});
        changes.push_back({streams[s].lengthAt, streams[s].lengthSize, QByteArray::number(data.size())});
    }
    for (const auto& [font, m] : maps) {
        if (!m.changed)
            continue;
        const QString map = QString::fromLatin1(pdf.mid(m.stream.dataAt, m.stream.length));
        const qsizetype tail = map.indexOf(QLatin1String("endcmap"));
        const qsizetype head = map.indexOf(QLatin1String("endcodespacerange"));
        if (tail < 0 || head < 0)
            continue;
        QByteArray rewritten = map.left(head + 18).toLatin1();
        QByteArray entries;
        int count = 0;
        auto flush = [&] {
            if (count > 0)
                rewritten += QByteArray::number(count) + " beginbfchar\n" + entries + "endbfchar\n";
            entries.clear();
            count = 0;
        };
        for (const auto& [code, name] : m.names) {
            if (name.isEmpty())
                continue;
            entries += '<' + QByteArray::number(code, 16).rightJustified(4, '0').toUpper() + "> <" +
                       Hex(name) + ">\n";
            if (++count == 100)
                flush();
        }
        flush();
        rewritten += map.mid(tail).toLatin1();
        changes.push_back({m.stream.dataAt, m.stream.length, rewritten});
        changes.push_back({m.stream.lengthAt, m.stream.lengthSize, QByteArray::number(rewritten.size())});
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
