#pragma once

// A drive that answers at once but stops once part way through a file (a network drive
// whose server is busy for a while, or gone): the first read of the file made once
// `afterBytes` of it have been read waits `stall`, or until Release, before it goes on.

#include "FileReadHook.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tamvik_test {

class StallMidFile {
public:
    StallMidFile(std::function<bool(const QString&)> matches, qint64 afterBytes,
                 std::chrono::milliseconds stall) {
        SetFileReadHook([matches = std::move(matches), afterBytes, stall,
                         state = m_state](const QString& path, qint64 bytes) {
            if (!matches(path))
                return;
            std::unique_lock guard(state->lock);
            state->read += bytes;
            if (state->read - bytes < afterBytes || state->stalled)
                return;
            state->stalled = true;
            state->changed.wait_for(guard, stall, [&] { return state->released; });
        });
    }
    ~StallMidFile() {
        SetFileReadHook({});
        Release();
    }
    StallMidFile(const StallMidFile&) = delete;
    StallMidFile& operator=(const StallMidFile&) = delete;

    // The stall has begun.
    bool Stalled() const {
        std::lock_guard guard(m_state->lock);
        return m_state->stalled;
    }
    // Lets the held read go on now.
    void Release() {
        {
            std::lock_guard guard(m_state->lock);
            m_state->released = true;
        }
        m_state->changed.notify_all();
    }

private:
    // Shared with the hook, which a read under way may still run.
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        qint64 read = 0;
        bool stalled = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace tamvik_test
