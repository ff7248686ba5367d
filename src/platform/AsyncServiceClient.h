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
// they were sent, through one ServiceClient (its cookies and settings last as long as this
// object); each reply is handed back on this object's thread as a queued call. A reply
// still on its way when this object goes is dropped with it.
class AsyncServiceClient : public QObject {
    Q_OBJECT
public:
    using Request = std::function<ServiceResult(ServiceClient&)>;
    using Reply = std::function<void(const ServiceResult&)>;

    explicit AsyncServiceClient(QObject* parent = nullptr);
    // Abandons the running request (the client's abort check ends it within a fraction
    // of a second), discards the queued ones and waits for the worker.
    ~AsyncServiceClient() override;
    AsyncServiceClient(const AsyncServiceClient&) = delete;
    AsyncServiceClient& operator=(const AsyncServiceClient&) = delete;

    // Changes the worker's client (time-outs, proxy) before the requests sent after this
    // call. The client's abort check belongs to this object and is not to be replaced.
    void Configure(std::function<void(ServiceClient&)> change);
    // Queues a request; `reply` runs on this object's thread when it is done.
    void Send(Request request, Reply reply);
    // ServiceClient::PostForm as a queued request.
    void PostForm(const QString& url, const QByteArray& body, Reply reply);
    // Abandons the request that runs now (the client's abort check ends it within a
    // fraction of a second) and every request sent before this call that has not started:
    // their replies still come, in order, with the status Cancelled. Later requests run.
    void Cancel();

    // Requests sent whose replies have not come back yet.
    int Pending() const { return m_pending; }

private:
    struct Job {
        Request request;
        Reply reply;
        bool counted = false; // a request of the window, not a Configure step
        std::uint64_t serial = 0;
    };
    void Enqueue(Job job);
    void Work();
    // Hands the replies the worker has finished to their callers, on this object's thread.
    Q_INVOKABLE void DeliverFinished();

    ServiceClient m_client; // the worker's; Configure steps run on the worker too
    std::mutex m_mutex;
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
    std::atomic<std::uint64_t> m_running{0}; // the serial of the request that runs now
    int m_pending = 0;                       // this object's thread only
    std::thread m_worker;
};

} // namespace tamvik
