/*
 * Queues requests from the owning thread into m_jobs under m_mutex and runs them one at a time on
 * a worker thread through one client. Each result goes into m_finished, and DeliverFinished hands
 * it to its reply on the owning thread. Serials order cancellation: Cancel raises m_cancelBelow,
 * Cancel(ticket) marks one job or the running one, and the client's abort check reads both through
 * Abandoned.
 */
#include "AsyncServiceClient.h"

#include <exception>

namespace tamvik {

AsyncServiceClient::AsyncServiceClient(QObject* parent) : QObject(parent) {
    // Set before the worker starts, so no request ever runs on the client without this check.
    m_client.SetAbortCheck([this] { return Abandoned(); });
    m_worker = std::thread([this] { Work(); });
}

AsyncServiceClient::~AsyncServiceClient() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so the worker's wait predicate cannot miss it; clearing drops queued
        // jobs, whose replies never come.
        m_stopping = true;
        m_jobs.clear();
    }
    // Makes Abandoned true, so a request under way ends before join waits for it.
    m_abandon = true;
    m_wake.notify_all();
    m_worker.join();
    // Replies already posted to this object go with it.
}

AsyncServiceClient::Ticket AsyncServiceClient::Send(const ServiceRequestOptions& options, Request request,
                                                    Reply reply) {
    Job job;
    job.options = options;
    job.request = std::move(request);
    job.reply = std::move(reply);
    // Serials start at 1, so nothing is abandoned before the first Cancel.
    job.serial = ++m_nextSerial;
    const Ticket ticket = job.serial;
    ++m_pending;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return ticket;
}

AsyncServiceClient::Ticket AsyncServiceClient::PostForm(const QString& url, const QByteArray& body,
                                                        const ServiceRequestOptions& options, Reply reply) {
    return Send(
        options, [url, body](ServiceClient& client) { return client.PostForm(url, body); }, std::move(reply));
}

void AsyncServiceClient::Cancel() {
    // Example: with tickets 1 to 3 sent, m_cancelBelow becomes 4, so 1 to 3 are abandoned and the
    // next Send gets 4, which runs.
    m_cancelBelow = m_nextSerial + 1;
}

void AsyncServiceClient::Cancel(Ticket ticket) {
    if (ticket == 0)
        return;
    // Work moves a job from m_jobs to m_running in one step under this mutex, so the ticket is
    // found where it is; a delivered ticket matches neither and changes nothing.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running.load() == ticket) {
        m_runningCancelled = true;
        return;
    }
    for (Job& job : m_jobs) {
        if (job.serial == ticket) {
            job.cancelled = true;
            return;
        }
    }
}

bool AsyncServiceClient::Abandoned() const {
    return m_abandon.load(std::memory_order_relaxed) || m_runningCancelled.load() ||
           m_running.load() < m_cancelBelow.load();
}

void AsyncServiceClient::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = job.serial;
            // Cleared for each new job, so a cancel aimed at the previous ticket does not carry
            // over.
            m_runningCancelled = false;
        }
        ServiceResult result;
        try {
            // Checked here as well, since a Cancel may come after the job was queued.
            if (job.cancelled || job.serial < m_cancelBelow.load()) {
                result.status = ServiceResult::Status::Cancelled;
                result.error = QStringLiteral("cancelled before it was sent");
            } else {
                m_client.SetOptions(job.options);
                result = job.request(m_client);
            }
        } catch (const std::exception& e) {
            result.status = ServiceResult::Status::Failed;
            result.error = QString::fromLocal8Bit(e.what());
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_finished.emplace_back(std::move(result), std::move(job.reply));
        }
        // One queued call per result, and each call takes one result, so none is left behind.
        QMetaObject::invokeMethod(this, "DeliverFinished", Qt::QueuedConnection);
    }
}

void AsyncServiceClient::DeliverFinished() {
    std::pair<ServiceResult, Reply> finished;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_finished.empty())
            return;
        finished = std::move(m_finished.front());
        m_finished.pop_front();
    }
    // The reply runs outside the mutex, so it may itself call Send or Cancel.
    --m_pending;
    if (finished.second)
        finished.second(finished.first);
}

} // namespace tamvik
