#!/usr/bin/env bash
# Sets up the machine, builds everything with the tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Window tests and their discovery at build time run without a display.
export QT_QPA_PLATFORM=offscreen
./scripts/build.sh -DTAMVIK_BUILD_TESTS=ON

# The suites whose code runs on several threads once more under ThreadSanitizer: only their
# tests are built, and a report fails its test. Left out: the exhaustive sample conversion
# check, which runs on one thread and takes minutes under the sanitizer; the test-run
# window's command sweep, which tries each command rather than threads and bounds how long a
# command may hold the window; and the card test that compares every sample of a stream
# longer than the reader's ring, whose reader, slowed by the sanitizer on a loaded machine,
# misses the paced periods (its threads are checked by the card's other audition tests).
# Of the main window's suite, whose save runs on a worker: its command sweep, which like the
# test-run window's tries each command in each state and outlasts the tests' bound under the
# sanitizer; the single-instance tests, which start the program as a second process from
# the test's many threads (their hand-overs to a busy program too), a fork the sanitizer stops
# before its first thread.
# That tree is built while the ordinary tests run, which mostly wait on their event loops
# and paced audio; it is built with -O1 and line tables only: the sanitizer's reports need
# no more, and full debug information costs much of the compile and link time.
# The benchmark programs are built in that tree too (no test waits for their build, as in
# build/ every test would), and each runs once at a small size after its tests: one that
# does not build or does not run to its end fails the script; its figures are not judged.
threaded=(sound vantrel testrun audition threads app)
tsan_log=$(mktemp)
trap 'rm -f "$tsan_log"' EXIT
BUILD_DIR=build-tsan TARGETS="${threaded[*]/#/tests_} benchmarks" ./scripts/build.sh -DTAMVIK_BUILD_TESTS=ON \
  -DTAMVIK_BUILD_BENCH=ON -DTAMVIK_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  >"$tsan_log" 2>&1 &
tsan_build=$!

status=0
(cd build && ctest --output-on-failure --timeout 300 -j "$(nproc)") || status=1

if ! wait "$tsan_build"; then
  cat "$tsan_log"
  echo "test.sh: the thread sanitizer build (its tests and the benchmarks) failed" >&2
  exit 1
fi
labels=$(IFS='|'; echo "^(${threaded[*]})\$")
(cd build-tsan && ctest --output-on-failure --timeout 300 -j "$(nproc)" -L "$labels" \
  -E '^(SampleConversion\.EveryInt32ToFloat64IsTheQuotient|States/ExecuteSweepStateTest\..*|CardAuditionTest\.ClosingTheCardLeavesTheMainWindowsAuditionAlone|States/MainCommandSweepTest\..*|SingleInstanceTest\..*|HandOverToABusyProgramTest\..*)$') || status=1
./scripts/run-benchmarks.sh build-tsan || status=1
exit $status
