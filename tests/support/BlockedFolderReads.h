#pragma once

// Reads that do not return from every file of one folder, as from a drive that stopped
// answering: while armed, each open and read of a file there waits in the file layer
// (through its read hook) until Release or the destructor, never longer than the hang
// bound. Held() tells how many reads wait now, HeldFiles() of how many files.

#include "FileReadHook.h"
#include "WaitUntil.h"

#include <QDir>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tamvik_test {

class BlockedFolderReads {
public:
    explicit BlockedFolderReads(const QString& folder) : m_state(std::make_shared<State>()) {
        m_state->prefix = QDir(folder).absolutePath() + QLatin1Char('/');
        // The hook owns the state: a read let go after the test may still leave it.
        SetFileReadHook([state = m_state](const QString& read) {
            std::unique_lock lock(state->lock);
            if (!state->armed || !QDir(read).absolutePath().startsWith(state->prefix))
                return;
            ++state->held;
            state->files.insert(read);
            state->changed.wait_for(lock, std::chrono::milliseconds(kHangMs), [&] { return !state->armed; });
            --state->held;
        });
    }
    ~BlockedFolderReads() {
        Release();
        SetFileReadHook({});
    }
    BlockedFolderReads(const BlockedFolderReads&) = delete;
    BlockedFolderReads& operator=(const BlockedFolderReads&) = delete;

    void Release() {
        {
            std::lock_guard lock(m_state->lock);
            m_state->armed = false;
        }
        m_state->changed.notify_all();
    }
    int Held() const {
        std::lock_guard lock(m_state->lock);
        return m_state->held;
    }
    // The files whose reads were held, now or before.
    int HeldFiles() const {
        std::lock_guard lock(m_state->lock);
        return int(m_state->files.size());
    }

private:
    struct State {
        mutable std::mutex lock;
        std::condition_variable changed;
        QString prefix;
        QSet<QString> files;
        bool armed = true;
        int held = 0;
    };
    std::shared_ptr<State> m_state;
};

} // namespace tamvik_test
