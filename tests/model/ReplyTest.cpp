/*
 * Checks the parsing of comma-separated KEY=value reply text into ReplyRecord maps and numbered
 * record lists, and the predicates built on them. Those predicates are the lettered ReplyTest
 * checks and ReplyIsAnswer, ReplyListIsAnswer and ReplyGivesNumber, the last three of which return
 * a cause text when they reject a reply. Every test is table-driven: each case pairs an input with
 * the fields, flags or cause fragment expected, and a failure names its input.
 */
#include "ReplyRecord.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// Flattens a record in its iteration order, which the expected lists give sorted by key.
Fields FieldsOf(const ReplyRecord& r) {
    return Fields(r.begin(), r.end());
}

QString S(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

TEST(ReplyParse, SingleRecordCases) {
    // The cases fix the rules of splitting. Empty fields are skipped, a repeated key keeps its
    // last value, and a field without '=' gives an empty value. Leading '=' signs are skipped, and
    // text after a value's own '=' is dropped, so ==K==v=w gives K=v.
    const struct {
        const char* text;
        Fields expected; // in key order
    } cases[] = {
        {"API_RESULT=0,API_MESSAGE=,EXEC_SEQ=123",
         {{S("API_MESSAGE"), S("")}, {S("API_RESULT"), S("0")}, {S("EXEC_SEQ"), S("123")}}},
        {"K=a=b", {{S("K"), S("a")}}},
        {"K", {{S("K"), S("")}}},
        {",,A=1,,B=2,", {{S("A"), S("1")}, {S("B"), S("2")}}},
        {"A=1,A=2", {{S("A"), S("2")}}},
        {"==K==v=w", {{S("K"), S("v")}}},
        {"===", {}},
        {"", {}},
        {"TITLE=日本語,N=1", {{S("N"), S("1")}, {S("TITLE"), S("日本語")}}},
    };
    for (const auto& c : cases) {
        // The output starts with a stale key, so each case also checks that parsing clears it
        // first.
        ReplyRecord out = {{S("OLD"), S("x")}};
        ParseKeyValueText(S(c.text), out);
        EXPECT_EQ(FieldsOf(out), c.expected) << c.text;
        // The returning form must agree with the out-parameter form.
        EXPECT_EQ(FieldsOf(ParseRecordText(S(c.text))), c.expected) << c.text;
    }
}

TEST(ReplyParse, MissingKeysReadEmpty) {
    ReplyRecord r = ParseKeyValueText(S("A=1"));
    EXPECT_EQ(ReplyValue(r, S("B")), QString());
    EXPECT_EQ(r.size(), 1u) << "ReplyValue must not add keys";
    // Indexing reads the missing key as empty as well; the size is checked before this lookup.
    EXPECT_EQ(r[S("B")], QString());
}

TEST(ReplyParse, RecordListSkipsEmptyLinesAndNumbersFromZero) {
    // Entry 7 must be gone afterwards, so the list is rebuilt rather than added to.
    ReplyRecordList list = {{7, ReplyRecord{{S("X"), S("1")}}}};
    // \r\n, a lone \r and a lone \n each end a record, and blank lines give no entry. The five
    // records are therefore numbered 0 to 4 with no gaps.
    ParseRecordListText(S("A=1,B=2\r\nA=3\r\n\r\nA=4\rA=5\nA=6\n"), list);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0][S("B")], S("2"));
    EXPECT_EQ(list[1][S("A")], S("3"));
    EXPECT_EQ(list[2][S("A")], S("4"));
    EXPECT_EQ(list[3][S("A")], S("5"));
    EXPECT_EQ(list[4][S("A")], S("6"));

    // Text made only of line breaks empties the list.
    ParseRecordListText(S("\r\n\n"), list);
    EXPECT_TRUE(list.empty());
}

TEST(ReplyParse, RepliesOfAnyLengthAreParsedWhole) {
    // A 100000-character value comes back whole, and the field after it is still read.
    const QString pad(100000, QLatin1Char('x'));
    const ReplyRecord r = ParseKeyValueText(S("A=1,P=") + pad + S(",Z=9"));
    EXPECT_EQ(ReplyValue(r, S("P")).size(), pad.size());
    EXPECT_EQ(ReplyValue(r, S("Z")), S("9"));
}

