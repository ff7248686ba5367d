/*
 * Reads and writes a questionnaire as one INI section: NAME, TIME, the term count NTERMS and a key
 * TERMn per term. Each key holds a joined list of item name, question, kind number and, for
 * selection terms, the choices. Load clears first, so a file without the section yields an empty
 * questionnaire stamped with the current time. The editing methods check indices and report bad
 * ones by return value, except SetTermCount, which throws on a negative count.
 */
#include "Cquest.h"

#include "DateTime.h"
#include "IniFile.h"
#include "NumberFormat.h"

#include <cmath>
#include <stdexcept>

using tamvik::IniFile;

namespace {

QString TermKey(int index) {
    return QStringLiteral("TERM") + FormatInteger(index);
}

} // namespace

void CQuestionnaireTerm::Clear() {
    itemName.clear();
    question.clear();
    kind = QuestionnaireTermText;
    choices.clear();
}

void CQuestionnaire::SetTermCount(int n) {
    if (n < 0)
        throw std::runtime_error("invalid number!!");
    // Growing appends default terms (text kind, nothing filled in); shrinking drops terms from the
    // end.
    terms.resize(static_cast<std::size_t>(n));
}

CQuestionnaireTerm* CQuestionnaire::GetTerm(int index) {
    if (index < 0 || index >= GetTermCount())
        return nullptr;
    return &terms[static_cast<std::size_t>(index)];
}

const CQuestionnaireTerm* CQuestionnaire::GetTerm(int index) const {
    // Shares the bounds check of the non-const overload: nullptr outside 0 .. count-1.
    return const_cast<CQuestionnaire*>(this)->GetTerm(index);
}

bool CQuestionnaire::DeleteTerm(int index) {
    if (index < 0 || index >= GetTermCount())
        return false;
    terms.erase(terms.begin() + index);
    return true;
}

bool CQuestionnaire::InsertTerm(int index, int kind) {
    if (kind < QuestionnaireTermText || kind > QuestionnaireTermSelection)
        return false;
    CQuestionnaireTerm term;
    term.kind = kind;
    return InsertTermCopy(index, term);
}

bool CQuestionnaire::InsertTermCopy(int index, const CQuestionnaireTerm& term) {
    if (terms.empty() || index < 0 || index > GetTermCount())
        return false;
    terms.insert(terms.begin() + index, term);
    return true;
}

bool CQuestionnaire::Clear() {
    terms.clear();
    name.clear();
    // Load overwrites this time with the file's TIME, or with 0 when TIME is missing or invalid.
    time = tamvik::NowDays();
    return true;
}

void CQuestionnaire::Load(const QString& path) {
    Clear();
    IniFile ini;
    if (ReadEntryFile(path, ini))
        Load(ini);
}

void CQuestionnaire::Load(const IniFile& ini) {
    Clear();
    name = ini.ReadString(Section, QStringLiteral("NAME"), QString());
    time = ReadEntryTime(ini, Section, QStringLiteral("TIME"));
    const int count = ini.ReadInteger(Section, QStringLiteral("NTERMS"), 0);
    // Each key's number only picks the key to read; terms are pushed in order. With an empty
    // TERM1, TERM0 and TERM2 become terms 0 and 1.
    for (int i : PresentNumberedKeys(ini, Section, QStringLiteral("TERM"), count)) {
        const QString value = ini.ReadString(Section, TermKey(i), QString());
        if (value.isEmpty())
            continue;
        std::vector<QString> items;
        SplitList(value, items, true);
        CQuestionnaireTerm term;
        if (items.size() > 0)
            term.itemName = items[0];
        if (items.size() > 1)
            term.question = items[1];
        if (items.size() > 2) {
            int kind = QuestionnaireTermText;
            // A kind that does not parse or lies outside the known range leaves the term a text
            // term.
            if (tamvik::ParseInt(items[2], kind) && kind >= QuestionnaireTermText &&
                kind <= QuestionnaireTermSelection)
                term.kind = kind;
        }
        // A selection kind can only come from a list of at least three items, so begin()+3 never
        // passes end(); with exactly three there are no choices.
        if (term.kind == QuestionnaireTermSelection)
            term.choices.assign(items.begin() + 3, items.end());
        terms.push_back(std::move(term));
    }
}

void CQuestionnaire::Save(const QString& path, bool replace) const {
    WriteEntryFile(path, replace, [this](IniFile& ini) { Save(ini); });
}

void CQuestionnaire::Save(IniFile& ini) const {
    ini.WriteString(Section, QStringLiteral("NAME"), name);
    ini.WriteFloat(Section, QStringLiteral("TIME"), time);
    if (terms.empty()) {
        // A count left by an earlier questionnaire in the same file would bring its terms back.
        ini.DeleteKey(Section, QStringLiteral("NTERMS"));
        return;
    }
    ini.WriteInteger(Section, QStringLiteral("NTERMS"), GetTermCount());
    for (int i = 0; i < GetTermCount(); ++i) {
        const CQuestionnaireTerm& term = terms[static_cast<std::size_t>(i)];
        // The positions match Load's reading: 0 item name, 1 question, 2 kind, 3 onward choices.
        std::vector<QString> items{term.itemName, term.question, FormatInteger(term.kind)};
        if (term.kind == QuestionnaireTermSelection)
            items.insert(items.end(), term.choices.begin(), term.choices.end());
        QString value;
        // The same flag as SplitList in Load, so a saved list reads back into the same items.
        JoinList(items, value, true);
        ini.WriteString(Section, TermKey(i), value);
    }
}

std::vector<int> PresentNumberedKeys(const IniFile& ini, const QString& section, const QString& prefix,
                                     int count) {
    // A count of 0 or less yields no numbers without consulting the file.
    return count <= 0 ? std::vector<int>{} : ini.NumberedKeys(section, prefix, 0, count - 1);
}

double ReadEntryTime(const IniFile& ini, const QString& section, const QString& key) {
    const double value = ini.ReadFloat(section, key, 0.0);
    // NaN, infinity, 0 and negative values all read as 0; a value of -1 gives 0.
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}
