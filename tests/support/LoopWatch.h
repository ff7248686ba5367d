#pragma once

// The longest time this thread's event loop went without turning, in the thread's own
// time (OwnTimer: what load adds is left out), so that a window that waits on a drive
// shows here and a busy machine does not. Made and read on the window's thread.

#include "WaitUntil.h"

#include <QTimer>

#include <algorithm>

namespace tamvik_test {

class LoopWatch {
public:
    LoopWatch() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longestMs = std::max(m_longestMs, m_gap.Restart()); });
        m_timer.start();
    }
    long long LongestMs() const { return std::max(m_longestMs, m_gap.ElapsedMs()); }

private:
    QTimer m_timer;
    OwnTimer m_gap;
    long long m_longestMs = 0;
};

} // namespace tamvik_test
