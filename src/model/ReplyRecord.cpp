/*
 * Turns the service's comma-separated KEY=VALUE reply text into ReplyRecord maps and judges them.
 * SplitField and ParseFields do all the field parsing, and ReplyLines cuts list replies into
 * lines. The named tests read through ReplyValue, so a missing key compares as empty text.
 * ReplyIsAnswer and ReplyListIsAnswer check a reply's shape; they use ResultCodes to see repeated
 * API_RESULT fields that the map collapses into one, and build their cause through WhatCameBack.
 */
#include "ReplyRecord.h"

#include <QList>
#include <algorithm>

namespace {

const QString kApiResult = QStringLiteral("API_RESULT");
const QString kApiMessage = QStringLiteral("API_MESSAGE");

// One field: leading '=' are skipped, the key runs to the next '=', the value to the '='
// after that (empty when there is none). False for a field made only of '='.
bool SplitField(QStringView field, QStringView& key, QStringView& value) {
    const QChar eq = QLatin1Char('=');
    qsizetype start = 0;
    while (start < field.size() && field[start] == eq)
        ++start;
    if (start == field.size())
        return false;
    const qsizetype keyEnd = field.indexOf(eq, start);
    // Without any '=', the rest of the field is the key and the value is a null view, which
    // converts to the empty text: "abc" gives key "abc" and value "".
    if (keyEnd < 0) {
        key = field.mid(start);
        value = QStringView();
        return true;
    }
    // A run of '=' between key and value is skipped as a whole: "a==b" gives key "a" and value
    // "b", and "==a=b=c" gives key "a" and value "b", with "c" dropped.
    qsizetype valueStart = keyEnd;
    while (valueStart < field.size() && field[valueStart] == eq)
        ++valueStart;
    qsizetype valueEnd = field.indexOf(eq, valueStart);
    if (valueEnd < 0)
        valueEnd = field.size();
    key = field.mid(start, keyEnd - start);
    value = field.mid(valueStart, valueEnd - valueStart);
    return true;
}

// Fields split at ','; a later duplicate key wins.
void ParseFields(QStringView text, ReplyRecord& out) {
    // Parsing goes into a fresh map that is then moved into out, so keys already in out never
    // survive a parse.
    ReplyRecord result;
    // Empty fields from ",," are skipped here, and fields made only of '=' are skipped because
    // SplitField returns false for them.
    for (const QStringView field : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringView key, value;
        if (SplitField(field, key, value))
            result[key.toString()] = value.toString();
    }
    out = std::move(result);
}

// The non-empty lines of a reply (lines end at CR, LF or CR LF).
QList<QStringView> ReplyLines(const QString& text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    // i runs one past the end, so a last line with no line break is still taken. For "a\r\nb", "a"
    // is pushed at i=1, the LF at i=2 adds nothing since i equals start, and "b" is pushed at i=4.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        if (i > start)
            lines << QStringView(text).mid(start, i - start);
        start = i + 1;
    }
    return lines;
}

// A missing key reads as "", so it never equals the non-empty codes the tests pass in.
bool Is(const ReplyRecord& r, const QString& key, const char* value) {
    return ReplyValue(r, key) == QLatin1String(value);
}

} // namespace

QString ReplyValue(const ReplyRecord& record, const QString& key) {
    const auto it = record.find(key);
    return it == record.end() ? QString() : it->second;
}

// The text is split at ',' only, so line breaks stay inside fields: "A=1\nB=2" gives key "A" with
// value "1\nB".
void ParseKeyValueText(const QString& text, ReplyRecord& out) {
    ParseFields(text, out);
}

ReplyRecord ParseKeyValueText(const QString& text) {
    ReplyRecord r;
    ParseFields(text, r);
    return r;
}

void ParseRecordText(const QString& line, ReplyRecord& out) {
    ParseFields(line, out);
}

ReplyRecord ParseRecordText(const QString& line) {
    ReplyRecord r;
    ParseFields(line, r);
    return r;
}

void ParseRecordListText(const QString& text, ReplyRecordList& out) {
    ReplyRecordList result;
    // n counts only the lines ReplyLines keeps, so blank lines do not leave gaps in the numbering.
    std::int32_t n = 0;
    for (const QStringView line : ReplyLines(text))
        ParseFields(line, result[n++]);
    out = std::move(result);
}

