#pragma once

// Waiting in tests for what another thread brings about. A test never sleeps to let
// something happen: it waits for the condition it means, with a bound that only detects a
// hang (far above the time the condition takes, so a loaded machine never reaches it).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <thread>

namespace tamvik_test {

// The bound of every wait for a condition: it costs nothing when the condition comes early,
// and only a hang reaches it, even under the thread checker on a machine loaded twice over.
inline constexpr std::chrono::milliseconds kHang = std::chrono::seconds(60);
inline constexpr int kHangMs = 60000;

// Polls `done` until it holds (true) or `hang` has passed (false).
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds hang = kHang) {
    const auto until = std::chrono::steady_clock::now() + hang;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// For what must NOT happen: true when `happened` stayed false for the whole window, which
// is chosen long enough for the fault to show (several periods of what would cause it).
inline bool StaysFalse(const std::function<bool()>& happened, std::chrono::milliseconds window) {
    return !WaitUntil(happened, window);
}

// How long the calling thread has waited for a processor while it could run, from the
// kernel's scheduler statistics (0 where the kernel keeps none).
inline std::chrono::nanoseconds RunQueueWait() {
    std::ifstream stats("/proc/thread-self/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (stats >> running >> waiting)
        return std::chrono::nanoseconds(waiting);
    return std::chrono::nanoseconds(0);
}

// Measures the calling thread's own time: the wall time less the time it waited for a
// processor. Whatever else loads the machine, this is about what the same steps take on a
// quiet one, so a bound that is the behaviour itself ("the command showed something within
// a second", "no command held the window") is measured with it and load cannot fake it.
// Start and read it on the same thread.
class OwnTimer {
public:
    OwnTimer() { Start(); }
    void Start() {
        wallStart = std::chrono::steady_clock::now();
        waitStart = RunQueueWait();
    }
    long long ElapsedMs() const {
        const auto wall = std::chrono::steady_clock::now() - wallStart;
        const auto waited = RunQueueWait() - waitStart;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(wall - waited, wall.zero()))
            .count();
    }
    long long Restart() {
        const long long ms = ElapsedMs();
        Start();
        return ms;
    }

private:
    std::chrono::steady_clock::time_point wallStart;
    std::chrono::nanoseconds waitStart{0};
};

} // namespace tamvik_test
