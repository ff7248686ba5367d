#!/usr/bin/env bash
# Steps the script checks share, sourced by them: a failure, a bounded wait, the tools a
# check needs, ending what it started and a virtual screen of their own.

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Skips the check (exit 77) when one of the tools named is not installed.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "SKIPPED: $tool is not installed"
      exit 77
    }
  done
}

# Ends what was started (in pids), the last first (the screen goes last), and waits for each.
end_started() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  pids=()
}

# Waits (60 s at most) until the command succeeds.
wait_until() {
  local end=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# Starts Xvfb on a display number no other test holds (-displayfd) and exports DISPLAY;
# its pid goes into pids. Arguments: a folder for its files, then Xvfb options.
start_virtual_screen() {
  local folder=$1
  shift
  rm -f "$folder/display"
  Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$folder/display" 2>"$folder/xvfb.log" &
  pids+=($!)
  wait_until test -s "$folder/display" || fail "no virtual screen: $(cat "$folder/xvfb.log")"
  DISPLAY=":$(head -n 1 "$folder/display")"
  export DISPLAY
}
