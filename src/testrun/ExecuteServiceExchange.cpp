// The test-run window's exchange with the answer service: the request channel with its
// waits and ordering, and the service's operations of a run.
#include "ExecuteServiceExchange.h"

#include "OptionIni.h"
#include "ReplyRecord.h"
#include "ServiceForm.h"

#include <QDebug>

namespace {

// The operation that lists a run's answers; FetchAnswers posts to it, and AnswersAddress and
// AnswersRefusedDetail name it in their texts.
const QString kAnswersOperation = QStringLiteral("returnTestResult");

} // namespace

QString ExecProjectFolder;
QString ExecServiceUrl;
QString ExecUserId;
QString ExecUserPassword;
// The run's number from startTest; empty until a registration succeeds, and while empty
// FetchAnswers sends nothing.
QString ExecTestRunSeq;
int ExecAnswererCount = 0;

ExecuteServiceExchange::ExecuteServiceExchange(Host& host)
    : host(host), IdHTTP1(std::make_unique<tamvik::AsyncServiceClient>()) {}

ExecuteServiceExchange::~ExecuteServiceExchange() = default;

void ExecuteServiceExchange::Configure(int timeoutMs) {
    // The one timeout is given as both arguments of the stored options, and every later request of
    // this exchange uses them.
    options = StoredRequestOptions(timeoutMs, timeoutMs);
}

void ExecuteServiceExchange::Post(const QString& operation, const QStringList& lines, ServiceReply done,
                                  Waits waits) {
    // Post narrows the full result to sent, text and error: the reply's text is passed only for a
    // result that is ok, otherwise an empty string with the error.
    PostResult(
        operation, lines,
        [done = std::move(done)](const tamvik::ServiceResult& result) {
            // An empty callback still sends the request and keeps its waits; only the report is
            // skipped.
            if (done)
                done(result.ok(), result.ok() ? ServiceReplyText(result.body) : QString(), result.error);
        },
        waits);
}

ExecuteServiceExchange::Ticket
ExecuteServiceExchange::PostResult(const QString& operation, const QStringList& lines,
                                   std::function<void(const tamvik::ServiceResult&)> done, Waits waits) {
    // Only operator waits raise the wait count and later replay the queued steps; other requests
    // leave both untouched.
    const bool held = waits == Waits::Operator;
    if (held)
        BeginWait();
    // The generation at sending: Abandon raises it, so a reply that comes back after it still ends
    // its wait but reaches no callback.
    const quint64 sentIn = generation;
    return IdHTTP1->PostForm(
        ExecServiceUrl + operation, EncodeFormBody(lines), options,
        [this, operation, done = std::move(done), held, sentIn](tamvik::ServiceResult result) {
            // A reply without the record the operation needs is no answer: it fails as an
            // HTTP error does, saying what came back.
            RequireServiceReply(result, operation);
            if (!result.ok() && result.status != tamvik::ServiceResult::Status::Cancelled)
                qWarning("%s: %s", qPrintable(operation), qPrintable(result.error));
            // The wait ends before the callback, so the count stays balanced for stale or failed
            // replies as well.
            if (held)
                EndWait();
            // The window has moved on (closing, another run): the reply is stale.
            if (sentIn == generation && done)
                done(result);
            // Steps queued while the request was out, and held run messages, resume only after the
            // callback has acted on the reply.
            if (held)
                RunAfterWaits();
        });
}

QStringList ExecuteServiceExchange::Credentials() {
    return {FormLine(QStringLiteral("USER_ID"), ExecUserId),
            FormLine(QStringLiteral("USER_PWD"), ExecUserPassword)};
}

void ExecuteServiceExchange::BeginWait() {
    // A count, not a flag: with two requests out the waiting sign is shown once, at the first, and
    // hidden when the second reply lands.
    if (operatorWaits++ == 0)
        host.ShowWaiting(true);
}

