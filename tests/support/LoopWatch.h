#pragma once

// The longest time this thread's event loop went without turning while the thread was
// blocked (on a lock, a condition, a file or a sleep): what it ran and what it waited for a
// processor are left out, so that a window that waits on a drive shows here and neither a
// loaded machine nor a slow build (a sanitizer's) does. Made and read on the window's
// thread.

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace tamvik_test {

class LoopWatch {
public:
    LoopWatch() {
        m_last = Blocked();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Turned(); });
        m_timer.start();
    }
    long long LongestMs() {
        Turned();
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_longest).count();
    }

private:
    // The thread's time so far that it neither ran nor waited to run.
    static std::chrono::nanoseconds Blocked() {
        std::ifstream stats("/proc/thread-self/schedstat");
        long long running = 0;
        long long waiting = 0;
        stats >> running >> waiting;
        return std::chrono::steady_clock::now().time_since_epoch() -
               std::chrono::nanoseconds(running + waiting);
    }
    void Turned() {
        const std::chrono::nanoseconds now = Blocked();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    std::chrono::nanoseconds m_last{0};
    std::chrono::nanoseconds m_longest{0};
};

} // namespace tamvik_test
