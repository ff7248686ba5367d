#include "StalledFiles.h"

#include <QHash>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
// Never destroyed: a thread left in a read may come back after main returns.
struct Registry {
    std::mutex lock;
    QHash<QString, int> overrun; // path: reads given up on and not yet returned
};
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}
} // namespace

bool StalledFiles::Wait::Overrun() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (m_returned)
        return false;
    m_overrun = true;
    ++r.overrun[m_path];
    return true;
}

void StalledFiles::Wait::Returned() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (m_returned)
        return;
    m_returned = true;
    if (m_overrun && --r.overrun[m_path] <= 0)
        r.overrun.remove(m_path);
}

bool StalledFiles::IsStalled(const QString& path) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.overrun.contains(path);
}

bool StalledFiles::RunWithin(const QString& path, std::function<void()> work) {
    if (IsStalled(path))
        return false;
    struct Job {
        explicit Job(const QString& path) : wait(path) {}
        Wait wait;
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    };
    auto job = std::make_shared<Job>(path);
    try {
        std::thread([job, work = std::move(work)] {
            work();
            job->wait.Returned();
            {
                std::lock_guard guard(job->lock);
                job->finished = true;
            }
            job->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false; // no thread to be had: the check is not risked on the caller's
    }
    std::unique_lock guard(job->lock);
    if (job->done.wait_for(guard, Bound, [&] { return job->finished; }))
        return true;
    guard.unlock();
    // A read that returned just now counts as returned.
    return !job->wait.Overrun();
}