void ExecuteServiceExchange::EndWait() {
    if (--operatorWaits == 0)
        host.ShowWaiting(false);
}

// A step runs at once when no operator wait is open; otherwise it waits behind the earlier steps,
// first in, first out.
void ExecuteServiceExchange::AfterWaits(std::function<void()> step) {
    afterWaits.push_back(std::move(step));
    RunAfterWaits();
}

void ExecuteServiceExchange::RunAfterWaits() {
    // A step that posts an operator request raises the count and stops this loop, so the steps
    // after it wait for that reply.
    while (operatorWaits == 0 && !afterWaits.empty()) {
        // The step leaves the queue before it runs, so it may queue further steps itself.
        const std::function<void()> step = std::move(afterWaits.front());
        afterWaits.pop_front();
        step();
    }
    // A handler that opens a nested event loop never lets a later message overtake.
    if (replaying)
        return;
    replaying = true;
    // Held messages replay only when no step is queued: steps always go before the run's messages.
    while (operatorWaits == 0 && afterWaits.empty() && !heldRunMessages.empty()) {
        const auto [wParam, lParam] = heldRunMessages.front();
        heldRunMessages.pop_front();
        host.ReplayRunMessage(wParam, lParam);
    }
    replaying = false;
}

bool ExecuteServiceExchange::HoldRunMessage(intptr_t wParam, intptr_t lParam) {
    // A message is held while a wait is open or others are still held, so it never overtakes them;
    // false tells the caller to handle it now.
    if (operatorWaits == 0 && heldRunMessages.empty())
        return false;
    heldRunMessages.emplace_back(wParam, lParam);
    return true;
}

void ExecuteServiceExchange::Abandon() {
    // Requests still out come back and end their waits, but their callbacks are skipped; held run
    // messages stay queued.
    ++generation;
    afterWaits.clear();
}

// With a limit of 10 and a value of 12 characters, cause reads "the reply's field KEY holds 12
// characters, more than 10" and the result is false; cause is untouched on success.
bool ReplyFieldFits(const ReplyRecord& record, const QString& key, qsizetype limit, QString& cause) {
    const qsizetype size = ReplyValue(record, key).size();
    if (size <= limit)
        return true;
    cause = QStringLiteral("the reply's field %1 holds %2 characters, more than %3")
                .arg(key)
                .arg(size)
                .arg(limit);
    return false;
}

QString ExecuteServiceExchange::AnsweredDetail(const QString& operation, const QString& reply) {
    constexpr qsizetype kShown = 200;
    // A reply of 250 characters shows its first 200, runs of whitespace collapsed, followed by
    // "...".
    const QString shown =
        reply.left(kShown).simplified() + (reply.size() > kShown ? QStringLiteral("...") : QString());
    return FailureDetail(operation, QStringLiteral("the service answered \"%1\"").arg(shown));
}

QString ExecuteServiceExchange::FailureDetail(const QString& operation, const QString& cause) {
    // The service's address and the operation, then the cause after a colon.
    return ExecServiceUrl + operation + QStringLiteral(": ") + cause;
}

namespace {

using StepEnd = ExecuteServiceExchange::StepEnd;

// A step whose request got no answer: the message of a failed exchange with the cause.
StepEnd NoAnswer(const QString& operation, const QString& error) {
    // Every unanswered step reports IDS_17; only the detail says why.
    return {"IDS_17", ExecuteServiceExchange::FailureDetail(operation, error)};
}

// A step the service answered with a refusal: the message of that refusal with what it
// answered.
StepEnd Refused(const char* key, const QString& operation, const QString& reply) {
    return {key, ExecuteServiceExchange::AnsweredDetail(operation, reply)};
}

} // namespace

