/*
 * Tests the life cycle of CProject around its archive: New, Open, Save and Close with the work
 * folder each uses, how entries are named, numbered and ordered, and what state a failed open or
 * save leaves. Archives are also built by hand from entry folders with PackFolder to stand for
 * other writers. Two tests run a save in a forked child under a file-size limit, to see how it
 * fails and how the temporary archives such saves leave are removed later.
 */
#include "EntryText.h"
#include "FileSizeSignal.h"
#include "ProjectTestSupport.h"
#include "RadixLocale.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// A project with method 0 and the given schedules, saved to path.
void SaveProject(const QString& path, const QStringList& scheduleNames) {
    // A failed ASSERT returns only from this helper, so the caller then works with a missing or
    // old archive.
    CProject p;
    ASSERT_TRUE(p.New());
    p.SetMethod(0);
    for (const QString& name : scheduleNames) {
        CSchedule* s = p.AddSchedule(nullptr);
        s->name = name;
        s->SetStimulusCount(2);
        s->SetTrialCount(3);
    }
    p.SetFileName(path);
    ASSERT_TRUE(p.Save());
}

// How a save in a process of its own meets a file-size limit of 64 KiB: with the signal's
// default action (the process ends part way, as a killed save does), ignored as the
// program ignores it (the write fails), or halted part way, alive (a save still running).
enum class LimitedSave { Killed, Ignored, Halted };

// Opens the project in a child process, adds a stimulus larger than the limit and
// saves under the limit. The child exits with 0 when the save reported failure.
pid_t SaveInChild(const QString& path, LimitedSave how) {
    // The parent gets the child's pid back at once. The child never returns from here: it saves
    // and leaves through _exit, which skips the exit handlers and stdio flushing it shares with
    // the test process.
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Exit codes: 2 when the project did not open or the stimulus could not be written, 1 when the
    // save claimed success, 0 when it reported failure.
    int code = 2;
    {
        CProject p;
        p.SetFileName(path);
        // When Open fails the name is empty, so the open below fails and the code stays 2.
        QFile wave(p.Open() ? p.GetWorkFolder() + QStringLiteral("STM0002.WAV") : QString());
        // 256 KiB is four times the 64 KiB limit set below, so storing this stimulus in the
        // archive must cross it.
        if (wave.open(QIODevice::WriteOnly) && wave.write(QByteArray(256 * 1024, 'w')) == 256 * 1024) {
            wave.close();
            p.GetStimuli()->SetCount(1);
            (*p.GetStimuli())[0].fileName = QStringLiteral("STM0002.WAV");
            // The default action of SIGXFSZ ends the process with a core dump; a zero core limit
            // keeps the Killed case from leaving one.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (how == LimitedSave::Ignored)
                IgnoreFileSizeSignal();
            // The handler stops the child with SIGSTOP inside the failing write. The parent,
            // waiting with WUNTRACED, then sees a save halted part way with its temporary archive
            // on disk.
            if (how == LimitedSave::Halted)
                std::signal(SIGXFSZ, [](int) { ::raise(SIGSTOP); });
            // The limit is set last, after the 256 KiB file was written, so only the save is held
            // to it.
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            code = p.Save() ? 1 : 0;
        }
    }
    ::_exit(code);
}

// Kills a child that a failed assertion would leave halted.
struct ChildGuard {
    pid_t pid;
    // pid is set to 0 once the child has been reaped, so the destructor never signals a pid that
    // could belong to another process by then.
    ~ChildGuard() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0)
            ::waitpid(pid, nullptr, 0);
    }
};

