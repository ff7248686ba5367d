/*
 * Parses INI text into ordered sections of key=value entries, with hash indexes from each
 * case-folded name to the first section or entry of that name, and writes them back as text.
 * Loading decodes the bytes whole and, for a file of guessed encoding, keeps a TextAsRead so that
 * ToBytes can encode the new text the way the file was read. Every look-up folds the name first;
 * erasing shifts positions, so the index it touches is rebuilt. The save mode picks an atomic
 * replace or an in-place rewrite.
 */
#include "IniFile.h"

#include "AtomicFile.h"
#include "NumberFormat.h"
#include "RegularFile.h"
#include "TextCodec.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamvik {

namespace {

// Blanks and control characters of ASCII only: an ideographic space (U+3000) or a no-break
// space ends many a Japanese title or answer and must survive a save and an open.
bool IsAsciiBlank(QChar c) {
    // Code units up to 0x20 cover space, tab, CR and LF, and 0x7F is DEL; U+3000 and U+00A0 lie
    // above and stay.
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}

QStringView TrimAscii(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsAsciiBlank(text[begin]))
        ++begin;
    while (end > begin && IsAsciiBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The look-up form of a section or key name. Names are nearly always ASCII, and upper
// case in entry files: those fold without the Unicode tables.
QString Fold(const QString& name) {
    // A code unit from 0x80 up hands the whole name to Unicode folding; otherwise only A-Z are
    // lowered by hand, and a name without them comes back unchanged, e.g. "DEVICE1" folds to
    // "device1".
    bool hasUpper = false;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80)
            return name.toCaseFolded();
        hasUpper = hasUpper || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    }
    if (!hasUpper)
        return name;
    QString folded = name;
    for (QChar& c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

// See IniFile::NumberedSections.
std::vector<int> NumberedNames(const QStringList& names, const QString& prefix, int first, int last) {
    std::vector<int> found;
    for (const QString& name : names) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // The digits after the prefix: "Device12" with prefix "Device" gives "12" and so 12, while
        // "Device01" gives "01", which is not how QString::number spells 1.
        const QString digits = name.mid(prefix.size());
        int n = 0;
        // Only the plain spelling names the number ("Device01" or "Device+1" does not).
        if (ParseInt(digits, n) && n >= first && n <= last && digits == QString::number(n))
            found.push_back(n);
    }
    // Keys of a section may repeat, so the same number can be found twice; sorting then unique
    // leaves each once, ascending.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace

// A missing file leaves an empty document for UpdateFile to create; an existing one that fails to
// load leaves it empty too, with the cause dropped.
IniFile::IniFile(const QString& path, Encoding writeEncoding) : m_path(path), m_encoding(writeEncoding) {
    if (QFile::exists(path))
        LoadFromFile(path);
}

bool IniFile::LoadFromFile(const QString& path, QString* error) {
    // Cleared first, so a failed read leaves an empty document rather than the previous one.
    Clear();
    QByteArray bytes;
    if (!ReadRegularFile(path, MostTextFileBytes, bytes, error))
        return false;
    return LoadFromBytes(bytes, error);
}

bool IniFile::LoadFromBytes(const QByteArray& bytes, QString* error) {
    // Text that does not decode whole would read as garbage and be saved back so.
    QString text;
    TextEncoding encoding = TextEncoding::Utf16LE;
    if (!DecodeWholeText(bytes, text, error, &encoding)) {
        Clear();
        return false;
    }
    LoadFromText(text);
    // Set after LoadFromText, whose Clear resets m_asRead; the other order would lose the kept
    // bytes.
    m_asRead = TextAsRead::Of(bytes, encoding);
    if (m_asRead)
        m_asRead->SetUnchangedText(ToText());
    return true;
}

void IniFile::LoadFromText(const QString& text) {
    Clear();
    Section* current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    const QStringView all(text);
    while (pos < n) {
        // Lines end with CR LF, LF or a lone CR.
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = TrimAscii(all.mid(pos, end - pos));
        // CR LF counts as one break: for "a\r\nb" end moves from 1 to 2 and the next line starts
        // at 3; a last line without a break ends the loop with pos at n + 1.
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n'))
            ++end;
        pos = end + 1;

        // Only ';' marks a comment: a line such as "#x=1" is read as key "#x".
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = TrimAscii(line.mid(1, line.size() - 2)).toString();
            // A repeated section continues the first one: look-ups would only ever see it.
            const QString folded = Fold(name);
            const auto found = m_sectionIndex.constFind(folded);
            current =
                found != m_sectionIndex.constEnd() ? &m_sections[found.value()] : &AddSection(name, folded);
            continue;
        }
        if (!current)
            continue; // keys before any section belong nowhere
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // -1 is a line without '=', 0 one that starts with it, e.g. "=x".
        if (eq <= 0)
            continue; // no key name: nothing a look-up could find
        const QString key = TrimAscii(line.left(eq)).toString();
        if (key.isEmpty())
            continue;
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
        AddEntry(*current, key, Fold(key), TrimAscii(line.mid(eq + 1)).toString());
    }
}

// A repeated key is written as often as it was read; comments, blank lines and keys before any
// section, which reading dropped, are not written.
QString IniFile::ToText() const {
    QString out;
    for (const Section& s : m_sections) {
        out += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        for (const Entry& e : s.entries)
            out += e.key + QLatin1Char('=') + e.value + QLatin1String("\r\n");
        out += QLatin1String("\r\n");
    }
    return out;
}

QByteArray IniFile::ToBytes() const {
    if (m_asRead) {
        // The encoding the file was read in wins when it can hold the new text; otherwise the
        // chosen encoding with a BOM is used and the guessed one is given up, which
        // LosesBytesAsRead reports beforehand.
        if (const std::optional<QByteArray> bytes = m_asRead->Encode(ToText()))
            return *bytes;
    }
    return EncodeText(ToText(), m_encoding == Encoding::Utf8 ? TextEncoding::Utf8Bom : TextEncoding::Utf16LE);
}

bool IniFile::SaveToFile(const QString& path, QString* error) const {
    if (m_saveMode == SaveMode::InPlace) {
        // Zeroed so that a failure that sets no errno reports EIO rather than a code left by an
        // earlier call.
        errno = 0;
        if (WriteFileInPlace(path, ToBytes()))
            return true;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    return WriteFileAtomically(path, ToBytes(), m_createMode, error);
}

bool IniFile::UpdateFile() const {
    if (m_path.isEmpty())
        return false;
    return SaveToFile(m_path);
}

void IniFile::Section::Reindex() {
    keyIndex.clear();
    // Backwards, so that the first of repeated keys is the one found.
    for (std::size_t i = entries.size(); i-- > 0;)
        keyIndex.insert(Fold(entries[i].key), i);
}

void IniFile::ReindexSections() {
    m_sectionIndex.clear();
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(Fold(m_sections[i].name), i);
}

IniFile::Section& IniFile::AddSection(const QString& name, const QString& folded) {
    m_sectionIndex.insert(folded, m_sections.size());
    m_sections.push_back(Section{name, {}, {}});
    return m_sections.back();
}

void IniFile::AddEntry(Section& section, const QString& key, const QString& folded, const QString& value) {
    // A repeated key is kept (it is written back as it was read) but look-ups find the first.
    if (!section.keyIndex.contains(folded))
        section.keyIndex.insert(folded, section.entries.size());
    section.entries.push_back(Entry{key, value});
}

const IniFile::Section* IniFile::FindSection(const QString& name) const {
    const auto found = m_sectionIndex.constFind(Fold(name));
    return found == m_sectionIndex.constEnd() ? nullptr : &m_sections[found.value()];
}

IniFile::Section* IniFile::FindSection(const QString& name) {
    const auto found = m_sectionIndex.constFind(Fold(name));
    return found == m_sectionIndex.constEnd() ? nullptr : &m_sections[found.value()];
}

const IniFile::Entry* IniFile::FindEntry(const QString& section, const QString& key) const {
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    const auto found = s->keyIndex.constFind(Fold(key));
    return found == s->keyIndex.constEnd() ? nullptr : &s->entries[found.value()];
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const Entry* e = FindEntry(section, key);
    return e ? e->value : def;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const Entry* e = FindEntry(section, key);
    if (!e)
        return def;
    int value = 0;
    if (ParseInt(e->value, value))
        return value;
    // "0x" hex is a bit pattern: 0xFFFFFFFF reads as -1, as a 32-bit integer holds it.
    const QString& t = e->value;
    // t.size() > 2 demands a digit after "0x"; 0x100000000 and above do not fit 32 bits and give
    // def.
    if (t.size() > 2 && t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        bool ok = false;
        const qulonglong hex = digits.toULongLong(&ok, 16);
        // The sign tests keep "0x-1" and "0x+1" out, whatever toULongLong makes of them.
        if (ok && hex <= 0xFFFFFFFFULL && !digits.startsWith(QLatin1Char('+')) &&
            !digits.startsWith(QLatin1Char('-')))
            return static_cast<int>(static_cast<quint32>(hex));
    }
    return def;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    const Entry* e = FindEntry(section, key);
    double value = def;
    if (!e || !ParseReal(e->value, value, QLatin1Char('.')))
        return def;
    return value;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    const Entry* e = FindEntry(section, key);
    int value = 0;
    // ParseInt decides: "2" reads as true, while "yes" or "true" fall back to def.
    if (!e || !ParseInt(e->value, value))
        return def;
    return value != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& text) {
    QString value = text;
    // Each break becomes one blank, so "a\r\nb" is stored as "a  b"; blanks at either end are
    // written but trimmed when the file is read again.
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section* s = FindSection(section);
    if (!s)
        s = &AddSection(section, Fold(section));
    const QString folded = Fold(key);
    const auto found = s->keyIndex.constFind(folded);
    // Only the first entry of a repeated key changes, and the key keeps the spelling it was first
    // given.
    if (found != s->keyIndex.constEnd())
        s->entries[found.value()].value = value;
    else
        AddEntry(*s, key, folded, value);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value) {
    WriteString(section, key, FormatReal(value, QLatin1Char('.')));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    return FindEntry(section, key) != nullptr;
}

QStringList IniFile::ReadSections() const {
    QStringList out;
    for (const Section& s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::ReadSection(const QString& section) const {
    QStringList out;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            out << e.key;
    return out;
}

std::vector<int> IniFile::NumberedSections(const QString& prefix, int first, int last) const {
    // E.g. prefix "Device", 1 to 8, over sections DEVICE3, Device1 and Device01 gives 1 and 3.
    return NumberedNames(ReadSections(), prefix, first, last);
}

std::vector<int> IniFile::NumberedKeys(const QString& section, const QString& prefix, int first,
                                       int last) const {
    return NumberedNames(ReadSection(section), prefix, first, last);
}

QStringList IniFile::ReadSectionValues(const QString& section) const {
    QStringList out;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            out << e.key + QLatin1Char('=') + e.value;
    return out;
}

void IniFile::EraseSection(const QString& section) {
    const auto found = m_sectionIndex.constFind(Fold(section));
    if (found == m_sectionIndex.constEnd())
        return;
    // Erasing shifts every later section down one, so the whole name index is rebuilt.
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(found.value()));
    ReindexSections();
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    Section* s = FindSection(section);
    if (!s)
        return;
    const auto found = s->keyIndex.constFind(Fold(key));
    if (found == s->keyIndex.constEnd())
        return;
    // Only the first entry of the key goes and later entries shift down, hence the rebuild: for a,
    // b, A, deleting "a" leaves "a" found at 1.
    s->entries.erase(s->entries.begin() + static_cast<std::ptrdiff_t>(found.value()));
    // A repeated key of a read file becomes the one found.
    s->Reindex();
}

void IniFile::Clear() {
    // Path, encodings, create mode and save mode stay; dropping m_asRead makes a later save use
    // the chosen encoding.
    m_sections.clear();
    m_sectionIndex.clear();
    m_asRead.reset();
}

} // namespace tamvik
