#pragma once

#include "AsyncServiceClient.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

// The service settings of the test run, refreshed from Option.ini by every project load
// and by the test-run window; while ExecTestRunSeq is empty no run request is sent.
extern QString ExecProjectFolder;
extern QString ExecServiceUrl; // ends with "W0001/"
extern QString ExecUserId;
extern QString ExecUserPassword;
extern QString ExecTestRunSeq;
extern int ExecAnswererCount;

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
    // A failure is named by the key of its message; null when the step succeeded.
    using Outcome = std::function<void(const char* failure)>;
    // Registers the run (startTest); its sequence number becomes ExecTestRunSeq.
    void StartTest(const QStringList& fields, Outcome done);
    // The service's record of the project (getTmvInfo); an empty sequence when it has none.
    void LookUpProject(const QString& fileName, std::function<void(bool known, const QString& seq)> done);
    // endTest with the status; `done` learns whether the service ended the run and whether
    // it refused the credentials.
    void EndTest(const QString& status, std::function<void(bool ended, bool refused)> done);
    // Asks the service to keep the run's results.
    void SaveTestResult(Outcome done);
    // The answers given so far (returnTestResult); false when no run is registered.
    bool FetchAnswers(Waits waits, ServiceReply done);
    // Where FetchAnswers asks, for a message about a failed fetch.
    static QString AnswersAddress();

private:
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
    quint64 generation = 0; // replies sent in an earlier one are stale
};
