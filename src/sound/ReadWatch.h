#pragma once

#include "ManualResetEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>

// Tells a thread that waits for a file-reading thread to end its work whether that thread
// is inside an open or a read call that does not return (a disk or a network drive that
// no longer answers). Such a wait then gives up, not after a bound meant for a thread that
// is merely busy, so that a window that stops a play goes on answering the user. Each
// read call is marked on its own: a slow drive whose calls return keeps its reader
// counted as busy, not stuck. The reading thread marks its reads; any thread may wait.
class ReadWatch {
public:
    // A read call returns in milliseconds even from a slow network drive (a few hundred
    // at worst): one that has not returned for this long is taken for stuck. Under the
    // half second within which a window must answer.
    static constexpr std::chrono::milliseconds StuckBound{300};

    // On the reading thread, around each open or read call; a Begin inside a read, or an
    // End outside one, does nothing.
    void Begin();
    void End();
    // Waits until `busy` is reset, for at most `bound`; false sooner once the reading
    // thread has stayed inside one read call for StuckBound.
    bool WaitForReset(ManualResetEvent& busy, std::chrono::milliseconds bound) const;
    // How long the reading thread has been inside its current read call; zero outside one.
    std::chrono::nanoseconds InsideRead() const;

private:
    // When the current read call began (steady clock, ns); 0 outside a read. Written by the
    // reading thread only.
    std::atomic<int64_t> m_since{0};
};
