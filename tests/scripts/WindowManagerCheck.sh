#!/usr/bin/env bash
# run.sh starts a window manager when none runs. A manager that has ended (killed, say)
# leaves its _NET_SUPPORTING_WM_CHECK on the root window of a display used again: the
# window it names is gone, and no manager runs. Checked on a virtual screen with openbox.
# Argument: run.sh.
set -euo pipefail
run_sh=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/scripts/CheckSteps.sh
source "$(dirname "${BASH_SOURCE[0]}")/CheckSteps.sh"

# -noreset: the screen keeps its root window's properties when its last client goes, as a
# display that is used again does.
start_virtual_screen "$work" -noreset -screen 0 640x480x24

# shellcheck source=/dev/null
source "$run_sh"
window_manager_runs && fail "a manager is found on a screen that has none"

openbox >/dev/null 2>&1 &
openbox_pid=$!
pids+=("$openbox_pid")
wait_until window_manager_runs || fail "openbox is not found while it runs"

kill -KILL "$openbox_pid"
wait "$openbox_pid" 2>/dev/null || true
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" ||
  fail "the ended manager left no check property: nothing stale to test"
wait_until eval '! window_manager_runs' || fail "the ended manager is still taken for a running one"
echo "an ended manager is not taken for a running one"
