#!/usr/bin/env bash
# A window manager can end while starting (a virtual screen that resets as its last client
# leaves drops a manager still connecting): run.sh starts it once more before giving up,
# and a failure quotes what the manager said. The manager is openbox behind a stand-in on
# PATH that ends the first starts with openbox's own message. Skipped (exit 77) without
# Xvfb or openbox. Argument: run.sh.
set -euo pipefail
run_sh=$1
# shellcheck source=tests/scripts/CheckSteps.sh
source "$(dirname "${BASH_SOURCE[0]}")/CheckSteps.sh"
require_tools Xvfb openbox xprop xwininfo
work=$(mktemp -d)
pids=()
trap 'end_started; rm -rf "$work"' EXIT

# The stand-in: the first FAILURES starts end as openbox ends without its display.
real_openbox=$(command -v openbox)
mkdir -p "$work/bin"
cat >"$work/bin/openbox" <<STANDIN
#!/usr/bin/env bash
count=\$(cat "$work/starts" 2>/dev/null || echo 0)
echo \$((count + 1)) >"$work/starts"
if [ "\$count" -lt "\$(cat "$work/failures")" ]; then
  echo "Openbox-Message: Failed to open the display from the DISPLAY environment variable."
  exit 1
fi
exec "$real_openbox" "\$@"
STANDIN
chmod +x "$work/bin/openbox"
export PATH="$work/bin:$PATH"

# shellcheck source=/dev/null
source "$run_sh"
start_virtual_screen "$work" -screen 0 640x480x24

# Ends once: started once more, and it manages the screen.
echo 1 >"$work/failures"
start_window_manager 60 2>"$work/said" || fail "a manager that ended once was not started again: $(cat "$work/said")"
pids+=("$wm_pid")
window_manager_runs || fail "the second start does not manage the screen"
[ "$(cat "$work/starts")" = 2 ] || fail "openbox was started $(cat "$work/starts") times, not twice"
grep -q "ended while starting on $DISPLAY; starting it once more.*Failed to open the display" "$work/said" ||
  fail "the first end is not reported with what openbox said: $(cat "$work/said")"
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true
wait_until eval '! window_manager_runs' || fail "openbox did not end"

# Ends each time: run.sh gives up after the second start and says why.
echo 0 >"$work/starts"
echo 9 >"$work/failures"
if start_window_manager 60 2>"$work/said"; then
  fail "a manager that never starts was taken for a running one"
fi
[ "$(cat "$work/starts")" = 2 ] || fail "openbox was started $(cat "$work/starts") times, not twice"
grep -q "ended while starting on $DISPLAY, twice; nothing was started.*Failed to open the display" "$work/said" ||
  fail "giving up does not say what openbox said: $(cat "$work/said")"
echo "a manager that ends while starting is started once more, and its own words are kept"