// Sets both the access and modification time back an hour. AT_SYMLINK_NOFOLLOW changes a link's
// own times rather than its target's.
void AgeByAnHour(const QString& path) {
    const std::time_t then = std::time(nullptr) - 3600;
    const timespec times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Returns the message of a std::exception, or "<no exception>" when nothing is thrown; exceptions
// of other types pass through.
std::string What(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

} // namespace

TEST_F(ProjectTest, SaveWritesTheEntriesAndReopensInASecondProject) {
    CProject p;
    ASSERT_TRUE(p.New());
    p.SetMethod(0);
    CSchedule* schedule = p.AddSchedule(nullptr);
    schedule->name = S("Schedule A");
    schedule->SetStimulusCount(1);
    schedule->SetTrialCount(2);
    p.GetInstruction()->lines = QStringList{S("Listen.")};

    // Without a file name every entry is written, and the save fails.
    EXPECT_FALSE(p.Save());
    // A save without a file name returns false, yet the work folder now holds every entry plus the
    // lock entry, which is never packed.
    EXPECT_EQ(Names(p.GetWorkFolder()),
              (QStringList{S(".tamvik-lock"), S("EXP.INI"), S("GENERAL.INI"), S("INST.TXT"), S("QSL.INI"),
                           S("SCH0000.INI"), S("STIMULI.INI"), S("TERM.INI")}));

    const QString path = Tmp(S("one.tmv"));
    p.SetFileName(path);
    ASSERT_TRUE(p.Save());
    std::vector<TMVARCHIVEFILEINFO> entries;
    EXPECT_EQ(ArchiveNames(path, &entries),
              (QStringList{S("EXP.INI"), S("GENERAL.INI"), S("QSL.INI"), S("SCH0000.INI"), S("STIMULI.INI"),
                           S("TERM.INI"), S("INST.TXT")}));
    // The archive lists entries in a fixed order, not by name: EXP.INI first and INST.TXT last.
    ASSERT_EQ(entries.size(), 7u);
    // The first entry's data begins at byte 7344, which pins the size of everything written before
    // it.
    EXPECT_EQ(entries[0].dataOffset, 7344u);
    // Method 0 is written as METHOD=TRAINING in GENERAL.INI.
    EXPECT_TRUE(ReadEntryText(p.GetWorkFolder() + S("GENERAL.INI")).contains(S("METHOD=TRAINING")));

    CProject q;
    q.SetFileName(path);
    ASSERT_TRUE(q.Open());
    EXPECT_EQ(q.GetMethod(), 0);
    EXPECT_EQ(q.GetExperimentParameter()->GetMethod(), 0);
    ASSERT_EQ(q.GetScheduleCount(), 1);
    EXPECT_EQ(q.GetSchedule(0)->name, S("Schedule A"));
    EXPECT_EQ(q.GetInstruction()->lines, QStringList{S("Listen.")});
    EXPECT_EQ(q.GetFileName(), path);
    // Each opened project unpacks into a work folder of its own.
    EXPECT_NE(q.GetWorkFolder(), p.GetWorkFolder());
}

TEST_F(ProjectTest, ADeletedScheduleLeavesNoStaleEntry) {
    const QString path = Tmp(S("three.tmv"));
    CProject p;
    ASSERT_TRUE(p.New());
    p.SetMethod(1);
    for (const char* name : {"s0", "s1", "s2"}) {
        CSchedule* s = p.AddSchedule(nullptr);
        s->name = S(name);
        s->SetTrialCount(1);
    }
    p.SetFileName(path);
    ASSERT_TRUE(p.Save());
    // Deleting schedule 1 of s0, s1, s2 leaves s0 and s2, saved as SCH0000 and SCH0001 with no
    // gap; the SCH0002 of the first save must not survive.
    ASSERT_TRUE(p.DeleteSchedule(1));
    // Entries are rewritten in place: whatever this save does not write must go, the entry
    // of a cleared method and stray INI and TXT files included, while the stimulus copies
    // the list names stay.
    p.ClearExperimentParameter();
    Write(p.GetWorkFolder() + S("Stray.ini"), "[X]\r\n");
    Write(p.GetWorkFolder() + S("notes.txt"), "x");
    // This stimulus copy goes into the archive, after the other entries and before INST.TXT,
    // because the stimulus list names it.
    Write(p.GetWorkFolder() + S("STM0001.WAV"), "RIFF");
    p.GetStimuli()->SetCount(1);
    (*p.GetStimuli())[0].fileName = S("STM0001.WAV");
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(ArchiveNames(path),
              (QStringList{S("GENERAL.INI"), S("QSL.INI"), S("SCH0000.INI"), S("SCH0001.INI"),
                           S("STIMULI.INI"), S("TERM.INI"), S("STM0001.WAV"), S("INST.TXT")}));

    CProject q;
    q.SetFileName(path);
    ASSERT_TRUE(q.Open());
    ASSERT_EQ(q.GetScheduleCount(), 2);
    EXPECT_EQ(q.GetSchedule(0)->name, S("s0"));
    EXPECT_EQ(q.GetSchedule(1)->name, S("s2"));
}

TEST_F(ProjectTest, NumberedEntriesAreReadInTheOrderOfTheirNumbers) {
    // Entries as another writer may leave them: five-digit counters, mixed case.
    const QString folder = EntryFolder(S("src"), 2);
    // These must be read in numeric order 2, 1000, 9999, 10000, which no text order gives: by text
    // "SCH10000.INI" sorts before "sch9999.ini" with or without regard to case. Each schedule is
    // named after its file, so the order read can be seen.
    const char* names[] = {"SCH10000.INI", "sch9999.ini", "SCH0002.INI", "SCH1000.INI"};
    for (const char* name : names) {
        CSchedule s;
        s.name = S(name);
        s.SetTrialCount(1);
        s.Save(folder + S("/") + S(name), true);
    }
    ASSERT_TRUE(PackFolder(folder, Tmp(S("many.tmv"))));

    CProject p;
    p.SetFileName(Tmp(S("many.tmv")));
    ASSERT_TRUE(p.Open());
    ASSERT_EQ(p.GetScheduleCount(), 4);
    QStringList order;
    for (int i = 0; i < 4; ++i)
        order.append(p.GetSchedule(i)->name);
    EXPECT_EQ(order, (QStringList{S("SCH0002.INI"), S("SCH1000.INI"), S("sch9999.ini"), S("SCH10000.INI")}));

    // Written back with four-digit counters from 0000.
    p.SetFileName(Tmp(S("renumbered.tmv")));
    // Saving renumbers the schedules from SCH0000 in the order they were read.
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(ArchiveNames(Tmp(S("renumbered.tmv"))).filter(S("SCH")),
              (QStringList{S("SCH0000.INI"), S("SCH0001.INI"), S("SCH0002.INI"), S("SCH0003.INI")}));
}

TEST_F(ProjectTest, FixedEntriesAreFoundWhateverTheirCase) {
    CProject p;
    ASSERT_TRUE(p.New());
    p.SetMethod(0);
    p.GetExperimentParameter()->GetTraining()->fontSize = 20;
    p.GetTerminalInfo()->SetTerminalCount(3);
    p.GetStimuli()->SetCount(1);
    (*p.GetStimuli())[0].fileName = S("S0.WAV");
    (*p.GetStimuli())[0].comment = S("kept");
    p.GetQuestionnaire()->name = S("survey");
    p.GetInstruction()->lines = QStringList{S("listen")};
    p.SetFileName(Tmp(S("upper.tmv")));
    ASSERT_TRUE(p.Save());

    // The same entries as another system may spell them.
    const QString folder = Tmp(S("mixed"));
    CTmvFile tmv;
    ASSERT_TRUE(tmv.Unpack(Tmp(S("upper.tmv")), folder));
    // Each fixed entry gets another spelling, and Open must find them all without regard to case.
    const char* renames[][2] = {{"GENERAL.INI", "General.ini"}, {"TERM.INI", "term.INI"},
                                {"STIMULI.INI", "Stimuli.ini"}, {"EXP.INI", "Exp.Ini"},
                                {"QSL.INI", "qsl.ini"},         {"INST.TXT", "Inst.txt"}};
    for (const auto& r : renames)
        ASSERT_TRUE(QFile::rename(folder + S("/") + S(r[0]), folder + S("/") + S(r[1]))) << r[0];
    ASSERT_TRUE(PackFolder(folder, Tmp(S("mixed.tmv"))));

    CProject q;
    q.SetFileName(Tmp(S("mixed.tmv")));
    ASSERT_TRUE(q.Open());
    EXPECT_EQ(q.GetMethod(), 0);
    EXPECT_EQ(q.GetExperimentParameter()->GetTraining()->fontSize, 20);
    EXPECT_EQ(q.GetTerminalInfo()->GetTerminalCount(), 3);
    ASSERT_EQ(q.GetStimuli()->GetCount(), 1);
    EXPECT_EQ((*q.GetStimuli())[0].comment, S("kept"));
    EXPECT_EQ(q.GetQuestionnaire()->name, S("survey"));
    EXPECT_EQ(q.GetInstruction()->lines, QStringList{S("listen")});

    // Saved back under the names of the format, each once.
    ASSERT_TRUE(q.Save());
    // After the save each fixed entry appears once under the standard spelling; the mixed-case
    // files from the unpacked archive are not kept beside them.
    EXPECT_EQ(ArchiveNames(Tmp(S("mixed.tmv"))),
              (QStringList{S("EXP.INI"), S("GENERAL.INI"), S("QSL.INI"), S("STIMULI.INI"), S("TERM.INI"),
                           S("INST.TXT")}));
}

TEST_F(ProjectTest, AFailedOpenKeepsTheOpenProject) {
    const QString good = Tmp(S("good.tmv"));
    SaveProject(good, {S("kept")});

    // Archives that fail at each stage: not an archive, no method, no instruction.
    const QString garbage = Tmp(S("garbage.tmv"));
    Write(garbage, "not an archive at all");
    ASSERT_TRUE(PackFolder(EntryFolder(S("nomethod"), -1), Tmp(S("nomethod.tmv"))));
    const QString noInstruction = EntryFolder(S("noinst"), 1);
    QFile::remove(noInstruction + S("/INST.TXT"));
    ASSERT_TRUE(PackFolder(noInstruction, Tmp(S("noinst.tmv"))));

    CProject p;
    p.SetFileName(good);
    ASSERT_TRUE(p.Open());
    const QString folder = p.GetWorkFolder();
    const QStringList before = Names(folder);

    // Open answers false for an unreadable or missing archive and throws for one it can read but
    // whose entries it refuses. Either way the file name, work folder, its files and the loaded
    // project must stay as they were.
    const struct {
        const char* file;
        const char* error; // "" when Open answers false
    } cases[] = {
        {"garbage.tmv", ""},
        {"missing.tmv", ""},
        {"nomethod.tmv", "invalid method!!"},
        {"noinst.tmv", "Cannot open file"},
    };
    for (const auto& c : cases) {
        p.SetFileName(Tmp(S(c.file)));
        // A non-empty error text means the case must throw with that text somewhere in its
        // message.
        if (*c.error)
            EXPECT_NE(What([&] { p.Open(); }).find(c.error), std::string::npos) << c.file;
        else
            EXPECT_FALSE(p.Open()) << c.file;
        EXPECT_EQ(p.GetFileName(), good) << c.file;
        EXPECT_EQ(p.GetWorkFolder(), folder) << c.file;
        EXPECT_EQ(Names(folder), before) << c.file;
        EXPECT_EQ(p.GetMethod(), 0) << c.file;
        EXPECT_EQ(p.GetExperimentParameter()->GetMethod(), 0) << c.file;
        ASSERT_EQ(p.GetScheduleCount(), 1) << c.file;
        EXPECT_EQ(p.GetSchedule(0)->name, S("kept")) << c.file;
    }
    // Only the open project's work folder is left.
    EXPECT_EQ(Names(Base()), QStringList{QFileInfo(folder.chopped(1)).fileName()});
}

TEST_F(ProjectTest, AFailedSaveLeavesTheOldArchive) {
    const QString path = Tmp(S("keep.tmv"));
    SaveProject(path, {S("old")});
    const QByteArray before = Bytes(path);

    CProject p;
    p.SetFileName(path);
    ASSERT_TRUE(p.Open());
    p.GetSchedule(0)->name = S("new");
    // A stimulus copy of 4 GiB cannot be stored: the pack fails part way.
    const QString huge = p.GetWorkFolder() + S("STM0001.WAV");
    const int fd = ::open(QFile::encodeName(huge).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 4LL keeps the product in long long: 4 * 1024 * 1024 * 1024 is 4294967296, past the range of
    // a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, 4LL * 1024 * 1024 * 1024), 0);
    ::close(fd);
    p.GetStimuli()->SetCount(1);
    (*p.GetStimuli())[0].fileName = S("STM0001.WAV");
    EXPECT_FALSE(p.Save());
    EXPECT_EQ(Bytes(path), before);
    // The filter also catches a temporary archive, whose name holds keep.tmv, so only the real
    // archive may remain.
    EXPECT_EQ(Names(Tmp(S(""))).filter(S("keep")), QStringList{S("keep.tmv")})
        << "a temporary archive was left";
}

TEST_F(ProjectTest, AccessorsRefuseBadIndicesAndMethods) {
    CProject p;
    ASSERT_TRUE(p.New());
    // 3 is accepted. The 5 and -1 below throw and leave 3 in place in both the project and its
    // experiment parameter.
    p.SetMethod(3);
    // One of each is added, so only index 0 is valid and both 1 and -1 are refused.
    p.AddSchedule(nullptr);
    p.AddResponse();
    p.AddQuestionnaireResults();
    const struct {
        std::function<void()> call;
        const char* message;
    } throwing[] = {
        {[&] { p.GetSchedule(1); }, "Invalid index for schedule!!"},
        {[&] { p.GetSchedule(-1); }, "Invalid index for schedule!!"},
        {[&] { p.GetResponse(1); }, "Invalid index for response!!"},
        {[&] { p.GetResponse(-1); }, "Invalid index for response!!"},
        {[&] { p.GetQuestionnaireResults(1); }, "Invalid index for questionnaire response!!"},
        {[&] { p.GetQuestionnaireResults(-1); }, "Invalid index for questionnaire response!!"},
        {[&] { p.SetMethod(5); }, "invalid method!!"},
        {[&] { p.SetMethod(-1); }, "invalid method!!"},
    };
    for (const auto& t : throwing)
        EXPECT_EQ(What(t.call), t.message);
    EXPECT_EQ(p.GetMethod(), 3);
    EXPECT_EQ(p.GetExperimentParameter()->GetMethod(), 3);

    // A delete with a bad index answers false instead of throwing, and all three counts stay at 1.
    EXPECT_FALSE(p.DeleteSchedule(1));
    EXPECT_FALSE(p.DeleteResponse(-1));
    EXPECT_FALSE(p.DeleteQuestionnaireResults(1));
    EXPECT_EQ(p.GetScheduleCount() + p.GetResponseCount() + p.GetQuestionnaireResultsCount(), 3);
}

TEST_F(ProjectTest, CopyAndAddSchedule) {
    CProject p;
    CSchedule source;
    source.name = S("n");
    source.comment = S("c");
    source.SetStimulusCount(3);
    source.SetTrialCount(2);
    source.trials[1].stimuli = {3, 2, 1};
    source.trials[1].repeatCount = -1;

    // AddSchedule with a source appends a copy equal to it; with nullptr it appends a default
    // schedule.
    CSchedule* copy = p.AddSchedule(&source);
    EXPECT_EQ(*copy, source);
    CSchedule* empty = p.AddSchedule(nullptr);
    EXPECT_EQ(*empty, CSchedule());

    // CopySchedule into an existing index returns true and leaves a schedule equal to the source.
    // With two schedules held, index 2 is refused, as is a null source.
    EXPECT_TRUE(p.CopySchedule(copy, 0, copy));
    EXPECT_EQ(*copy, source);
    EXPECT_FALSE(p.CopySchedule(&source, 2, nullptr));
    EXPECT_FALSE(p.CopySchedule(nullptr, 0, nullptr));
    EXPECT_TRUE(p.CopySchedule(&source, 1, nullptr));
    EXPECT_EQ(*p.GetSchedule(1), source);
}

TEST_F(ProjectTest, NewAndCloseKeepWhatTheyShould) {
    CProject p;
    // A fresh project has no work folder until New or Open, so Close and Save both answer false.
    EXPECT_FALSE(p.Close()) << "no work folder yet";
    EXPECT_FALSE(p.Save());

    const QString path = Tmp(S("p.tmv"));
    SaveProject(path, {S("a")});
    p.SetFileName(path);
    ASSERT_TRUE(p.Open());
    p.GetInstruction()->lines = QStringList{S("kept")};
    const QString folder = p.GetWorkFolder();
    // Close removes the work folder, clears the schedules and sets the method back to -1. It keeps
    // the file name and the instruction lines, and a second Close answers false.
    ASSERT_TRUE(p.Close());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(p.GetWorkFolder(), QString());
    EXPECT_EQ(p.GetFileName(), path);
    EXPECT_EQ(p.GetScheduleCount(), 0);
    EXPECT_EQ(p.GetMethod(), -1);
    EXPECT_EQ(p.GetExperimentParameter()->GetMethod(), -1);
    EXPECT_EQ(p.GetInstruction()->lines, QStringList{S("kept")});
    EXPECT_FALSE(p.Close());

    // New clears the file name and makes a new work folder, still keeping the instruction lines.
    ASSERT_TRUE(p.New());
    EXPECT_EQ(p.GetFileName(), QString());
    EXPECT_EQ(p.GetInstruction()->lines, QStringList{S("kept")});
    EXPECT_TRUE(QFileInfo(p.GetWorkFolder()).isDir());
}

TEST_F(ProjectTest, AResponseItsReaderRefusesIsDropped) {
    const QString src = EntryFolder(S("src"), 0);
    // RSP0001 lacks ID and RESPONSE, so its reader refuses it and it is left out. The other two
    // take indices 0 and 1 with dates 1 and 3.
    WriteEntry(src + S("/RSP0000.INI"), S("[RESPONSE]\nDATE=1\nID=5\nRESPONSE=a\n"));
    WriteEntry(src + S("/RSP0001.INI"), S("[RESPONSE]\nDATE=2\n"));
    WriteEntry(src + S("/RSP0002.INI"), S("[RESPONSE]\nDATE=3\nID=7\nRESPONSE=b\n"));
    ASSERT_TRUE(PackFolder(src, Tmp(S("r.tmv"))));

    CProject p;
    p.SetFileName(Tmp(S("r.tmv")));
    ASSERT_TRUE(p.Open());
    ASSERT_EQ(p.GetResponseCount(), 2);
    EXPECT_EQ(p.GetResponse(0)->date, 1.0);
    EXPECT_EQ(p.GetResponse(1)->date, 3.0);
}

TEST_F(ProjectTest, EntriesUseAPointWhateverTheUsersLocale) {
    const QLocale before;
    // German uses a comma as decimal point, yet the entry must still hold "0.5" and read back as
    // 0.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The C library's locale too: a session may bring one whose decimal point is several bytes.
    RadixLocale radix;
    // Without such a C locale the test runs with only the Qt locale changed.
    if (!radix.active())
        std::printf("note: only the Qt locale is set; no multi-byte decimal point locale available\n");
    CProject p;
    ASSERT_TRUE(p.New());
    p.SetMethod(0);
    CSchedule* s = p.AddSchedule(nullptr);
    s->SetStimulusCount(1);
    s->SetTrialCount(1);
    s->trials[0].responseWait = 0.5;
    p.SetFileName(Tmp(S("de.tmv")));
    ASSERT_TRUE(p.Save());
    EXPECT_TRUE(ReadEntryText(p.GetWorkFolder() + S("SCH0000.INI")).contains(S("0.5")));
    // The save must leave the Qt default locale as it was set.
    EXPECT_EQ(QLocale().decimalPoint(), S(","));

    CProject q;
    q.SetFileName(Tmp(S("de.tmv")));
    ASSERT_TRUE(q.Open());
    EXPECT_EQ(q.GetSchedule(0)->trials[0].responseWait, 0.5);
    QLocale::setDefault(before);
}

// A file-size limit makes the write fail: the save says so and leaves the old archive,
// and the process goes on.
TEST_F(ProjectTest, ASaveOverTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
    // The archive gets a folder of its own, so any leftover temporary archive is seen beside it.
    ASSERT_TRUE(QDir().mkdir(Tmp(S("projects"))));
    const QString path = Tmp(S("projects/study.tmv"));
    SaveProject(path, {S("s")});
    const QByteArray saved = Bytes(path);
    // With SIGXFSZ ignored, the write over the limit fails with EFBIG instead of ending the
    // process, so the child exits with 0 when Save reports the failure.
    const pid_t child = SaveInChild(path, LimitedSave::Ignored);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported its failure";
    EXPECT_EQ(Bytes(path), saved);
    EXPECT_EQ(Names(Tmp(S("projects"))), QStringList{S("study.tmv")}) << "a temporary archive was left";
}

// A killed save leaves its temporary archive; the next open or save of the project removes
// it, but never the temporary archive of a save still running elsewhere, nor files that
// are no leftovers of this project.
TEST_F(ProjectTest, TemporaryArchivesOfKilledSavesGoWhenTheProjectIsNextOpenedOrSaved) {
    const QString folder = Tmp(S("projects"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + S("/study.tmv");
    SaveProject(path, {S("s")});
    const QByteArray saved = Bytes(path);
    int status = 0;
    // The killed child ends by SIGXFSZ part way through and leaves its temporary archive; the
    // halted one stays stopped in its save with its own.
    const pid_t killed = SaveInChild(path, LimitedSave::Killed);
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    ChildGuard running{SaveInChild(path, LimitedSave::Halted)};
    ASSERT_EQ(::waitpid(running.pid, &status, WUNTRACED), running.pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the save halts part way, status " << status;
    EXPECT_EQ(Bytes(path), saved);
    // A temporary name is a dot, the archive's name, the marker, eight lowercase hex digits and
    // ".tmp".
    const QRegularExpression temporary(S("^\\.study\\.tmv\\.tamvik-tmp-[0-9a-f]{8}\\.tmp$"));
    const QStringList temporaries = Names(folder).filter(temporary);
    ASSERT_EQ(temporaries.size(), 2) << Names(folder).join(S(" ")).toStdString();
    // Each name misses one part of that pattern: another archive's name, no marker, no leading
    // dot, no marker again, or four hex digits. None of them may be removed.
    const QStringList others = {S(".other.tmv.tamvik-tmp-1a2b3c4d.tmp"), S(".study.tmv.notes.tmp"),
                                S("study.tmv.1a2b.tmp"), S(".study.tmv.1a2b.tmp"),
                                S(".study.tmv.tamvik-tmp-1a2b.tmp")};
    for (const QString& name : others)
        Write(folder + S("/") + name, "x");
    // As if the saves had been an hour ago.
    for (const QString& name : Names(folder))
        AgeByAnHour(folder + S("/") + name);

    CProject q;
    q.SetFileName(path);
    // Opening removes the killed save's temporary archive but keeps the halted save's, though both
    // are an hour old.
    ASSERT_TRUE(q.Open());
    const QStringList kept = Names(folder).filter(temporary);
    ASSERT_EQ(kept.size(), 1) << "the killed save's went, the running one's stays";
    for (const QString& name : others)
        EXPECT_TRUE(QFileInfo::exists(folder + S("/") + name)) << name.toStdString();

    // The running save is killed in its turn: the next save removes what it left.
    ::kill(running.pid, SIGKILL);
    // exchange sets pid to 0 as the child is reaped, so ChildGuard does not kill it again.
    ASSERT_GT(::waitpid(std::exchange(running.pid, 0), &status, 0), 0);
    // The leftover is aged again, so the save below meets it as an hour old like the rest.
    AgeByAnHour(folder + S("/") + kept.front());
    // The save now removes that leftover too, and still leaves every name that does not fit the
    // pattern.
    ASSERT_TRUE(q.Save());
    EXPECT_TRUE(Names(folder).filter(temporary).isEmpty()) << Names(folder).join(S(" ")).toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFileInfo::exists(folder + S("/") + name)) << name.toStdString();
}
