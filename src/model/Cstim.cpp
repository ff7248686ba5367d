/*
 * Keeps a project's stimuli as parallel comma lists in one INI section, one item per stimulus in
 * list order: FILENAME, ORGFILENAME, ORGCREATE, ORGUPDATE and COMMENTS, plus ORGFILENAMEESCAPED
 * when needed. Load takes the number of stimuli from FILENAME alone and fills every other field
 * from its own key up to that number, so a shorter list leaves the rest at their defaults. Save
 * writes every key from the current list. The path overloads only wrap the document overloads
 * through ReadEntryFile and WriteEntryFile.
 */
#include "Cstim.h"

#include "IniFile.h"
#include "NumberFormat.h"

#include <algorithm>
#include <stdexcept>

namespace {

const QString KeyFileName = QStringLiteral("FILENAME");
const QString KeyOrgFileName = QStringLiteral("ORGFILENAME");
const QString KeyOrgCreate = QStringLiteral("ORGCREATE");
const QString KeyOrgUpdate = QStringLiteral("ORGUPDATE");
const QString KeyComments = QStringLiteral("COMMENTS");
const QString KeyOrgFileNameEscaped = QStringLiteral("ORGFILENAMEESCAPED");
const QString EscapeLead = QStringLiteral("$\\");

// Only these characters force escaping; a '$' alone does not, so most paths are written unchanged.
bool NeedsEscape(const QString& path) {
    return path.contains(QLatin1Char(',')) || path.contains(QLatin1Char('\r')) ||
           path.contains(QLatin1Char('\n'));
}

// Example: "a,b$" followed by CR LF becomes "a$\cb$\$$\n". The CR LF pair is consumed as one
// character pair, and a lone CR becomes "$\r".
QString EscapePath(const QString& path) {
    QString out;
    out.reserve(path.size() + 8);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c == QLatin1Char('$')) {
            out += QStringLiteral("$\\$");
        } else if (c == QLatin1Char(',')) {
            out += QStringLiteral("$\\c");
        } else if (c == QLatin1Char('\r') && i + 1 < path.size() && path[i + 1] == QLatin1Char('\n')) {
            out += QStringLiteral("$\\n");
            ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("$\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("$\\r");
        } else {
            out += c;
        }
    }
    return out;
}

// Every '$' of an escaped path starts an escape, so reading is left to right and exact.
QString UnescapePath(const QString& item) {
    QString out;
    out.reserve(item.size());
    for (qsizetype i = 0; i < item.size(); ++i) {
        // Needs three characters. The code letter is matched in any case. An unknown code such as
        // "$\x" gives an empty replacement, so the '$' is copied as it stands and the scan goes on
        // at the backslash.
        if (item[i] == QLatin1Char('$') && i + 2 < item.size() && item[i + 1] == QLatin1Char('\\')) {
            const char16_t code = item[i + 2].toLower().unicode();
            // "$\n" always reads back as CR LF, so a lone LF in a source path returns as CR LF.
            const QString replacement = code == u'$'   ? QStringLiteral("$")
                                        : code == u'c' ? QStringLiteral(",")
                                        : code == u'n' ? QStringLiteral("\r\n")
                                        : code == u'r' ? QStringLiteral("\r")
                                                       : QString();
            if (!replacement.isEmpty()) {
                out += replacement;
                i += 2;
                continue;
            }
        }
        out += item[i];
    }
    return out;
}

} // namespace

void CStimulus::Clear() {
    fileName.clear();
    orgFileName.clear();
    comment.clear();
    orgCreateDate = 0;
    orgUpdateDate = 0;
}

void CStimuli::SetCount(int n) {
    // Checked before the resize, so a bad count leaves the list untouched.
    if (n < 0)
        throw std::runtime_error("Invalid size!!");
    m_stimuli.resize(static_cast<size_t>(n));
}

bool CStimuli::Insert(int index) {
    // Only an existing position is accepted: index == GetCount() is refused, so this neither
    // appends nor inserts into an empty list.
    if (index < 0 || index >= GetCount())
        return false;
    m_stimuli.insert(m_stimuli.begin() + index, CStimulus());
    return true;
}

bool CStimuli::Delete(int index) {
    if (index < 0 || index >= GetCount())
        return false;
    m_stimuli.erase(m_stimuli.begin() + index);
    return true;
}

bool CStimuli::Clear() {
    m_stimuli.clear();
    return true;
}

void CStimuli::Load(const QString& path) {
    Clear();
    tamvik::IniFile ini;
    if (ReadEntryFile(path, ini))
        Load(ini);
}

