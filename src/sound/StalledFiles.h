#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The stimulus files whose reads do not return (a network drive whose server has gone, a
// dying disk). A file's open or header check is waited for at most Bound (off the
// window thread: by a play's start, or by a command's batch of checks); a file whose read
// has overrun it is stalled until that read returns, and a later check of it fails at
// once instead of waiting again. Safe from any thread.
class StalledFiles {
public:
    // A local file opens in milliseconds and a disk waking from standby answers in a few
    // seconds; longer than this a command would look hung to the user.
    static constexpr std::chrono::milliseconds Bound{3000};

    // One wait on a read of a path: Overrun when the waiter gives up on it, Returned when
    // the read is over; whichever comes second lifts the stall.
    class Wait {
    public:
        explicit Wait(QString path) : m_path(std::move(path)) {}
        // The waiter gives up: the file is stalled until Returned. False when the read had
        // returned already.
        bool Overrun();
        // Once only; later calls do nothing.
        void Returned();
        // For a caller that orders Overrun and Returned by a lock of its own.
        bool HasReturned() const { return m_returned; }

    private:
        const QString m_path;
        bool m_overrun = false;
        bool m_returned = false;
    };

    static bool IsStalled(const QString& path);
    // Runs work on a thread of its own and waits for it at most Bound. False when the
    // file is stalled already (work does not run) or work has not returned by then: it is
    // left to finish on its own, so it must own what it touches.
    static bool RunWithin(const QString& path, std::function<void()> work);
};
