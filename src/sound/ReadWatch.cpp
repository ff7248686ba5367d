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
    m_slowestPerRequest.store(-1, std::memory_order_relaxed);
}

void ReadWatch::Begin(uint64_t bytes) {
    if (m_since.load(std::memory_order_relaxed) != 0)
        return;
    m_requests = std::max<uint64_t>(1, (bytes + RequestBytes - 1) / RequestBytes);
    const auto ns = [](auto d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); };
    // Never beyond what a play's start gives its first half second: a window that waits on
    // the call still answers within a second.
    const int64_t bound = ns(PrefillBound);
    const int64_t slowest = m_slowestPerRequest.load(std::memory_order_relaxed);
    const int64_t paced = slowest < 0 ? bound : std::min(bound, 2 * slowest * int64_t(m_requests));
    m_allowance.store(std::max(ns(StuckBound) * int64_t(m_requests), paced));
    // Published last: a waiter that sees the call begun sees its allowance.
    m_since.store(now());
}

void ReadWatch::End() {
    const int64_t since = m_since.load(std::memory_order_relaxed);
    if (since == 0)
        return;
    const int64_t perRequest = (now() - since) / int64_t(m_requests);
    if (perRequest > m_slowestPerRequest.load(std::memory_order_relaxed))
        m_slowestPerRequest.store(perRequest, std::memory_order_relaxed);
    m_since.store(0);
}

uint64_t ReadWatch::Pace() const {
    // A figure for the user, not a decision: a relaxed read of the reading thread's latest.
    const int64_t slowest = m_slowestPerRequest.load(std::memory_order_relaxed);
    if (slowest < 0)
        return 0;
    return uint64_t(double(RequestBytes) * 1e9 / double(std::max<int64_t>(1, slowest)));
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
