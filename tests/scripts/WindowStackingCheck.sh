#!/usr/bin/env bash
# The test-run window and the result window stay above the main window when the user
# clicks it: a stacking that only a real screen with a window manager shows. Runs the
# window test that clicks and reads the manager's stacking on Xvfb with openbox, started
# by run.sh's own step. Skipped (exit 77) without Xvfb, openbox or xdotool.
# Arguments: run.sh, the test-run window tests' program.
set -euo pipefail
run_sh=$1
tests=$2
# shellcheck source=tests/scripts/CheckSteps.sh
source "$(dirname "${BASH_SOURCE[0]}")/CheckSteps.sh"
require_tools Xvfb openbox xprop xwininfo xdotool
work=$(mktemp -d)
pids=()
trap 'end_started; rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$run_sh"
start_virtual_screen "$work" -screen 0 1280x1024x24
start_window_manager 60 || fail "the manager did not answer"
pids+=("$wm_pid")

# A leak checker (the address-sanitizer build) is told of the desktop libraries' own.
QT_QPA_PLATFORM=xcb VANTREL_DRIVERS=/nonexistent/vantrel-drivers.ini \
  LSAN_OPTIONS="suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan-desktop.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  "$tests" --gtest_filter='WindowStackingTest.*' >"$work/test.log" 2>&1 ||
  fail "the stacking test failed: $(cat "$work/test.log")"
grep -q "SKIPPED" "$work/test.log" && fail "the stacking test was skipped on a real screen: $(cat "$work/test.log")"
grep -q "PASSED.*1 test" "$work/test.log" || fail "the stacking test did not run: $(cat "$work/test.log")"
echo "the test-run and result windows stay above the clicked main window"