void ExecuteServiceExchange::StartTest(const QStringList& fields, Outcome done) {
    // A new registration never reports to the run of an earlier window.
    ExecTestRunSeq.clear();
    const QString operation = QStringLiteral("startTest");
    Post(operation, Credentials() + fields,
         [done, operation](bool sent, const QString& reply, const QString& error) {
             if (!sent)
                 return done(NoAnswer(operation, error));
             const ReplyRecord record = ParseKeyValueText(reply);
             // The checks run in order: a refusal by ReplyTestA gives IDS_55, a failing ReplyTestF
             // or an empty number gives IDS_17, an oversized number fails as no answer; only then
             // is the number stored, so any failure leaves it empty.
             if (ReplyTestA(record))
                 return done(Refused("IDS_55", operation, reply));
             const QString seq = ReplyValue(record, QStringLiteral("EXEC_SEQ"));
             if (!ReplyTestF(record) || seq.isEmpty())
                 return done(Refused("IDS_17", operation, reply));
             QString cause;
             if (!ReplyFieldFits(record, QStringLiteral("EXEC_SEQ"), kRunNumberLimit, cause))
                 return done(NoAnswer(operation, cause));
             ExecTestRunSeq = seq;
             done({});
         });
}

void ExecuteServiceExchange::LookUpProject(const QString& fileName,
                                           std::function<void(const StepEnd& end, const QString& seq)> done) {
    QStringList lines = Credentials();
    // The file name goes through ReplacePlusForService before it is sent.
    lines << FormLine(QStringLiteral("TMV_NAME"), ReplacePlusForService(fileName));
    const QString operation = QStringLiteral("getTmvInfo");
    Post(operation, lines, [done, operation](bool sent, const QString& reply, const QString& error) {
        if (!sent)
            return done(NoAnswer(operation, error), QString());
        const ReplyRecord record = ParseKeyValueText(reply);
        if (!ReplyTestC(record))
            return done(Refused("IDS_17", operation, reply), QString());
        QString cause;
        if (!ReplyFieldFits(record, QStringLiteral("TMV_SEQ"), kRunNumberLimit, cause))
            return done(NoAnswer(operation, cause), QString());
        // Known under no number: a run registered without one would never reach the project.
        if (!ReplyGivesNumber(reply, QStringLiteral("TMV_SEQ"), cause))
            return done({"IDS_17", FailureDetail(operation, cause)}, QString());
        // The number is returned only after ReplyTestC, its length and ReplyGivesNumber have all
        // passed; every failure passes an empty string.
        done({}, ReplyValue(record, QStringLiteral("TMV_SEQ")));
    });
}

void ExecuteServiceExchange::PrepareTest(const QString& delay, const QStringList& trials, Outcome done) {
    QStringList lines = Credentials();
    QString list = QStringLiteral("QUESTION_LIST=");
    // Trials "3" and "7" give
    // QUESTION_LIST=QUESTION_NUM=3,QUSETION_STATUS=1;QUESTION_NUM=7,QUSETION_STATUS=1; and no
    // trials leave just QUESTION_LIST=.
    for (const QString& n : trials)
        list += QStringLiteral("QUESTION_NUM=%1,QUSETION_STATUS=1;").arg(n);
    lines << FormLine(QStringLiteral("TEST_RUN_SEQ"), ExecTestRunSeq) << QStringLiteral("TEST_RUN_STATUS=1")
          << FormLine(QStringLiteral("TEST_DELAY_TIME"), delay) << list;
    const QString operation = QStringLiteral("prepareTest");
    Post(operation, lines, [done, operation](bool sent, const QString& reply, const QString& error) {
        if (!sent)
            return done(NoAnswer(operation, error));
        // Only a refusal found by ReplyTestA fails the step; any other reply counts as prepared.
        if (ReplyTestA(ParseKeyValueText(reply)))
            return done(Refused("IDS_55", operation, reply));
        done({});
    });
}