void CStimuli::Load(const tamvik::IniFile& ini) {
    Clear();
    std::vector<QString> items;
    // A missing or empty FILENAME leaves the list empty, whatever the other keys hold.
    SplitList(ini.ReadString(Section, KeyFileName, QString()), items, false);
    if (items.empty())
        return;
    // The list length comes from the file; never let it ask for more than we can number.
    SetCount(static_cast<int>(std::min<size_t>(items.size(), MaxLoadCount)));
    const size_t count = m_stimuli.size();
    for (size_t i = 0; i < count; ++i)
        m_stimuli[i].fileName = items[i];

    // Paths past the stimulus count are ignored; missing ones stay empty.
    SplitList(ini.ReadString(Section, KeyOrgFileName, QString()), items, false);
    const size_t paths = std::min(count, items.size());
    if (ini.ValueExists(Section, KeyOrgFileNameEscaped)) {
        std::vector<bool> escaped(paths, false);
        std::vector<int> positions;
        // Positions that are negative or lie past the read paths are skipped, so a damaged list
        // cannot index out of range.
        SplitIntList(ini.ReadString(Section, KeyOrgFileNameEscaped, QString()), positions, -1);
        for (const int p : positions) {
            if (p >= 0 && static_cast<size_t>(p) < paths)
                escaped[static_cast<size_t>(p)] = true;
        }
        for (size_t i = 0; i < paths; ++i)
            m_stimuli[i].orgFileName = escaped[i] ? UnescapePath(items[i]) : items[i];
    } else {
        // Without the list every path is stored as it stands: "$\c" in "D:\take$\clip.wav"
        // is part of the name.
        for (size_t i = 0; i < paths; ++i)
            m_stimuli[i].orgFileName = items[i];
    }

    // Shares the items vector with the other reads. An item that does not parse gives 0, the same
    // as a missing one.
    auto readDates = [&](const QString& key, double CStimulus::*member) {
        SplitList(ini.ReadString(Section, key, QString()), items, false);
        for (size_t i = 0; i < std::min(count, items.size()); ++i) {
            double value = 0;
            if (!tamvik::ParseReal(items[i], value))
                value = 0;
            m_stimuli[i].*member = value;
        }
    };
    readDates(KeyOrgCreate, &CStimulus::orgCreateDate);
    readDates(KeyOrgUpdate, &CStimulus::orgUpdateDate);

    // Split with unescaping, matching the escaped join in Save, so a comment may hold commas and
    // line breaks.
    SplitList(ini.ReadString(Section, KeyComments, QString()), items, true);
    for (size_t i = 0; i < std::min(count, items.size()); ++i)
        m_stimuli[i].comment = items[i];
}

void CStimuli::Save(tamvik::IniFile& ini) const {
    std::vector<QString> items;
    items.reserve(m_stimuli.size());
    QString value;
    auto writeTexts = [&](const QString& key, auto field, bool escape) {
        items.clear();
        for (const CStimulus& s : m_stimuli)
            items.push_back(field(s));
        JoinList(items, value, escape);
        ini.WriteString(Section, key, value);
    };
    writeTexts(
        KeyFileName, [](const CStimulus& s) { return s.fileName; }, false);
    // Positions are item indices, which equal stimulus indices because every stimulus adds exactly
    // one item.
    std::vector<int> escaped;
    bool literalLead = false;
    items.clear();
    for (const CStimulus& s : m_stimuli) {
        if (NeedsEscape(s.orgFileName)) {
            escaped.push_back(static_cast<int>(items.size()));
            items.push_back(EscapePath(s.orgFileName));
        } else {
            // A path that is not escaped but contains "$\" still makes the key be written, even as
            // an empty list. A path whose position is not listed is read as it stands.
            literalLead = literalLead || s.orgFileName.contains(EscapeLead);
            items.push_back(s.orgFileName);
        }
    }
    JoinList(items, value, false);
    ini.WriteString(Section, KeyOrgFileName, value);
    writeTexts(
        KeyOrgCreate, [](const CStimulus& s) { return tamvik::FormatReal(s.orgCreateDate); }, false);
    writeTexts(
        KeyOrgUpdate, [](const CStimulus& s) { return tamvik::FormatReal(s.orgUpdateDate); }, false);
    writeTexts(
        KeyComments, [](const CStimulus& s) { return s.comment; }, true);
    // Written after the other keys, from the positions gathered above.
    if (!escaped.empty() || literalLead) {
        JoinIntList(escaped, value);
        ini.WriteString(Section, KeyOrgFileNameEscaped, value);
    } else {
        // Without this, saving into an existing file would leave an old position list that
        // unescapes paths which are now stored plainly.
        ini.DeleteKey(Section, KeyOrgFileNameEscaped); // a kept file's list is stale now
    }
}

void CStimuli::Save(const QString& path, bool replace) const {
    WriteEntryFile(path, replace, [this](tamvik::IniFile& ini) { Save(ini); });
}
