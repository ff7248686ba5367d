/*
 * Holds a project as parts, each kept as an entry file in a locked work folder: general, terminal
 * info, stimuli, numbered schedules, experiment parameters, numbered responses, instruction,
 * questionnaire and numbered questionnaire results. Open unpacks the archive named by fileName
 * into a scratch project's folder, loads every part there, and only then swaps the result into
 * this project. Save turns each part into entry bytes inside a ProjectSnapshot and hands that to
 * Write. Numbered entries (SCH, RSP, QSR) are read in numeric order and written back renumbered
 * from 0000 in list order.
 */
#include "Cproject.h"

#include "FileCallWatch.h"
#include "IniFile.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace {

// Pads to at least four digits: 7 gives "0007", while 12345 keeps its five because the width is
// only a minimum.
QString Counter(int i) {
    return QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
}

QString Entry(const char* stem) {
    return QLatin1String(stem) + QStringLiteral(".INI");
}

// An entry's bytes as its part writes them into a document of its own.
template <typename Part> QByteArray EntryBytes(const Part& part) {
    tamvik::IniFile ini;
    part.Save(ini);
    return ini.ToBytes();
}

// Orders numbered entries by their number (SCH10000 after SCH9999); names whose middle is
// not a number follow, by upper-cased name.
struct NumberedName {
    QString name;
    QString digits; // without leading zeros; empty for zero
    // Set by NumberedEntries when the middle is made only of the digits 0 to 9.
    bool numeric = false;

    // Numeric names sort before the others. A shorter digit string is the smaller number, so
    // "9999" comes before "10000", and equal lengths compare as text, which then matches numeric
    // order. Ties such as SCH01 and SCH1 (both "1") fall back to the upper-cased name, which puts
    // SCH01 first.
    bool operator<(const NumberedName& o) const {
        if (numeric != o.numeric)
            return numeric;
        if (numeric && digits.size() != o.digits.size())
            return digits.size() < o.digits.size();
        if (numeric && digits != o.digits)
            return digits < o.digits;
        return name.toUpper() < o.name.toUpper();
    }
};

// Throws std::runtime_error with message for an index outside the list. The pointer stays owned by
// the list and is valid only until that entry is erased or the list cleared.
template <typename T> T* At(std::vector<std::unique_ptr<T>>& list, int index, const char* message) {
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw std::runtime_error(message);
    return list[static_cast<size_t>(index)].get();
}

// Unlike At, an index outside the list gives false instead of throwing. Erasing shifts every later
// entry down by one.
template <typename T> bool EraseAt(std::vector<std::unique_ptr<T>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size()))
        return false;
    list.erase(list.begin() + index);
    return true;
}

