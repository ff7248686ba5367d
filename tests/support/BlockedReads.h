#pragma once

// Reads of a stimulus file, or of every file of a folder, that do not return, as from a
// disk or a network drive that no longer answers: while armed, every open and read of it
// waits in the file layer (through its read hook) until Release. A read is never held
// longer than `hold`: past it the read goes on and Expired() tells that whoever waited on
// it was held up that long.

#include "FileReadHook.h"
#include "WaitUntil.h"

#include <QDir>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tamvik_test {

// The files of one folder, as a drive that stopped answering holds them.
inline std::function<bool(const QString&)> InFolder(const QString& folder) {
    return [prefix = QDir(folder).absolutePath() + QLatin1Char('/')](const QString& path) {
        return QDir(path).absolutePath().startsWith(prefix);
    };
}

class BlockedReads {
public:
    // passFirst: that many opens and reads of the path pass before the first is held (a
    // file whose header reads but whose data stops part way, as on a dying disk).
    explicit BlockedReads(const QString& path, bool armed = true,
                          std::chrono::milliseconds hold = std::chrono::milliseconds(kHangMs),
                          int passFirst = 0)
        : BlockedReads([path](const QString& read) { return read == path; }, armed, hold, passFirst) {}
    // The reads of every file that `matches` (InFolder: a whole drive).
    explicit BlockedReads(std::function<bool(const QString&)> matches, bool armed = true,
                          std::chrono::milliseconds hold = std::chrono::milliseconds(kHangMs),
                          int passFirst = 0)
        : m_state(std::make_shared<State>()) {
        m_state->matches = std::move(matches);
        m_state->armed = armed;
        m_state->toPass = passFirst;
        // The hook owns the state: a read let go after the test may still leave it.
        SetFileReadHook([state = m_state, hold](const QString& read, qint64) {
            std::unique_lock lock(state->lock);
            if (!state->armed || !state->matches(read))
                return;
            if (state->toPass > 0) {
                --state->toPass;
                return;
            }
            ++state->held;
            state->files.insert(read);
            state->changed.notify_all();
            if (!state->changed.wait_for(lock, hold, [&] { return !state->armed; })) {
                state->expired = true;
                state->armed = false;
                state->changed.notify_all();
            }
            --state->held;
        });
    }
    ~BlockedReads() {
        Release();
        SetFileReadHook({});
    }
    BlockedReads(const BlockedReads&) = delete;
    BlockedReads& operator=(const BlockedReads&) = delete;

    void Arm() {
        std::lock_guard lock(m_state->lock);
        m_state->armed = true;
    }
    void Release() {
        {
            std::lock_guard lock(m_state->lock);
            m_state->armed = false;
        }
        m_state->changed.notify_all();
    }
    // Reads waiting now.
    int Held() const {
        std::lock_guard lock(m_state->lock);
        return m_state->held;
    }
    // The files whose reads were held, now or before.
    int HeldFiles() const {
        std::lock_guard lock(m_state->lock);
        return int(m_state->files.size());
    }
    // A read was let go by the hold bound rather than by Release.
    bool Expired() const {
        std::lock_guard lock(m_state->lock);
        return m_state->expired;
    }

private:
    struct State {
        mutable std::mutex lock;
        std::condition_variable changed;
        std::function<bool(const QString&)> matches;
        QSet<QString> files;
        bool armed = false;
        bool expired = false;
        int held = 0;
        int toPass = 0;
    };
    std::shared_ptr<State> m_state;
};

} // namespace tamvik_test
