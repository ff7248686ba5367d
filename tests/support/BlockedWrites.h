#pragma once

// Writes of one project archive that do not return, as on a network drive that stopped
// answering: while armed, every write of the archive waits in the archive writer (through
// its write hook) until Release, or at most the hang bound.

#include "FileWriteHook.h"
#include "WaitUntil.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tamvik_test {

class BlockedWrites {
public:
    explicit BlockedWrites(const QString& path) : m_state(std::make_shared<State>()) {
        m_state->path = path;
        // The hook owns the state: a write let go after the test may still leave it.
        SetFileWriteHook([state = m_state](const QString& written) {
            std::unique_lock lock(state->lock);
            if (written != state->path || !state->armed)
                return;
            ++state->held;
            state->changed.wait_for(lock, std::chrono::milliseconds(kHangMs), [&] { return !state->armed; });
            --state->held;
        });
    }
    ~BlockedWrites() {
        Release();
        SetFileWriteHook({});
    }
    BlockedWrites(const BlockedWrites&) = delete;
    BlockedWrites& operator=(const BlockedWrites&) = delete;

    void Release() {
        {
            std::lock_guard lock(m_state->lock);
            m_state->armed = false;
        }
        m_state->changed.notify_all();
    }
    // Writes waiting now.
    int Held() const {
        std::lock_guard lock(m_state->lock);
        return m_state->held;
    }

private:
    struct State {
        mutable std::mutex lock;
        std::condition_variable changed;
        QString path;
        bool armed = true;
        int held = 0;
    };
    std::shared_ptr<State> m_state;
};

} // namespace tamvik_test
