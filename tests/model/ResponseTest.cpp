/*
 * Tests CResponse against its response file: Save writes the terminal, stimulus, schedule and
 * experiment snapshots and then a RESPONSE section, and Load reads that section back into one
 * CTerminalResponse per terminal. In that section, ID and ID2 list the terminals in order, and
 * RESPONSE holds one bar-separated group per trial with one comma-separated item per terminal. The
 * cases pin down how gaps, surplus items, bad numbers and escapes are read, and how uneven answer
 * lists are written. They also cover which files are refused, that a refused Load or a Clear
 * leaves the response reset, and that Save replaces the whole file.
 */
#include "Crsp.h"

#include "EntryText.h"
#include "TestDir.h"

#include <gtest/gtest.h>

// Found by GoogleTest through argument-dependent look-up, so it lives beside the class.
void PrintTo(const CTerminalResponse& r, std::ostream* os) {
    *os << r.id << "/" << r.id2 << ":";
    // Each answer is bracketed so that an empty answer still shows as [] in a failure message.
    for (const QString& a : r.answers)
        *os << " [" << a.toStdString() << "]";
}

namespace {

// Builds a terminal from its two ids and its answers, one per trial in order.
CTerminalResponse Terminal(int id, int id2, std::vector<QString> answers) {
    CTerminalResponse r;
    r.id = id;
    r.id2 = id2;
    r.answers = std::move(answers);
    return r;
}

// A response whose snapshots all hold something, so that their sections show in the file.
CResponse Example() {
    // Every part is filled so that the saved file holds all of its sections.
    CResponse r;
    r.date = 45000.5;
    r.terminalResponses = {Terminal(12, 0, {"1", "2"}), Terminal(34, 0, {"3", "2"})};
    r.terminalInfo.type = 1;
    r.terminalInfo.SetTerminalCount(2);
    r.terminalInfo.serial = std::make_unique<CSerialTerminalInfo>();
    r.terminalInfo.serial->ports = {3, 4};
    r.stimuli.SetCount(2);
    r.stimuli[0].fileName = QStringLiteral("a.wav");
    r.stimuli[1].fileName = QStringLiteral("b.wav");
    r.schedule.name = QStringLiteral("main");
    r.schedule.SetStimulusCount(1);
    r.schedule.SetTrialCount(2);
    r.schedule.trials[0].stimuli = {1};
    r.schedule.trials[1].stimuli = {2};
    r.experimentParameter.SetMethod(3);
    r.experimentParameter.GetCategory()->buttonLabels = {QStringLiteral("yes"), QStringLiteral("no")};
    return r;
}

// The snapshot types are compared with == inside EXPECT_TRUE, so a failure names the part but does
// not print its values.
void ExpectSame(const CResponse& a, const CResponse& b) {
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.terminalResponses, b.terminalResponses);
    EXPECT_TRUE(a.terminalInfo == b.terminalInfo);
    EXPECT_TRUE(a.stimuli == b.stimuli);
    EXPECT_TRUE(a.schedule == b.schedule);
    EXPECT_TRUE(a.experimentParameter == b.experimentParameter);
}

// Every call writes the same file name in dir, overwriting the previous case's text; the text is
// added to the message when Load's result differs from expected.
CResponse LoadText(const TestDir& dir, const QString& text, bool expected) {
    const QString path = dir.file(QStringLiteral("RSP0000.INI"));
    EXPECT_TRUE(WriteEntry(path, text));
    CResponse r;
    EXPECT_EQ(r.Load(path), expected) << text.toStdString();
    return r;
}

} // namespace

