#!/usr/bin/env bash
# On a virtual screen run.sh starts openbox and then the program. A window mapped while
# the manager is still starting may stay unmapped for good, and then nothing shows. Each
# start here is a fresh screen, a manager started by run.sh's own step and the program:
# its main window must be shown every time. Skipped (exit 77) without Xvfb or openbox.
# Arguments: run.sh, the program, the number of starts.
set -euo pipefail
run_sh=$1
program=$2
starts=${3:-10}
# shellcheck source=tests/scripts/CheckSteps.sh
source "$(dirname "${BASH_SOURCE[0]}")/CheckSteps.sh"
require_tools Xvfb openbox xprop xwininfo
work=$(mktemp -d)
pids=()
trap 'end_started; rm -rf "$work"' EXIT
# True when a window of the program (its class) is mapped and viewable.
program_window_shown() {
  local id
  for id in $(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) .*("tamvik" "Tamvik").*/\1/p'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && return 0
  done
  return 1
}

# shellcheck source=/dev/null
source "$run_sh"
for ((start = 1; start <= starts; ++start)); do
  start_virtual_screen "$work" -screen 0 1280x1024x24

  start_window_manager 60 || fail "start $start: the manager did not answer"
  pids+=("$wm_pid")
  # Settings and the single-instance socket of this start alone.
  home="$work/home$start"
  mkdir -p "$home/config" "$home/runtime"
  chmod 700 "$home/runtime"
  XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb \
    "$program" >"$home/program.log" 2>&1 &
  pids+=($!)
  wait_until program_window_shown ||
    fail "start $start: the main window was never shown: $(xwininfo -root -tree | grep -i tamvik)"
  end_started
done
echo "the main window was shown in each of $starts starts"