void ExecuteServiceExchange::EndTest(const QString& status,
                                     std::function<void(const StepEnd& end, bool refused)> done) {
    QStringList lines = Credentials();
    lines << FormLine(QStringLiteral("TEST_RUN_SEQ"), ExecTestRunSeq)
          << QStringLiteral("TEST_RUN_STATUS=") + status;
    const QString operation = QStringLiteral("endTest");
    Post(operation, lines, [done, operation](bool sent, const QString& reply, const QString& error) {
        if (!sent)
            return done(NoAnswer(operation, error), false);
        // The flag is true only for the service's refusal, so the caller can tell it from a
        // request that got no answer.
        if (ReplyTestA(ParseKeyValueText(reply)))
            return done(Refused("IDS_55", operation, reply), true);
        done({}, false);
    });
}

void ExecuteServiceExchange::SaveTestResult(Outcome done) {
    const QString operation = QStringLiteral("saveTestResult");
    Post(operation, Credentials(), [done, operation](bool sent, const QString& reply, const QString& error) {
        if (!sent)
            return done(NoAnswer(operation, error));
        const ReplyRecord record = ParseKeyValueText(reply);
        // ReplyTestA2 is checked before API_RESULT, so its refusal reports IDS_55 even when
        // API_RESULT is also 1.
        if (ReplyTestA2(record))
            return done(Refused("IDS_55", operation, reply));
        // A refusal of any kind is not a save: the results stay marked as unsaved.
        if (ReplyValue(record, QStringLiteral("API_RESULT")) == QStringLiteral("1"))
            return done(Refused("IDS_17", operation, reply));
        done({});
    });
}

bool ExecuteServiceExchange::FetchAnswers(Waits waits, AnswersDone done) {
    // No run is registered: nothing is sent and done is never called.
    if (ExecTestRunSeq.isEmpty())
        return false;
    QStringList lines = Credentials();
    lines << FormLine(QStringLiteral("TEST_RUN_SEQ"), ExecTestRunSeq);
    // Shared, so the callback can find its own ticket, which is written only after PostResult
    // returns it.
    auto ticket = std::make_shared<Ticket>(0);
    *ticket = PostResult(
        kAnswersOperation, lines,
        [this, ticket, done = std::move(done)](const tamvik::ServiceResult& result) {
            answerRequests.erase(*ticket);
            AnswersEnd end;
            // A cancelled request is a give-up and a failed connection is unreachable; both keep
            // the error text.
            end.givenUp = result.status == tamvik::ServiceResult::Status::Cancelled;
            end.unreachable = result.status == tamvik::ServiceResult::Status::ConnectFailed;
            end.error = result.error;
            if (result.ok()) {
                end.reply = ServiceReplyText(result.body);
                ReplyRecordList records;
                ParseRecordListText(end.reply, records);
                QString cause;
                end.sent = true;
                // One record with an oversized answerer ID or answer makes the whole reply fail: a
                // fresh end carrying the cause replaces it, so none of that reply's records are
                // used.
                for (const auto& [index, record] : records)
                    if (!ReplyFieldFits(record, QStringLiteral("ANSWERER_ID"), kAnswererIdLimit, cause) ||
                        !ReplyFieldFits(record, QStringLiteral("ANSWER"), kAnswerLimit, cause)) {
                        end = AnswersEnd{false, QString(), cause, false, false};
                        break;
                    }
            }
            done(end);
        },
        waits);
    answerRequests.insert(*ticket);
    return true;
}

void ExecuteServiceExchange::GiveUpAnswers() {
    // Cancel hands each reply back later, which then leaves the set.
    for (const Ticket ticket : std::set<Ticket>(answerRequests))
        IdHTTP1->Cancel(ticket);
}

QString ExecuteServiceExchange::AnswersAddress() {
    // The same address FetchAnswers posts to.
    return ExecServiceUrl + kAnswersOperation;
}

QString ExecuteServiceExchange::AnswersRefusedDetail(const QString& reply) {
    // Formats the detail as for the other operations, naming the answers operation.
    return AnsweredDetail(kAnswersOperation, reply);
}