TEST(Response, ExampleIsWrittenAfterTheSnapshotsByteExact) {
    TestDir dir;
    const CResponse r = Example();
    // The snapshot sections are what each part writes into one file, in this order.
    const QString parts = dir.file(QStringLiteral("parts.ini"));
    // Only the first Save is passed true and the later three false, which builds the file the
    // response must begin with.
    r.terminalInfo.Save(parts, true);
    r.stimuli.Save(parts, false);
    r.schedule.Save(parts, false);
    r.experimentParameter.Save(parts, false);

    const QString path = dir.file(QStringLiteral("RSP0000.INI"));
    r.Save(path);
    // Expected trace: ID lists terminals 12 and 34 in order; RESPONSE group 1 is both terminals'
    // first answers ("1,3") and group 2 their second answers ("2,2").
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(parts) + EntryBytes(QStringLiteral("[RESPONSE]\n"
                                                                                    "DATE=45000.5\n"
                                                                                    "ID=12,34\n"
                                                                                    "ID2=0,0\n"
                                                                                    "RESPONSE=1,3|2,2\n"
                                                                                    "\n"))
                                                              .mid(2))
        << ReadEntryText(path).toStdString();
    // The terminal snapshot must come first, ahead of the RESPONSE section that follows all the
    // snapshots.
    EXPECT_TRUE(ReadEntryText(path).startsWith(QStringLiteral("[TERMINAL]\n")));

    CResponse back;
    ASSERT_TRUE(back.Load(path));
    ExpectSame(back, r);
}

TEST(Response, AnswersWithSeparatorsAndLineBreaksRoundTrip) {
    TestDir dir;
    const QString path = dir.file(QStringLiteral("RSP0001.INI"));
    CResponse r;
    r.date = 46000.125;
    // Answers hold commas, CR LF line breaks, empty texts and the literal text $\n, to test
    // escaping in both directions.
    r.terminalResponses = {Terminal(1, -1, {"a,b", "x\r\ny", ""}), Terminal(2, 7, {"", "$\\n", "c"})};
    r.Save(path);
    CResponse back;
    ASSERT_TRUE(back.Load(path)) << ReadEntryText(path).toStdString();
    // The literal $\n is saved unchanged and read back as the line-break escape, so the expected
    // answer becomes CR LF.
    r.terminalResponses[1].answers[1] = QStringLiteral("\r\n"); // the escape typed literally
    ExpectSame(back, r);
}

TEST(Response, EntriesAreReadIntoTerminals) {
    struct Case {
        const char* keys;
        std::vector<CTerminalResponse> expected;
    };
    // Rules these cases fix: a missing or unparsable ID or ID2 entry reads as 0, and an ID2 list
    // shorter than ID gives -1; items beyond the terminal count are dropped. A terminal's answers
    // end at the last group that has an item for it, even an empty one. $\c reads as a comma and
    // $\N as CR LF.
    const Case cases[] = {
        {"ID=12,34\nID2=0,0\nRESPONSE=1,3|2,2", {Terminal(12, 0, {"1", "2"}), Terminal(34, 0, {"3", "2"})}},
        {"ID=1\nRESPONSE=||", {Terminal(1, -1, {"", "", ""})}},
        {"ID=1,2\nRESPONSE=1,2|3", {Terminal(1, -1, {"1", "3"}), Terminal(2, -1, {"2"})}},
        {"ID=5,6,7\nID2=9\nRESPONSE=a,b,c",
         {Terminal(5, 9, {"a"}), Terminal(6, -1, {"b"}), Terminal(7, -1, {"c"})}},
        {"ID=x\nRESPONSE=a", {Terminal(0, -1, {"a"})}},
        {"ID=1,\nID2=y,3\nRESPONSE=a,b", {Terminal(1, 0, {"a"}), Terminal(0, 3, {"b"})}},
        {"ID=1\nRESPONSE=a,b,c|d", {Terminal(1, -1, {"a", "d"})}}, // surplus items ignored
        // A missing item is an empty answer where a later one follows: answers stay on their trials.
        {"ID=1,2\nRESPONSE=|a,b|", {Terminal(1, -1, {"", "a", ""}), Terminal(2, -1, {"", "b"})}},
        {"ID=1,2\nRESPONSE=1,2|3|4,5", {Terminal(1, -1, {"1", "3", "4"}), Terminal(2, -1, {"2", "", "5"})}},
        {"ID=1,2,3\nRESPONSE=a,b,c|d,e|f|g,h,i",
         {Terminal(1, -1, {"a", "d", "f", "g"}), Terminal(2, -1, {"b", "e", "", "h"}),
          Terminal(3, -1, {"c", "", "", "i"})}},
        {"ID=1,2\nRESPONSE=a$\\cb,c$\\Nd", {Terminal(1, -1, {"a,b"}), Terminal(2, -1, {"c\r\nd"})}},
        // No escape for the bar: an answer holding one is split there.
        {"ID=1\nRESPONSE=a|b", {Terminal(1, -1, {"a", "b"})}},
    };
    TestDir dir;
    for (const Case& c : cases) {
        const CResponse r =
            LoadText(dir, QStringLiteral("[RESPONSE]\nDATE=3.5\n") + QLatin1String(c.keys), true);
        EXPECT_EQ(r.terminalResponses, c.expected) << c.keys;
        EXPECT_EQ(r.date, 3.5);
    }
    // A date that cannot be parsed reads as 0, yet the file still loads.
    EXPECT_EQ(LoadText(dir, QStringLiteral("[RESPONSE]\nDATE=bad\nID=1\nRESPONSE=a"), true).date, 0.0);
}

