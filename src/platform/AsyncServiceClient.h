#pragma once

#include "ServiceClient.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace tamvik {

// Runs the service requests of one window on a worker thread of its own, so that the
// window's thread never waits on the network. Requests run one at a time in the order
// they were sent, through one ServiceClient (its cookies last as long as this object);
// each request brings its own time-outs and proxy. Each reply is handed back on this
// object's thread as a queued call. A reply still on its way when this object goes is
// dropped with it.
class AsyncServiceClient : public QObject {
    Q_OBJECT
public:
    using Request = std::function<ServiceResult(ServiceClient&)>;
    using Reply = std::function<void(const ServiceResult&)>;
    // Names a request sent, for Cancel; 0 names none.
    using Ticket = std::uint64_t;

    explicit AsyncServiceClient(QObject* parent = nullptr);
    // Abandons the running request (the client's abort check ends it within a fraction
    // of a second), discards the queued ones and waits for the worker.
    ~AsyncServiceClient() override;
    AsyncServiceClient(const AsyncServiceClient&) = delete;
    AsyncServiceClient& operator=(const AsyncServiceClient&) = delete;

    // Queues a request, which runs with `options` set on the worker's client; `reply` runs
    // on this object's thread when it is done. The client's abort check belongs to this
    // object and is not to be replaced.
    Ticket Send(const ServiceRequestOptions& options, Request request, Reply reply);
    // ServiceClient::PostForm as a queued request.
    Ticket PostForm(const QString& url, const QByteArray& body, const ServiceRequestOptions& options,
                    Reply reply);
    // Abandons the request that runs now (the client's abort check ends it within a
    // fraction of a second) and every request sent before this call that has not started:
    // their replies still come, in order, with the status Cancelled. Later requests run.
    void Cancel();
    // The same for one request, one that nobody waits for any more: it is abandoned while
    // it runs, or never sent while it waits, and its reply comes with the status Cancelled.
    // The requests before and after it run as they would. A ticket whose reply has come
    // already, or 0, changes nothing.
    void Cancel(Ticket ticket);

    // The ticket of the request sent last (as Send gave it); 0 before the first.
    Ticket LastSent() const { return m_nextSerial; }
    // Requests sent whose replies have not come back yet.
    int Pending() const { return m_pending; }

private:
    struct Job {
        ServiceRequestOptions options;
        Request request;
        Reply reply;
        std::uint64_t serial = 0;
        bool cancelled = false; // by its ticket, before it started
    };
    void Work();
    // The worker's client gives up the request under way.
    bool Abandoned() const;
    // Hands the replies the worker has finished to their callers, on this object's thread.
    Q_INVOKABLE void DeliverFinished();

    ServiceClient m_client; // the worker's
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    // Replies come back through this queue under m_mutex rather than inside a posted
    // functor, so that the hand-over between the threads is one a race detector sees.
    std::deque<std::pair<ServiceResult, Reply>> m_finished;
    bool m_stopping = false;
    std::atomic<bool> m_abandon{false};
    // Requests are numbered as they are sent; those below m_cancelBelow are abandoned.
    std::uint64_t m_nextSerial = 0; // this object's thread only
    std::atomic<std::uint64_t> m_cancelBelow{0};
    // The serial of the request that runs now, and whether its ticket was cancelled; both
    // change under m_mutex, so that a cancel by ticket finds the request where it is.
    std::atomic<std::uint64_t> m_running{0};
    std::atomic<bool> m_runningCancelled{false};
    int m_pending = 0; // this object's thread only
    std::thread m_worker;
};

} // namespace tamvik
