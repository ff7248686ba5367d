#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

// What a worker that does a job of file calls (a project save) shares with the window that
// waits for it: the file of the call it is in and since when, how far the job has come,
// and the window's cancel, which the worker hears between calls. A call that does not
// return (a disk or a network drive that stopped answering) holds only the worker: the
// window asks StuckFile and tells the user which file it is. No lock is held during a call.
class FileCallWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Called on the worker each time the job's per mille of bytes moves on: a window posts
    // itself a message from it. Set before the worker starts.
    void SetProgressNotice(std::function<void(int perMille)> notice) { m_notice = std::move(notice); }

    // --- the worker ---
    // Around each call that may wait on a disk: path is the file the user knows it by.
    void Enter(const QString& path);
    void Leave();
    // Bytes done of the job's total, for a progress bar.
    void Progress(std::int64_t done, std::int64_t total);
    // The window asked to stop: the job ends at its next call, leaving what it replaces whole.
    bool Cancelled() const { return m_state.load() == Cancelling; }
    // The point of no return (the rename over the old file): false when the window has
    // cancelled already; after true a cancel is refused.
    bool BeginCommit();

    // --- the window ---
    // False once the job has begun its commit: it ends by itself then.
    bool Cancel();
    // The file of a call that has not returned for bound, or "" while none has; until then
    // `wait` says how long to wait before asking again.
    QString StuckFile(std::chrono::milliseconds bound, std::chrono::milliseconds& wait) const;
    // Per mille of the job's bytes.
    int PerMille() const;

private:
    enum : int { Running, Cancelling, Committing };
    std::atomic<int> m_state{Running};
    std::atomic<std::int64_t> m_done{0};
    std::atomic<std::int64_t> m_total{0};
    int m_noticed = -1; // the worker's own
    std::function<void(int)> m_notice;
    mutable std::mutex m_lock; // for the two below only, never across a call
    QString m_path;
    Clock::time_point m_since{};
    bool m_inCall = false;
};
