#pragma once

// The size a benchmark runs at. CI runs every benchmark once with TAMVIK_BENCH_SMALL=1, to
// see that it still runs to its end: its data and rounds shrink then, and its figures mean
// nothing. Unset (or "0"), each runs at the size its goal is set for.
#include <cstdlib>
#include <cstring>

namespace bench {

inline bool SmallRun() {
    const char* value = std::getenv("TAMVIK_BENCH_SMALL");
    return value && *value && std::strcmp(value, "0") != 0;
}

// full, or small in a small run.
template <typename T> T Sized(T full, T small) {
    return SmallRun() ? small : full;
}

} // namespace bench
