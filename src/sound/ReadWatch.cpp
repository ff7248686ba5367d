#include "ReadWatch.h"

#include <algorithm>

namespace {
int64_t now() {
    return std::max<int64_t>(1, ReadWatch::Clock::now().time_since_epoch().count());
}
// How often a wait looks whether the read it waits on has come back.
constexpr std::chrono::milliseconds Slice{20};
} // namespace

void ReadWatch::ForgetPace() {
    m_slowestPerRequest = -1;
}

void ReadWatch::Begin(uint64_t bytes) {
    if (m_since.load(std::memory_order_relaxed) != 0)
        return;
    m_requests = std::max<uint64_t>(1, (bytes + RequestBytes - 1) / RequestBytes);
    const auto ns = [](auto d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); };
    // Each request is given the same: a call of several takes as many times one's time on
    // a slow drive as on a fast one. Never beyond what a play's start gives its first half
    // second a request: a window that waits on a call of one still answers within a second.
    const int64_t perRequest = m_slowestPerRequest < 0
                                   ? ns(PrefillBound)
                                   : std::clamp(2 * m_slowestPerRequest, ns(StuckBound), ns(PrefillBound));
    m_allowance.store(perRequest * int64_t(m_requests));
    // Published last: a waiter that sees the call begun sees its allowance.
    m_since.store(now());
}

void ReadWatch::End() {
    const int64_t since = m_since.load(std::memory_order_relaxed);
    if (since == 0)
        return;
    m_slowestPerRequest = std::max(m_slowestPerRequest, (now() - since) / int64_t(m_requests));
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