bool ReplyTestA(const ReplyRecord& r) {
    return Is(r, kApiResult, "1") || Is(r, kApiMessage, "E00031");
}

bool ReplyTestA2(const ReplyRecord& r) {
    return Is(r, kApiResult, "1") && Is(r, kApiMessage, "E00031");
}

bool ReplyTestB(const ReplyRecord& r) {
    return Is(r, kApiResult, "1") && Is(r, kApiMessage, "E00001");
}

bool ReplyTestC(const ReplyRecord& r) {
    return Is(r, kApiResult, "1") || Is(r, kApiMessage, "E00030");
}

bool ReplyTestC2(const ReplyRecord& r) {
    return Is(r, kApiResult, "1") && Is(r, kApiMessage, "E00030");
}

bool ReplyTestD(const ReplyRecord& r) {
    return ReplyTestC(r);
}

// Traced: API_RESULT "1" gives false; "0" with USER_AUTH "0" gives true; "0" with no USER_AUTH
// gives false, because "" differs from "0"; no API_RESULT at all gives true.
bool ReplyTestE2(const ReplyRecord& r) {
    if (Is(r, kApiResult, "1"))
        return false;
    return !(Is(r, kApiResult, "0") && ReplyValue(r, QStringLiteral("USER_AUTH")) != QLatin1String("0"));
}

bool ReplyTestE(const QString& replyText, const ReplyRecord& r) {
    return !replyText.isEmpty() && ReplyTestE2(r);
}

bool ReplyTestF(const ReplyRecord& r) {
    return Is(r, kApiResult, "0");
}

namespace {

const QString kNoAnswer = QStringLiteral("the reply is no answer of the service");

// How a reply begins, short enough for a message line, with line breaks and other control
// characters shown as spaces: "<size> characters): "<start>"".
QString Quoted(const QString& replyText) {
    // Only the first 80 characters are shown, and "..." is added when the reply is longer.
    constexpr qsizetype kShown = 80;
    QString start = replyText.left(kShown);
    // Control characters become spaces before simplified() collapses each run of whitespace, so
    // "A=1\r\nB" is shown as "A=1 B".
    for (QChar& c : start)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return QStringLiteral("(%1 characters): \"%2%3\"")
        .arg(replyText.size())
        .arg(start.simplified(), replyText.size() > kShown ? QStringLiteral("...") : QString());
}

bool FieldsWithinLimit(const ReplyRecord& record, QString& cause) {
    for (const auto& [key, value] : record) {
        // The key is cut to 40 characters for the message, and the size given is the larger of key
        // and value.
        if (key.size() > kReplyFieldLimit || value.size() > kReplyFieldLimit) {
            cause = QStringLiteral("the reply's field %1 holds %2 characters, more than %3")
                        .arg(key.left(40))
                        .arg(std::max(key.size(), value.size()))
                        .arg(kReplyFieldLimit);
            return false;
        }
    }
    return true;
}

// Every API_RESULT a line gives, in order: a field given twice counts twice, though the
// parse keeps the last.
QStringList ResultCodes(QStringView line) {
    // The raw line is split again because the parsed map keeps one value per key:
    // "API_RESULT=0,API_RESULT=1" gives ["0", "1"] here but only "1" in the map.
    QStringList codes;
    for (const QStringView field : line.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringView key, value;
        if (SplitField(field, key, value) && key == kApiResult)
            codes << value.toString();
    }
    return codes;
}

// The codes of one record: "0" or "1", and alike where given more than once. A code of
// anything else, or two that disagree, says nothing the program could act on.
bool CodesDefined(const QStringList& codes, const QString& replyText, QString& cause) {
    // Each code is compared with the first one: ["1", "1"] passes and ["0", "1"] fails at the
    // second. An empty list passes without entering the loop.
    for (const QString& code : codes) {
        if (code != QLatin1String("0") && code != QLatin1String("1")) {
            cause = WhatCameBack(
                replyText,
                QStringLiteral("the reply's API_RESULT \"%1\" is no code of the service").arg(code.left(40)));
            return false;
        }
        if (code != codes.first()) {
            cause = WhatCameBack(
                replyText,
                QStringLiteral("the reply's API_RESULT is both %1 and %2").arg(codes.first(), code));
            return false;
        }
    }
    return true;
}

// A record that only gives the service's word on the request.
bool OnlyTheServicesWord(const ReplyRecord& record) {
    // std::all_of is true for an empty record, but ReplyListIsAnswer rejects such a record
    // earlier, since it holds neither key nor API_RESULT.
    return std::all_of(record.begin(), record.end(), [](const auto& field) {
        return field.first == kApiResult || field.first == kApiMessage;
    });
}

bool NumberGiven(const ReplyRecord& record, const QString& key) {
    // Trimmed first, so " 12 " counts as "12" and a value of only blanks counts as missing.
    const QString number = ReplyValue(record, key).trimmed();
    return !number.isEmpty() && number.size() <= kReplyNumberLimit;
}

} // namespace

