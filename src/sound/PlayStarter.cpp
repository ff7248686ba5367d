#include "PlayStarter.h"

#include <system_error>

PlayStarter& PlayStarter::Get() {
    static PlayStarter starter;
    return starter;
}

PlayStarter::PlayStarter() = default;

PlayStarter::~PlayStarter() {
    {
        std::lock_guard lock(m_lock);
        m_end = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PlayStarter::Run(std::function<void()> job) {
    bool started = false;
    {
        std::lock_guard lock(m_lock);
        // Made with the first play: a program that plays nothing starts no thread for it.
        started = m_thread.joinable();
        if (!started) {
            try {
                m_thread = std::thread([this] { Execute(); });
                started = true;
            } catch (const std::system_error&) {
            }
        }
        if (started)
            m_jobs.push_back(std::move(job));
    }
    // No thread to be had: the job runs here, late rather than never.
    if (!started)
        job();
    m_changed.notify_all();
}

bool PlayStarter::IsIdle() {
    std::lock_guard lock(m_lock);
    return m_jobs.empty() && !m_running;
}

bool PlayStarter::Drain(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(m_lock);
    return m_changed.wait_until(lock, until, [this] { return m_jobs.empty() && !m_running; });
}

void PlayStarter::Execute() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_end || !m_jobs.empty(); });
        // Jobs queued at the end still run: each owns a start some window waits for.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}
