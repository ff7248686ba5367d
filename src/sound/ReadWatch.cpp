#include "ReadWatch.h"

#include <algorithm>

void ReadWatch::Begin() {
    if (m_marks.load(std::memory_order_relaxed) % 2 == 0)
        m_marks.fetch_add(1);
}

void ReadWatch::End() {
    if (m_marks.load(std::memory_order_relaxed) % 2 == 1)
        m_marks.fetch_add(1);
}

bool ReadWatch::WaitForReset(ManualResetEvent& busy, std::chrono::milliseconds bound) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    uint64_t seen = m_marks.load();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (busy.WaitForReset(std::clamp(left, std::chrono::milliseconds(0), StuckBound)))
            return true;
        if (left <= StuckBound)
            return false;
        // Still inside the read it was in a slice ago: that read does not return.
        const uint64_t now = m_marks.load();
        if (now % 2 == 1 && now == seen)
            return false;
        seen = now;
    }
}