QString WhatCameBack(const QString& replyText, const QString& why) {
    // For an empty reply, why is dropped and a fixed text is returned.
    if (replyText.isEmpty())
        return QStringLiteral("the reply is empty");
    return why + QLatin1Char(' ') + Quoted(replyText);
}

bool ReplyIsAnswer(const QString& replyText, QString& cause) {
    // One request, one answer: records that disagree, or repeat themselves, are no answer.
    const QList<QStringView> lines = ReplyLines(replyText);
    // Codes from all lines are pooled and deduplicated. For "API_RESULT=0\nAPI_RESULT=0" this
    // leaves ["0"], which gives "the reply holds 2 records where one answers"; two distinct codes
    // report disagreement; none reports no answer.
    if (lines.size() > 1) {
        QStringList codes;
        for (const QStringView line : lines)
            codes << ResultCodes(line);
        codes.removeDuplicates();
        const QString why =
            codes.size() > 1 ? QStringLiteral("the reply holds %1 records that disagree (API_RESULT %2)")
                                   .arg(lines.size())
                                   .arg(codes.join(QStringLiteral(", ")))
            : codes.size() == 1
                ? QStringLiteral("the reply holds %1 records where one answers").arg(lines.size())
                : kNoAnswer;
        cause = WhatCameBack(replyText, why);
        return false;
    }
    // An empty text reaches this point with zero lines, parses to an empty record, and
    // WhatCameBack then reports "the reply is empty".
    const ReplyRecord record = ParseKeyValueText(replyText);
    if (record.find(kApiResult) == record.end()) {
        cause = WhatCameBack(replyText, kNoAnswer);
        return false;
    }
    // The codes are checked before field lengths, so a bad code is what cause reports when both
    // checks would fail.
    return CodesDefined(ResultCodes(replyText), replyText, cause) && FieldsWithinLimit(record, cause);
}

bool ReplyListIsAnswer(const QString& replyText, const QString& key, QString& cause, ListKey kind) {
    // index counts only kept lines, giving the 1-based record number used in the cause.
    std::int32_t index = 0;
    for (const QStringView line : ReplyLines(replyText)) {
        ReplyRecord record;
        ParseFields(line, record);
        // Each record must hold the operation's key or API_RESULT; a line of only commas parses to
        // an empty record and fails here.
        if (record.find(key) == record.end() && record.find(kApiResult) == record.end()) {
            cause = WhatCameBack(replyText, kNoAnswer);
            return false;
        }
        if (!CodesDefined(ResultCodes(line), replyText, cause) || !FieldsWithinLimit(record, cause))
            return false;
        // A listed item without its number would send an empty one with the next request.
        if (kind == ListKey::Number && !ReplyTestA(record) && !OnlyTheServicesWord(record) &&
            !NumberGiven(record, key)) {
            cause = WhatCameBack(replyText,
                                 QStringLiteral("the reply's record %1 gives no %2").arg(index + 1).arg(key));
            return false;
        }
        ++index;
    }
    return true;
}

bool ReplyGivesNumber(const QString& replyText, const QString& key, QString& cause) {
    // Uses the same rule as NumberGiven, applied to the whole text parsed as one record.
    const QString number = ReplyValue(ParseKeyValueText(replyText), key).trimmed();
    if (!number.isEmpty() && number.size() <= kReplyNumberLimit)
        return true;
    cause = WhatCameBack(
        replyText,
        number.isEmpty()
            ? QStringLiteral("the reply gives no %1").arg(key)
            : QStringLiteral("the reply's %1 is longer than %2 characters").arg(key).arg(kReplyNumberLimit));
    return false;
}