// Answer texts from elsewhere that read into the same answers as another text are saved
// as they were read until an answer changes; a changed one is saved with full groups.
TEST(Response, AnUneditedAnswerTextIsSavedAsItWasRead) {
    struct Case {
        const char* ids;
        const char* stored;
        const char* edited; // after the first terminal's first answer became "x"
    };
    // For example, "1,2|3" reads as terminal 1 {"1","3"} and terminal 2 {"2"}; once an answer is
    // edited, every group is written with both items, giving "x,2|3,".
    const Case cases[] = {
        {"1,2,3", "1,2,3|", "x,2,3|,,"},
        {"1,2", "1,2|3|4,5", "x,2|3,|4,5"},
        {"1,2", "a,b||c,d", "x,b|,|c,d"},
        {"1,2", "1,2|3", "x,2|3,"},
        {"1", "1|", "x|"},
        {"1,2", "1,2|3,4", "x,2|3,4"},
    };
    TestDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CResponse r = LoadText(
            dir, QStringLiteral("[RESPONSE]\nDATE=2\nID=%1\nRESPONSE=%2").arg(c.ids, c.stored), true);
        const QString path = dir.file(QStringLiteral("saved.ini"));
        // The first Save is made before any change, so the stored text must come back as it was
        // read.
        r.Save(path);
        EXPECT_TRUE(ReadEntryText(path).contains(QStringLiteral("\nRESPONSE=%1\n").arg(c.stored)))
            << ReadEntryText(path).toStdString();
        r.terminalResponses[0].answers[0] = QStringLiteral("x");
        r.Save(path);
        EXPECT_TRUE(ReadEntryText(path).contains(QStringLiteral("\nRESPONSE=%1\n").arg(c.edited)))
            << ReadEntryText(path).toStdString();
    }
}

TEST(Response, UnusableEntriesAreRefusedAndLeaveTheResponseCleared) {
    TestDir dir;
    // The snapshot sections hold content, so the checks below show that a refused Load also clears
    // what was read before the refusal.
    const QString snapshot = QStringLiteral("[STIMULI]\nNSTIMULI=1\n\n[EXPERIMENT]\nMETHOD=4\n\n");
    for (const char* keys :
         {"DATE=2\nRESPONSE=a", "DATE=2\nID=\nRESPONSE=a", "DATE=2\nID=1", "DATE=2\nID=1\nRESPONSE="}) {
        const QString path = dir.file(QStringLiteral("RSP0000.INI"));
        ASSERT_TRUE(WriteEntry(path, snapshot + QStringLiteral("[RESPONSE]\n") + QLatin1String(keys)));
        // Starting from a filled example shows that a refusal clears the old content and does not
        // merely leave it in place.
        CResponse r = Example();
        EXPECT_FALSE(r.Load(path)) << keys;
        EXPECT_TRUE(r.terminalResponses.empty()) << keys;
        EXPECT_EQ(r.date, 0.0) << keys;
        EXPECT_EQ(r.stimuli.GetCount(), 0) << keys;
        EXPECT_EQ(r.schedule.GetTrialCount(), 0) << keys;
        EXPECT_EQ(r.terminalInfo.GetTerminalCount(), 0) << keys;
    }
    CResponse r = Example();
    // A file that does not exist is refused and clears the answers in the same way.
    EXPECT_FALSE(r.Load(dir.file(QStringLiteral("missing.ini"))));
    EXPECT_TRUE(r.terminalResponses.empty());
}

