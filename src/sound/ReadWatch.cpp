#include "ReadWatch.h"

#include <algorithm>

namespace {
int64_t now() {
    return std::max<int64_t>(1, std::chrono::steady_clock::now().time_since_epoch().count());
}
// How often a wait looks whether the read it waits on has come back.
constexpr std::chrono::milliseconds Slice{20};
} // namespace

void ReadWatch::Begin() {
    if (m_since.load(std::memory_order_relaxed) == 0)
        m_since.store(now());
}

void ReadWatch::End() {
    m_since.store(0);
}

std::chrono::nanoseconds ReadWatch::InsideRead() const {
    const int64_t since = m_since.load();
    return since == 0 ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(now() - since);
}

bool ReadWatch::WaitForReset(ManualResetEvent& busy, std::chrono::milliseconds bound) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (busy.WaitForReset(std::clamp(left, std::chrono::milliseconds(0), Slice)))
            return true;
        if (left <= Slice || InsideRead() >= StuckBound)
            return false;
    }
}