TEST(ReplyTests, Table) {
    // reply text, then A A2 B C C2 D E E2 F
    const struct {
        const char* text;
        bool a, a2, b, c, c2, d, e, e2, f;
    } cases[] = {
        {"", false, false, false, false, false, false, false, true, false},
        {"X=1", false, false, false, false, false, false, true, true, false},
        {"API_RESULT=1", true, false, false, true, false, true, false, false, false},
        {"API_RESULT=1,API_MESSAGE=E00031", true, true, false, true, false, true, false, false, false},
        {"API_RESULT=0,API_MESSAGE=E00031,USER_AUTH=0", true, false, false, false, false, false, true, true,
         true},
        {"API_RESULT=1,API_MESSAGE=E00001", true, false, true, true, false, true, false, false, false},
        {"API_RESULT=1,API_MESSAGE=E00030", true, false, false, true, true, true, false, false, false},
        {"API_RESULT=0,API_MESSAGE=E00030", false, false, false, true, false, true, false, false, true},
        {"API_RESULT=0,USER_AUTH=1", false, false, false, false, false, false, false, false, true},
        {"API_RESULT=0,USER_AUTH=0", false, false, false, false, false, false, true, true, true},
        {"API_RESULT=0", false, false, false, false, false, false, false, false, true},
        {"API_RESULT=2,USER_AUTH=1", false, false, false, false, false, false, true, true, false},
        {"api_result=1,API_MESSAGE=e00031", false, false, false, false, false, false, true, true, false},
    };
    // The last row shows that keys and codes are matched with their letter case, so lower-case
    // api_result counts as absent. ReplyTestE also gets the raw text.
    for (const auto& c : cases) {
        const QString text = S(c.text);
        const ReplyRecord r = ParseKeyValueText(text);
        EXPECT_EQ(ReplyTestA(r), c.a) << c.text;
        EXPECT_EQ(ReplyTestA2(r), c.a2) << c.text;
        EXPECT_EQ(ReplyTestB(r), c.b) << c.text;
        EXPECT_EQ(ReplyTestC(r), c.c) << c.text;
        EXPECT_EQ(ReplyTestC2(r), c.c2) << c.text;
        EXPECT_EQ(ReplyTestD(r), c.d) << c.text;
        EXPECT_EQ(ReplyTestE(text, r), c.e) << c.text;
        EXPECT_EQ(ReplyTestE2(r), c.e2) << c.text;
        EXPECT_EQ(ReplyTestF(r), c.f) << c.text;
    }
}

