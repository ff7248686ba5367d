#pragma once

#include "ManualResetEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>

// Tells a thread that waits for a file-reading thread to end its work whether that thread
// is inside an open or a read that does not return (a disk or a network drive that no
// longer answers). Such a wait then gives up at once, not after a bound meant for a thread
// that is merely busy, so that a window that stops a play goes on answering the user. The
// reading thread marks its reads; any thread may wait.
class ReadWatch {
public:
    // An open or a read returns in milliseconds, and the reading threads end their work at
    // the next one once asked: one that has not returned for this long is taken for stuck.
    // Well under the half second within which a window must answer.
    static constexpr std::chrono::milliseconds StuckBound{100};

    // On the reading thread, around each open or read; a Begin inside a read, or an End
    // outside one, does nothing.
    void Begin();
    void End();
    // Waits until `busy` is reset, for at most `bound`; false sooner once the reading
    // thread has stayed inside one read for StuckBound of the wait.
    bool WaitForReset(ManualResetEvent& busy, std::chrono::milliseconds bound) const;

private:
    // Odd while inside a read; each Begin and End adds one. Written by the reading thread
    // only.
    std::atomic<uint64_t> m_marks{0};
};
