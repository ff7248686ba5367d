#pragma once

// The one wait of a test on this thread's own event loop: the loop turns until the
// condition holds, with the hang bound of every wait.

#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <functional>

namespace tamvik_test {

// Runs the event loop until done() holds (true) or `timeoutMs` has passed (false); the
// default bound only detects a hang.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kHangMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace tamvik_test