// A reply is an answer only when it carries the record its operation needs; what came back
// otherwise is named for the message.
TEST(ReplyParse, AnswerNeedsItsRecord) {
    // One character over kReplyFieldLimit; the expected cause reports 65537, so the limit is
    // 65536.
    const QString huge(kReplyFieldLimit + 1, QLatin1Char('7'));
    const struct {
        QString text;
        bool answer;
        const char* cause; // a part of the cause
    } single[] = {
        {S("API_RESULT=0,API_MESSAGE=,EXEC_SEQ=1"), true, ""},
        {S("API_RESULT=1,API_MESSAGE=E00031"), true, ""}, // the service's own refusal
        {S(""), false, "the reply is empty"},
        {S("<html><body>Service Unavailable</body></html>"), false, "<html><body>Service Unavailable"},
        {S("\x01\x02junk\r\nmore"), false, "junk more"},
        {S("API_MESSAGE=,USER_AUTH=0"), false, "no answer"},
        {S("API_RESULT=0,EXEC_SEQ=") + huge, false, "field EXEC_SEQ holds 65537 characters"},
        // Only the service's own codes, given once: anything else says nothing to act on.
        {S("API_RESULT=9,API_MESSAGE=E00099"), false,
         "the reply's API_RESULT \"9\" is no code of the service (31 characters): "
         "\"API_RESULT=9,API_MESSAGE=E00099\""},
        {S("API_RESULT=,USER_AUTH=0"), false, "API_RESULT \"\" is no code"},
        {S("API_RESULT=1\r\nAPI_RESULT=0"), false,
         "the reply holds 2 records that disagree (API_RESULT 1, 0)"},
        {S("API_RESULT=0\nAPI_RESULT=0"), false, "the reply holds 2 records where one answers"},
        {S("API_RESULT=0,EXEC_SEQ=5\r\n<p>oops</p>"), false, "records where one answers"},
        {S("API_RESULT=1,API_RESULT=0"), false, "the reply's API_RESULT is both 1 and 0"},
        {S("API_RESULT=0,API_MESSAGE=,API_RESULT=0"), true, ""},
    };
    // An empty cause fragment is contained in any cause, so accepted replies only need the result
    // to match.
    for (const auto& c : single) {
        QString cause;
        EXPECT_EQ(ReplyIsAnswer(c.text, cause), c.answer) << c.text.left(60).toStdString();
        // Rejected text appears in the cause with control characters removed and its line break
        // shown as a space, as the fragment junk more shows.
        EXPECT_TRUE(cause.contains(S(c.cause))) << cause.toStdString();
    }
    // A list is judged across records. Empty text counts as no records and is accepted, but any
    // line that is not a record, an oversized field, or API_RESULT values that differ across
    // records rejects it.
    const struct {
        QString text;
        bool answer;
    } lists[] = {
        {S(""), true}, // no records
        {S("CATEGORY_SEQ=1,CATEGORY_NAME=a\r\nCATEGORY_SEQ=2,CATEGORY_NAME=b"), true},
        {S("API_RESULT=1,API_MESSAGE=E00031"), true},
        {S("<!DOCTYPE html>\n<html>"), false},
        {S("CATEGORY_SEQ=1\r\n<p>oops</p>"), false},
        {S("CATEGORY_SEQ=1,CATEGORY_NAME=") + huge, false},
        {S("CATEGORY_SEQ=1,API_RESULT=0\r\nCATEGORY_SEQ=2,API_RESULT=7"), false},
        {S("CATEGORY_SEQ=1,API_RESULT=0,API_RESULT=1"), false},
    };
    for (const auto& c : lists) {
        QString cause;
        EXPECT_EQ(ReplyListIsAnswer(c.text, S("CATEGORY_SEQ"), cause), c.answer)
            << c.text.left(60).toStdString();
        // The cause is empty exactly when the list is accepted.
        EXPECT_EQ(cause.isEmpty(), c.answer) << cause.toStdString();
    }
    // A listed item under a number that later requests carry gives that number.
    const struct {
        QString text;
        bool answer;
    } numbered[] = {
        {S("CATEGORY_SEQ=4,CATEGORY_NAME=a"), true},
        {S("API_RESULT=0,API_MESSAGE="), true},                   // the service's word alone
        {S("API_RESULT=1,API_MESSAGE=E00031,USER_AUTH=1"), true}, // a refusal, judged by its caller
        {S("CATEGORY_SEQ=4,CATEGORY_NAME=a\r\nAPI_RESULT=0,CATEGORY_NAME=b"), false},
        {S("CATEGORY_SEQ=,CATEGORY_NAME=a"), false},
        {S("CATEGORY_SEQ= ,CATEGORY_NAME=a"), false},
        {S("CATEGORY_SEQ=") + QString(33, QLatin1Char('9')), false},
    };
    // With ListKey::Number, the key must be non-blank and at most 32 characters, so 33 nines fail.
    // A lone API_RESULT record without the key still answers, but mixing it with keyed records
    // does not.
    for (const auto& c : numbered) {
        QString cause;
        EXPECT_EQ(ReplyListIsAnswer(c.text, S("CATEGORY_SEQ"), cause, ListKey::Number), c.answer)
            << c.text.toStdString();
        EXPECT_EQ(cause.isEmpty(), c.answer) << cause.toStdString();
    }
}

// A number an earlier reply gives, for a later request to carry.
TEST(ReplyParse, ANumberForALaterRequestIsGiven) {
    const struct {
        const char* text;
        const char* cause; // empty: given
    } cases[] = {
        {"API_RESULT=1,TMV_SEQ=12", ""},
        {"API_RESULT=1", "the reply gives no TMV_SEQ (12 characters): \"API_RESULT=1\""},
        {"API_RESULT=1,TMV_SEQ=", "the reply gives no TMV_SEQ"},
        {"API_RESULT=1,TMV_SEQ=  ", "the reply gives no TMV_SEQ"},
        {"API_RESULT=1,TMV_SEQ=123456789012345678901234567890123",
         "the reply's TMV_SEQ is longer than 32 characters"},
    };
    for (const auto& c : cases) {
        QString cause;
        // *c.cause == 0 marks the cases that must succeed with an empty cause. A blank or missing
        // TMV_SEQ and one longer than 32 characters fail, and the cause begins with the fragment
        // given.
        EXPECT_EQ(ReplyGivesNumber(S(c.text), S("TMV_SEQ"), cause), *c.cause == 0) << c.text;
        EXPECT_TRUE(*c.cause == 0 ? cause.isEmpty() : cause.startsWith(S(c.cause))) << cause.toStdString();
    }
}
