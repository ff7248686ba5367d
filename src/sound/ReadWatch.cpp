#include "ReadWatch.h"

#include <algorithm>

namespace {
int64_t now() {
    return std::max<int64_t>(1, ReadWatch::Clock::now().time_since_epoch().count());
}
// How often a wait looks whether the read it waits on has come back.
constexpr std::chrono::milliseconds Slice{20};
} // namespace

void ReadWatch::Begin(uint64_t bytes) {
    if (m_since.load(std::memory_order_relaxed) != 0)
        return;
    const uint64_t requests = std::max<uint64_t>(1, (bytes + RequestBytes - 1) / RequestBytes);
    m_allowance.store(std::chrono::duration_cast<std::chrono::nanoseconds>(StuckBound).count() *
                      int64_t(requests));
    // Published last: a waiter that sees the call begun sees its allowance.
    m_since.store(now());
}

void ReadWatch::End() {
    m_since.store(0);
}

ReadWatch::Clock::time_point ReadWatch::StuckAt() const {
    const int64_t since = m_since.load();
    if (since == 0)
        return Clock::time_point::max();
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(since + m_allowance.load())));
}

bool ReadWatch::WaitForReset(ManualResetEvent& busy, std::chrono::milliseconds bound) const {
    const auto deadline = Clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (busy.WaitForReset(std::clamp(left, std::chrono::milliseconds(0), Slice)))
            return true;
        if (left <= Slice || Stuck())
            return false;
    }
}
