#pragma once

#include "ManualResetEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>

// What a play's reads of its file brought against what the play takes, in bytes a second
// (0: not known): a play that ran dry names both.
struct ReadRates {
    uint64_t reached = 0;
    uint64_t needed = 0;
};

// Tells a thread that waits for a file-reading thread to end its work whether that thread
// is inside an open or a read call that does not return (a disk or a network drive that
// no longer answers). Such a wait then gives up, not after a bound meant for a thread that
// is merely busy, so that a window that stops a play goes on answering the user. Each
// read call is marked on its own: a slow drive whose calls return keeps its reader
// counted as busy, not stuck. The one rule of both output paths: a call counts as stuck
// after StuckBound per request it takes, or, on a drive that has shown itself slower,
// after twice its slowest pace so far, up to PrefillBound; the first call on a file, whose
// drive's pace is not known yet, is given PrefillBound. The reading thread marks its
// reads; any thread may wait.
class ReadWatch {
public:
    using Clock = std::chrono::steady_clock;

    // A drive request returns in milliseconds even from a slow network drive (a few
    // hundred at worst): a call that has not returned for this long per request it takes
    // is taken for stuck. Under the half second within which a window must answer.
    static constexpr std::chrono::milliseconds StuckBound{300};
    // The largest request a network file system makes of its server for one read (a FUSE
    // mount's 128 KiB): a larger call is served as several, each in its own time.
    static constexpr uint64_t RequestBytes = 128u << 10;
    // How long a play's start waits for the first half second of its samples: a drive that
    // brings less in this time cannot keep up with the stimulus.
    static constexpr std::chrono::milliseconds PrefillBound{800};

    // On the reading thread, before the first call on a new file: its drive's pace is
    // not known yet.
    void ForgetPace();

    // On the reading thread, around each open or read call of `bytes` (an open: one
    // request); a Begin inside a read, or an End outside one, does nothing.
    void Begin(uint64_t bytes = 0);
    void End();
    // Waits until `busy` is reset, for at most `bound`; false sooner once the reading
    // thread is stuck in its current read call.
    bool WaitForReset(ManualResetEvent& busy, std::chrono::milliseconds bound) const;
    // The reading thread has been inside its current call longer than its requests take.
    bool Stuck() const { return Clock::now() >= StuckAt(); }
    // When the current call counts as stuck; never outside a call.
    Clock::time_point StuckAt() const;
    // The pace the drive kept since ForgetPace, from its slowest call per request: what it
    // can be counted on to bring (bytes a second; 0 before a call returned). Any thread.
    uint64_t Pace() const;

private:
    // When the current read call began (steady clock, ns), 0 outside a read, and how long
    // it may take. Written by the reading thread only.
    std::atomic<int64_t> m_since{0};
    std::atomic<int64_t> m_allowance{0};
    // Reading thread only: the requests of the current call. The slowest time per request
    // of the calls that returned since ForgetPace (ns; -1 before the first): written by the
    // reading thread, read by any (Pace).
    uint64_t m_requests = 0;
    std::atomic<int64_t> m_slowestPerRequest{-1};
};
