#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The one thread on which plays do their disk work before they start (the header check,
// the open, the first fill), so that no window waits on a drive to begin a play. One for
// the process: the players it prepares are shared by every window, and one job at a time
// keeps them one caller's. Its jobs wait on a drive only within their bounds, so a file
// whose reads do not return delays the jobs after it by those bounds, never for good.
class PlayStarter {
public:
    static PlayStarter& Get();
    ~PlayStarter();
    PlayStarter(const PlayStarter&) = delete;
    PlayStarter& operator=(const PlayStarter&) = delete;

    // Runs job on the thread once the jobs before it have ended.
    void Run(std::function<void()> job);
    // No job waits or runs.
    bool IsIdle();
    // Waits until no job waits or runs, at most until `until`: one bound for the whole wait,
    // however many jobs are queued (a job given up ends within its own bound, see
    // StimulusPlayback). False when a job still runs then.
    bool Drain(std::chrono::steady_clock::time_point until);

private:
    PlayStarter();
    void Execute();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs; // with m_lock
    bool m_running = false;                   // with m_lock
    bool m_end = false;                       // with m_lock
    std::thread m_thread;
};