TEST(Response, UnevenAnswerListsAreSavedAsLongAsTheLongest) {
    struct Case {
        std::vector<CTerminalResponse> saved;
        const char* response;
        std::vector<CTerminalResponse> loaded;
    };
    // The group count is that of the longest list; shorter lists are padded with empty items, so
    // they read back padded, e.g. {} beside {"x"} saves as ",x" and reads back as {""}.
    const Case cases[] = {
        {{Terminal(1, 0, {"a"}), Terminal(2, 0, {"b", "c", "d"})},
         "a,b|,c|,d",
         {Terminal(1, 0, {"a", "", ""}), Terminal(2, 0, {"b", "c", "d"})}},
        {{Terminal(1, 0, {"a", "b"}), Terminal(2, 0, {})},
         "a,|b,",
         {Terminal(1, 0, {"a", "b"}), Terminal(2, 0, {"", ""})}},
        {{Terminal(1, 0, {}), Terminal(2, 0, {"x"})}, ",x", {Terminal(1, 0, {""}), Terminal(2, 0, {"x"})}},
    };
    TestDir dir;
    const QString path = dir.file(QStringLiteral("RSP0000.INI"));
    for (const Case& c : cases) {
        CResponse r;
        r.terminalResponses = c.saved;
        r.Save(path);
        EXPECT_TRUE(ReadEntryText(path).contains(QStringLiteral("\nRESPONSE=%1\n").arg(c.response)))
            << ReadEntryText(path).toStdString();
        CResponse back;
        ASSERT_TRUE(back.Load(path)) << c.response;
        EXPECT_EQ(back.terminalResponses, c.loaded) << c.response;
    }
}

TEST(Response, ResponsesWithoutUsableAnswersAreNotReadBack) {
    TestDir dir;
    const QString path = dir.file(QStringLiteral("RSP0000.INI"));
    // No terminals, a terminal without answers, and a single empty answer all save text that Load
    // then refuses.
    for (const auto& terminals : {std::vector<CTerminalResponse>{}, std::vector{Terminal(1, 0, {})},
                                  std::vector{Terminal(1, 0, {""})}}) {
        CResponse r;
        r.terminalResponses = terminals;
        r.Save(path);
        CResponse back;
        EXPECT_FALSE(back.Load(path)) << ReadEntryText(path).toStdString();
    }
}

TEST(Response, SaveReplacesTheWholeFile) {
    TestDir dir;
    const QString path = dir.file(QStringLiteral("RSP0000.INI"));
    // A foreign section and an extra key in RESPONSE must both disappear after Save.
    ASSERT_TRUE(WriteEntry(path, QStringLiteral("[OLD]\nK=v\n\n[RESPONSE]\nEXTRA=1\n\n")));
    Example().Save(path);
    EXPECT_FALSE(ReadEntryText(path).contains(QStringLiteral("OLD")));
    EXPECT_FALSE(ReadEntryText(path).contains(QStringLiteral("EXTRA")));
    // A path whose folder does not exist makes Save throw std::runtime_error.
    EXPECT_THROW(Example().Save(dir.file(QStringLiteral("no/such/RSP0000.INI"))), std::runtime_error);
}

TEST(Response, ClearResetsSnapshotsButKeepsTheMethod) {
    CResponse r = Example();
    r.Clear();
    EXPECT_TRUE(r.terminalResponses.empty());
    EXPECT_EQ(r.date, 0.0);
    EXPECT_EQ(r.stimuli.GetCount(), 0);
    EXPECT_EQ(r.terminalInfo.type, 0);
    // The method stays 3 after Clear, while its category settings return to those of a new
    // CExpCategory.
    EXPECT_EQ(r.experimentParameter.GetMethod(), 3);
    ASSERT_NE(r.experimentParameter.GetCategory(), nullptr);
    EXPECT_TRUE(*r.experimentParameter.GetCategory() == CExpCategory());
}