// An entry named like the lock file would replace the lock of a living work folder.
bool HoldsLockFileEntry(CTmvFile& archive, const QString& path) {
    std::vector<TMVARCHIVEFILEINFO> entries;
    if (!archive.ReadDirectory(path, entries))
        return false; // Unpack reports the bad archive
    // The comparison ignores case, so a name that differs from the lock file's only in letter case
    // also counts.
    return std::any_of(entries.begin(), entries.end(), [](const TMVARCHIVEFILEINFO& e) {
        return CTmvFile::EntryName(e).compare(workfolder::LockFileName, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// random is seeded from std::random_device. Without a temporary base path no project can be made,
// so construction throws.
CProject::CProject() : random(std::random_device{}()) {
    tempPath = workfolder::TempBasePath();
    if (tempPath.isEmpty())
        throw std::runtime_error("cannot get temporaly path!");
}

// Deletes every work file and unlocks the folder. Open relies on this to dispose of its scratch
// project, whichever folder that ends up holding.
CProject::~CProject() {
    DeleteWorkFiles(QStringLiteral("*"), true);
    workfolder::UnlockFolder(workLockFd, workFolder, true);
}

CSchedule* CProject::GetSchedule(int index) {
    return At(schedules, index, "Invalid index for schedule!!");
}

CResponse* CProject::GetResponse(int index) {
    return At(responses, index, "Invalid index for response!!");
}

CQuestionnaireResults* CProject::GetQuestionnaireResults(int index) {
    return At(questionnaireResults, index, "Invalid index for questionnaire response!!");
}

// Only 0 to 4 are accepted. Both general and experimentParameter are set, so the two never
// disagree on the method.
void CProject::SetMethod(int method) {
    if (method < 0 || method > 4)
        throw std::runtime_error("invalid method!!");
    general.SetMethod(method);
    experimentParameter.SetMethod(method);
}

// With dest null, this copies into the schedule at index. With dest given, index is ignored
// (AddSchedule passes -1). The counts are set before the trials, and the trials are assigned only
// when source and dest differ.
bool CProject::CopySchedule(const CSchedule* source, int index, CSchedule* dest) {
    if (!source)
        return false;
    if (!dest) {
        if (index < 0 || index >= GetScheduleCount())
            return false;
        dest = schedules[static_cast<size_t>(index)].get();
    }
    dest->SetTrialCount(source->GetTrialCount());
    dest->SetStimulusCount(source->GetStimulusCount());
    dest->comment = source->comment;
    dest->name = source->name;
    if (source != dest)
        dest->trials = source->trials;
    return true;
}

// Appends, so the new schedule's index is GetScheduleCount() - 1; with a source it starts as a
// copy of it.
CSchedule* CProject::AddSchedule(const CSchedule* source) {
    schedules.push_back(std::make_unique<CSchedule>());
    CSchedule* added = schedules.back().get();
    if (source)
        CopySchedule(source, -1, added);
    return added;
}

bool CProject::DeleteSchedule(int index) {
    return EraseAt(schedules, index);
}

CResponse* CProject::AddResponse() {
    responses.push_back(std::make_unique<CResponse>());
    return responses.back().get();
}

bool CProject::DeleteResponse(int index) {
    return EraseAt(responses, index);
}

CQuestionnaireResults* CProject::AddQuestionnaireResults() {
    questionnaireResults.push_back(std::make_unique<CQuestionnaireResults>());
    return questionnaireResults.back().get();
}

bool CProject::DeleteQuestionnaireResults(int index) {
    return EraseAt(questionnaireResults, index);
}

void CProject::ClearParts() {
    general.Clear();
    terminalInfo.Clear();
    stimuli.Clear();
    ClearSchedules();
    ClearExperimentParameter();
    ClearResponses();
    questionnaire.Clear();
    ClearQuestionnaireResults();
}

// A new work folder must be made first; when that fails, nothing else changes. The fresh identity
// tells this project apart from any earlier state of it.
bool CProject::New() {
    if (!CreateWorkFolder())
        return false;
    fileName.clear();
    loadedFileName.clear();
    decimalSeparator = QLatin1Char('.');
    listSeparator = QLatin1Char(',');
    ClearParts();
    identity = NextIdentity();
    return true;
}

bool CProject::Open() {
    // Everything is read into a second project first, so that a bad archive or entry
    // leaves this one as it was; its destructor removes whichever work folder is left.
    CProject fresh;
    bool loaded = false;
    errorText.clear();
    // The work folder, the unpacking and each Load can throw. The catch restores fileName and
    // rethrows, and this project's parts are never touched before the swap.
    try {
        if (!fresh.CreateWorkFolder())
            errorText = fresh.ErrorText();
        else if (HoldsLockFileEntry(fresh, fileName))
            Fail(fileName, QStringLiteral("the archive holds the lock file of a work folder"));
        else if (!fresh.Unpack(fileName, fresh.workFolder))
            errorText = fresh.ErrorText();
        else
            loaded = true;
        // Order matters: LoadGeneral sets the method that LoadExperimentParameter reads EXP.INI
        // with.
        if (loaded) {
            fresh.LoadGeneral();
            fresh.LoadTerminalInfo();
            fresh.LoadStimuli();
            fresh.LoadSchedules();
            fresh.LoadExperimentParameter();
            fresh.LoadResponses();
            fresh.LoadInstruction();
            fresh.LoadQuestionnaire();
            fresh.LoadQuestionnaireResults();
        }
    } catch (...) {
        // fileName names the archive the caller asked for; it goes back to the last loaded name,
        // so it keeps naming what this project holds.
        fileName = loadedFileName;
        throw;
    }
    if (!loaded) {
        fileName = loadedFileName;
        return false;
    }
    // Only the work folder, its lock, the identity and the parts are exchanged. fresh now owns the
    // old folder, and its destructor deletes it, while fileName and errorText stay with this
    // project.
    SwapContents(fresh);
    loadedFileName = fileName;
    return true;
}

void CProject::SwapContents(CProject& other) {
    std::swap(workFolder, other.workFolder);
    std::swap(workLockFd, other.workLockFd);
    std::swap(identity, other.identity);
    std::swap(general, other.general);
    std::swap(terminalInfo, other.terminalInfo);
    std::swap(stimuli, other.stimuli);
    std::swap(schedules, other.schedules);
    std::swap(experimentParameter, other.experimentParameter);
    std::swap(responses, other.responses);
    std::swap(instruction, other.instruction);
    std::swap(questionnaire, other.questionnaire);
    std::swap(questionnaireResults, other.questionnaireResults);
}

// The snapshot copies the entry bytes of every part at this moment. On failure errorText holds the
// reason and Saved is not called.
bool CProject::Save() {
    errorText.clear();
    const ProjectSnapshot snapshot = TakeSnapshot();
    FileCallWatch watch; // nobody waits on this one
    if (!snapshot.Write(watch, errorText))
        return false;
    Saved(snapshot.archivePath);
    return true;
}

ProjectSnapshot CProject::TakeSnapshot() const {
    ProjectSnapshot into;
    into.workFolder = workFolder;
    into.archivePath = fileName;
    // Of the WAV files only the copies the list names are packed.
    for (int i = 0; i < stimuli.GetCount(); ++i) {
        const CStimulus& s = stimuli[i];
        if (!s.fileName.isEmpty())
            into.copies.push_back({s.fileName, i + 1, s.orgFileName});
    }
    SaveGeneral(into);
    SaveTerminalInfo(into);
    SaveStimuli(into);
    SaveSchedules(into);
    SaveExperimentParameter(into);
    SaveResponses(into);
    SaveInstruction(into);
    SaveQuestionnaire(into);
    SaveQuestionnaireResults(into);
    return into;
}

// Needs a work folder. Unlike the destructor, it leaves the folder locked; only the work files and
// the parts are cleared.
bool CProject::Close() {
    if (workFolder.isEmpty())
        return false;
    DeleteWorkFiles(QStringLiteral("*"), true);
    ClearParts();
    identity = NextIdentity();
    return true;
}

// A process-wide counter: being atomic, it never gives two callers on different threads the same
// value. The first value handed out is 1.
uint64_t CProject::NextIdentity() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// Takes files named prefix + middle + ".INI", ignoring case. For example, "sch0012.ini" gives the
// middle "0012", which is numeric and becomes the digits "12". "SCH.INI" has an empty middle and
// counts as not numeric.
QStringList CProject::NumberedEntries(const QString& prefix) const {
    std::vector<NumberedName> found;
    // Hidden and system files are listed too. The listing is not sorted because the order comes
    // from NumberedName.
    const QStringList files =
        QDir(workFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : files) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive) ||
            !name.endsWith(QStringLiteral(".INI"), Qt::CaseInsensitive) || name.size() < prefix.size() + 4)
            continue;
        NumberedName n{name, name.mid(prefix.size(), name.size() - prefix.size() - 4), false};
        n.numeric = !n.digits.isEmpty() && std::all_of(n.digits.begin(), n.digits.end(),
                                                       [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (n.numeric) {
            qsizetype zeros = 0;
            while (zeros < n.digits.size() && n.digits[zeros] == u'0')
                ++zeros;
            // Stripping leading zeros makes "0012" and "12" the same number. "0000" becomes empty,
            // which sorts as the smallest.
            n.digits.remove(0, zeros);
        }
        found.push_back(std::move(n));
    }
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const NumberedName& n : found)
        names.append(n.name);
    return names;
}

// The exact name is tried first, then the first file that matches it ignoring case (say
// "general.ini" for GENERAL.INI). When nothing matches, the exact path is returned even though no
// such file exists.
QString CProject::ExistingEntryPath(const QString& name) const {
    const QString exact = EntryPath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList files =
        QDir(workFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& file : files) {
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return EntryPath(file);
    }
    return exact;
}

void CProject::LoadGeneral() {
    general.Load(ExistingEntryPath(Entry("GENERAL")));
    SetMethod(general.GetMethod()); // the method EXP.INI is read with
}

void CProject::LoadTerminalInfo() {
    terminalInfo.Load(ExistingEntryPath(Entry("TERM")));
}

void CProject::LoadStimuli() {
    stimuli.Load(ExistingEntryPath(Entry("STIMULI")));
}

// Indexes follow the sorted order, not the file numbers: SCH0003 alone in the folder becomes
// schedule 0.
void CProject::LoadSchedules() {
    ClearSchedules();
    for (const QString& name : NumberedEntries(QStringLiteral("SCH")))
        AddSchedule(nullptr)->Load(EntryPath(name));
}

void CProject::LoadExperimentParameter() {
    experimentParameter.Load(ExistingEntryPath(Entry("EXP")), false);
}

void CProject::LoadResponses() {
    ClearResponses();
    // A response whose Load returns false is removed at once, so the ones kept stay in sorted
    // order without gaps.
    for (const QString& name : NumberedEntries(QStringLiteral("RSP"))) {
        if (!AddResponse()->Load(EntryPath(name)))
            DeleteResponse(GetResponseCount() - 1);
    }
}

void CProject::LoadInstruction() {
    // CInstruction::Load throws, rather than returning false, when the text cannot be read or
    // decoded; Open passes that on.
    instruction.Load(ExistingEntryPath(QStringLiteral("INST.TXT")));
}

void CProject::LoadQuestionnaire() {
    questionnaire.Load(ExistingEntryPath(Entry("QSL")));
}

void CProject::LoadQuestionnaireResults() {
    ClearQuestionnaireResults();
    for (const QString& name : NumberedEntries(QStringLiteral("QSR")))
        AddQuestionnaireResults()->Load(EntryPath(name));
}

void CProject::SaveGeneral(ProjectSnapshot& into) const {
    into.entries.emplace_back(Entry("GENERAL"), EntryBytes(general));
}

void CProject::SaveTerminalInfo(ProjectSnapshot& into) const {
    into.entries.emplace_back(Entry("TERM"), EntryBytes(terminalInfo));
}

void CProject::SaveStimuli(ProjectSnapshot& into) const {
    into.entries.emplace_back(Entry("STIMULI"), EntryBytes(stimuli));
}

void CProject::SaveSchedules(ProjectSnapshot& into) const {
    // Renumbered from SCH0000 in list order, whatever numbers the files had when they were loaded.
    for (int i = 0; i < GetScheduleCount(); ++i)
        into.entries.emplace_back(QStringLiteral("SCH%1.INI").arg(Counter(i)),
                                  EntryBytes(*schedules[static_cast<size_t>(i)]));
}

void CProject::SaveExperimentParameter(ProjectSnapshot& into) const {
    if (experimentParameter.GetMethod() == -1)
        return; // nothing is written without a method, so an EXP.INI left over goes
    into.entries.emplace_back(Entry("EXP"), EntryBytes(experimentParameter));
}

void CProject::SaveResponses(ProjectSnapshot& into) const {
    for (int i = 0; i < GetResponseCount(); ++i)
        into.entries.emplace_back(QStringLiteral("RSP%1.INI").arg(Counter(i)),
                                  EntryBytes(*responses[static_cast<size_t>(i)]));
}

void CProject::SaveInstruction(ProjectSnapshot& into) const {
    // INST.TXT does not go through an IniFile: its bytes are in the encoding that
    // CInstruction::Bytes chooses.
    into.entries.emplace_back(QStringLiteral("INST.TXT"), instruction.Bytes());
}

void CProject::SaveQuestionnaire(ProjectSnapshot& into) const {
    into.entries.emplace_back(Entry("QSL"), EntryBytes(questionnaire));
}

void CProject::SaveQuestionnaireResults(ProjectSnapshot& into) const {
    for (int i = 0; i < GetQuestionnaireResultsCount(); ++i)
        into.entries.emplace_back(QStringLiteral("QSR%1.INI").arg(Counter(i)),
                                  EntryBytes(*questionnaireResults[static_cast<size_t>(i)]));
}
