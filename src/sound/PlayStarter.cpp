#include "PlayStarter.h"

PlayStarter& PlayStarter::Get() {
    static PlayStarter starter;
    return starter;
}

PlayStarter::PlayStarter() : m_thread([this] { Execute(); }) {}

PlayStarter::~PlayStarter() {
    {
        std::lock_guard lock(m_lock);
        m_end = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void PlayStarter::Run(std::function<void()> job) {
    {
        std::lock_guard lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

bool PlayStarter::IsIdle() {
    std::lock_guard lock(m_lock);
    return m_jobs.empty() && !m_running;
}

void PlayStarter::Drain() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_running; });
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
