#pragma once

#include "AsyncServiceClient.h"
#include "ReplyRecord.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <utility>

// The service settings of the test run, refreshed from Option.ini by every project load
// and by the test-run window; while ExecTestRunSeq is empty no run request is sent.
extern QString ExecProjectFolder;
extern QString ExecServiceUrl; // ends with "W0001/"
extern QString ExecUserId;
extern QString ExecUserPassword;
extern QString ExecTestRunSeq;
extern int ExecAnswererCount;

// The longest fields of a reply the run keeps or shows, in characters: a run or project
// number (EXEC_SEQ, TMV_SEQ), sent again with every later request; an answerer ID and an
// answer, shown in the answer grid. The service's are far shorter; a reply holding a longer
// one is no answer of it.
inline constexpr qsizetype kRunNumberLimit = kReplyNumberLimit;
inline constexpr qsizetype kAnswererIdLimit = 64;
inline constexpr qsizetype kAnswerLimit = 1024;
// False, with the cause for a message's detail line, when the record's field key is longer
// than limit.
bool ReplyFieldFits(const ReplyRecord& record, const QString& key, qsizetype limit, QString& cause);

// The test-run window's exchange with the answer service: every request runs on one worker
// (IdHTTP1), one at a time in the order sent, and its reply comes back on the window's
// thread. A request the operator waits for holds the window (the host shows it) and the
// sequencer's messages that come meanwhile; the steps planned after it run once its reply
// is in. Replies to requests of an earlier run are stale and dropped.
class ExecuteServiceExchange {
public:
    struct Host {
        // The operator waits for a reply (true) or no longer (false).
        virtual void ShowWaiting(bool waiting) = 0;
        // A sequencer message held while the operator waited, handled now in its order.
        virtual void ReplayRunMessage(intptr_t wParam, intptr_t lParam) = 0;

    protected:
        ~Host() = default;
    };

    explicit ExecuteServiceExchange(Host& host);
    ~ExecuteServiceExchange();
    ExecuteServiceExchange(const ExecuteServiceExchange&) = delete;
    ExecuteServiceExchange& operator=(const ExecuteServiceExchange&) = delete;

    // Every request sent after this is bounded by `timeoutMs` and goes through the proxy of
    // Option.ini (read here, on the window's thread).
    void Configure(int timeoutMs);

    // One request. `done` gets whether a reply came, its text and the cause of a failure.
    using ServiceReply = std::function<void(bool sent, const QString& reply, const QString& error)>;
    enum class Waits { Operator, Background };
    void Post(const QString& operation, const QStringList& lines, ServiceReply done,
              Waits waits = Waits::Operator);
    // How a request for the answers ended.
    struct AnswersEnd {
        bool sent = false; // a list came
        QString reply;
        QString error; // why none came
        // The service was never reached (refused, unreachable): it did not answer at all,
        // unlike one that answered with an error or with no list.
        bool unreachable = false;
        bool givenUp = false; // GiveUpAnswers abandoned it: it has nothing to say
    };
    using AnswersDone = std::function<void(const AnswersEnd& end)>;
    // The user's credentials of Option.ini, the first lines of every request.
    static QStringList Credentials();

    bool IsWaiting() const { return operatorWaits > 0; }
    // Requests sent whose replies have not come back yet, waited for or not.
    int Pending() const { return IdHTTP1->Pending(); }
    // Runs `step` once no reply the operator waits for is outstanding (at once when none
    // is), after the steps asked for before it.
    void AfterWaits(std::function<void()> step);
    // Keeps a sequencer message for later while the operator waits; false to handle it now.
    bool HoldRunMessage(intptr_t wParam, intptr_t lParam);
    // A new run: the replies to requests sent before it have nothing to add.
    void NewRun() { ++generation; }
    // The window closes: nothing sent or planned before has anything to add.
    void Abandon();

    // --- the service's operations ----------------------------------------------------------
    // How a step ended: done (failure null), or the key of its message with what failed for
    // the line below it: the operation's address and why no answer came, or what the
    // service answered.
    struct StepEnd {
        const char* failure = nullptr;
        QString detail;
    };
    using Outcome = std::function<void(const StepEnd& end)>;
    // Registers the run (startTest); its sequence number becomes ExecTestRunSeq.
    void StartTest(const QStringList& fields, Outcome done);
    // The service's record of the project (getTmvInfo): `seq` its number, or a failure.
    void LookUpProject(const QString& fileName,
                       std::function<void(const StepEnd& end, const QString& seq)> done);
    // Announces a pass with the trials it will play (prepareTest).
    void PrepareTest(const QString& delay, const QStringList& trials, Outcome done);
    // endTest with the status; `refused` when the service refused the credentials.
    void EndTest(const QString& status, std::function<void(const StepEnd& end, bool refused)> done);
    // Asks the service to keep the run's results.
    void SaveTestResult(Outcome done);
    // The answers given so far (returnTestResult); false when no run is registered. A reply
    // that is no list of answers, or holds an answerer ID or answer longer than any the
    // window shows, is a failure.
    bool FetchAnswers(Waits waits, AnswersDone done);
    // Abandons every request for the answers sent and not answered yet: their replies come
    // as given up.
    void GiveUpAnswers();
    // Where FetchAnswers asks, for a message about a failed fetch.
    static QString AnswersAddress();
    // A refusal in the answers: what the service answered, for the line below its message.
    static QString AnswersRefusedDetail(const QString& reply);
    // "<address of operation>: <cause>", the line below a message about it.
    static QString FailureDetail(const QString& operation, const QString& cause);
    // The same with what the service answered to it (its refusal), shortened for a message.
    static QString AnsweredDetail(const QString& operation, const QString& reply);

private:
    using Ticket = tamvik::AsyncServiceClient::Ticket;
    Ticket PostResult(const QString& operation, const QStringList& lines,
                      std::function<void(const tamvik::ServiceResult& result)> done, Waits waits);
    void BeginWait();
    void EndWait();
    void RunAfterWaits();

    Host& host;
    // The window's own requests, one at a time in the order sent, off the window's thread.
    std::unique_ptr<tamvik::AsyncServiceClient> IdHTTP1;
    tamvik::ServiceRequestOptions options;        // what each request carries
    int operatorWaits = 0;                        // requests the operator waits for
    std::deque<std::function<void()>> afterWaits; // steps that follow those replies
    // Sequencer messages that came while the operator waited; handled in order afterwards.
    std::deque<std::pair<intptr_t, intptr_t>> heldRunMessages;
    bool replaying = false;
    quint64 generation = 0;          // replies sent in an earlier one are stale
    std::set<Ticket> answerRequests; // for the answers, sent and not answered yet
};
