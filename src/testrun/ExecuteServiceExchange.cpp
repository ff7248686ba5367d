// The test-run window's exchange with the answer service: the request channel with its
// waits and ordering, and the service's operations of a run.
#include "ExecuteServiceExchange.h"

#include "OptionIni.h"
#include "ReplyRecord.h"
#include "ServiceForm.h"

#include <QDebug>

namespace {

const QString kAnswersOperation = QStringLiteral("returnTestResult");

} // namespace

QString ExecProjectFolder;
QString ExecServiceUrl;
QString ExecUserId;
QString ExecUserPassword;
QString ExecTestRunSeq;
int ExecAnswererCount = 0;

ExecuteServiceExchange::ExecuteServiceExchange(Host& host)
    : host(host), IdHTTP1(std::make_unique<tamvik::AsyncServiceClient>()) {}

ExecuteServiceExchange::~ExecuteServiceExchange() = default;

void ExecuteServiceExchange::Configure(int timeoutMs) {
    options = StoredRequestOptions(timeoutMs, timeoutMs);
}

void ExecuteServiceExchange::Post(const QString& operation, const QStringList& lines, ServiceReply done,
                                  Waits waits) {
    const bool held = waits == Waits::Operator;
    if (held)
        BeginWait();
    const quint64 sentIn = generation;
    IdHTTP1->PostForm(
        ExecServiceUrl + operation, EncodeFormBody(lines), options,
        [this, operation, done = std::move(done), held, sentIn](const tamvik::ServiceResult& result) {
            if (!result.ok())
                qWarning("%s: %s", qPrintable(operation), qPrintable(result.error));
            if (held)
                EndWait();
            // The window has moved on (closing, another run): the reply is stale.
            if (sentIn == generation && done)
                done(result.ok(), result.ok() ? ServiceReplyText(result.body) : QString(), result.error);
            if (held)
                RunAfterWaits();
        });
}

QStringList ExecuteServiceExchange::Credentials() {
    return {FormLine(QStringLiteral("USER_ID"), ExecUserId),
            FormLine(QStringLiteral("USER_PWD"), ExecUserPassword)};
}

void ExecuteServiceExchange::BeginWait() {
    if (operatorWaits++ == 0)
        host.ShowWaiting(true);
}

void ExecuteServiceExchange::EndWait() {
    if (--operatorWaits == 0)
        host.ShowWaiting(false);
}

void ExecuteServiceExchange::AfterWaits(std::function<void()> step) {
    afterWaits.push_back(std::move(step));
    RunAfterWaits();
}

void ExecuteServiceExchange::RunAfterWaits() {
    while (operatorWaits == 0 && !afterWaits.empty()) {
        const std::function<void()> step = std::move(afterWaits.front());
        afterWaits.pop_front();
        step();
    }
    // A handler that opens a nested event loop never lets a later message overtake.
    if (replaying)
        return;
    replaying = true;
    while (operatorWaits == 0 && afterWaits.empty() && !heldRunMessages.empty()) {
        const auto [wParam, lParam] = heldRunMessages.front();
        heldRunMessages.pop_front();
        host.ReplayRunMessage(wParam, lParam);
    }
    replaying = false;
}

bool ExecuteServiceExchange::HoldRunMessage(intptr_t wParam, intptr_t lParam) {
    if (operatorWaits == 0 && heldRunMessages.empty())
        return false;
    heldRunMessages.emplace_back(wParam, lParam);
    return true;
}

void ExecuteServiceExchange::Abandon() {
    ++generation;
    afterWaits.clear();
}

void ExecuteServiceExchange::StartTest(const QStringList& fields, Outcome done) {
    // A new registration never reports to the run of an earlier window.
    ExecTestRunSeq.clear();
    Post(QStringLiteral("startTest"), Credentials() + fields,
         [done](bool sent, const QString& reply, const QString&) {
             if (!sent)
                 return done("IDS_17");
             const ReplyRecord record = ParseKeyValueText(reply);
             if (ReplyTestA(record))
                 return done("IDS_55");
             const QString seq = ReplyValue(record, QStringLiteral("EXEC_SEQ"));
             if (!ReplyTestF(record) || seq.isEmpty())
                 return done("IDS_17");
             ExecTestRunSeq = seq;
             done(nullptr);
         });
}

void ExecuteServiceExchange::LookUpProject(const QString& fileName,
                                           std::function<void(bool known, const QString& seq)> done) {
    QStringList lines = Credentials();
    lines << FormLine(QStringLiteral("TMV_NAME"), ReplacePlusForService(fileName));
    Post(QStringLiteral("getTmvInfo"), lines, [done](bool sent, const QString& reply, const QString&) {
        if (!sent)
            return done(false, QString());
        const ReplyRecord record = ParseKeyValueText(reply);
        if (!ReplyTestC(record))
            return done(false, QString());
        done(true, ReplyValue(record, QStringLiteral("TMV_SEQ")));
    });
}

void ExecuteServiceExchange::EndTest(const QString& status,
                                     std::function<void(bool ended, bool refused)> done) {
    QStringList lines = Credentials();
    lines << FormLine(QStringLiteral("TEST_RUN_SEQ"), ExecTestRunSeq)
          << QStringLiteral("TEST_RUN_STATUS=") + status;
    Post(QStringLiteral("endTest"), lines, [done](bool sent, const QString& reply, const QString&) {
        if (!sent)
            return done(false, false);
        const bool refused = ReplyTestA(ParseKeyValueText(reply));
        done(!refused, refused);
    });
}

void ExecuteServiceExchange::SaveTestResult(Outcome done) {
    Post(QStringLiteral("saveTestResult"), Credentials(),
         [done](bool sent, const QString& reply, const QString&) {
             if (!sent)
                 return done("IDS_17");
             const ReplyRecord record = ParseKeyValueText(reply);
             if (ReplyTestA2(record))
                 return done("IDS_55");
             // A refusal of any kind is not a save: the results stay marked as unsaved.
             if (ReplyValue(record, QStringLiteral("API_RESULT")) == QStringLiteral("1"))
                 return done("IDS_17");
             done(nullptr);
         });
}

bool ExecuteServiceExchange::FetchAnswers(Waits waits, ServiceReply done) {
    if (ExecTestRunSeq.isEmpty())
        return false;
    QStringList lines = Credentials();
    lines << FormLine(QStringLiteral("TEST_RUN_SEQ"), ExecTestRunSeq);
    Post(kAnswersOperation, lines, std::move(done), waits);
    return true;
}

QString ExecuteServiceExchange::AnswersAddress() {
    return ExecServiceUrl + kAnswersOperation;
}
