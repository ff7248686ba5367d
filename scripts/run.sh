#!/usr/bin/env bash
# Sets up the machine, builds Tamvik and starts it into its main window; arguments go to
# the program (a project file to open, /mme for the wave-out path).
#
#   --local-service   also start tamvik-fakeservice, a stand-in answer service on
#                     127.0.0.1 with three simulated subjects and a project library, with
#                     settings of its own under build/local-service/ (not your own
#                     ~/.config/KVR/Tamvik) and an account with full rights, so that every
#                     command, a test run included, can be tried without a real service.
#
# It builds in the same tree as test.sh (build/), only what the program needs. Sourced (as
# the tests do), it only defines its steps as functions.

# True when a window manager runs on $DISPLAY. A manager names its check window on the
# root window (_NET_SUPPORTING_WM_CHECK); one that has ended may leave the property
# behind on a display that is used again, so the window it names must still exist.
window_manager_runs() {
  local check id
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  id=$(printf '%s\n' "$check" | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
  [ -n "$id" ] && xwininfo -id "$id" >/dev/null 2>&1
}

# Starts openbox on $DISPLAY and waits until it manages the screen, at most SECONDS. A
# window mapped while the manager is still starting may never be shown, so the program
# starts only once the manager answers. A manager can end while starting: a virtual
# screen (Xvfb, xvfb-run) resets whenever its last client leaves, as the check below does
# between two looks, and a reset drops a manager that is still connecting ("Failed to open
# the display"). Such a manager is started once more. Sets wm_pid; false, with a message
# that quotes the manager's own output, when it ends twice or does not answer in time.
start_window_manager() {
  local seconds=$1 attempt log
  log=$(mktemp "${TMPDIR:-/tmp}/tamvik-openbox.XXXXXX")
  for attempt in 1 2; do
    if wait_for_window_manager "$seconds" "$log"; then
      rm -f "$log"
      return 0
    fi
    [ "$wm_status" = ended ] || break
    if [ "$attempt" -eq 1 ]; then
      echo "run.sh: the window manager (openbox) ended while starting on $DISPLAY;" \
        "starting it once more. It said: $(cat "$log")" >&2
    else
      echo "run.sh: the window manager (openbox) ended while starting on $DISPLAY, twice;" \
        "nothing was started. It said: $(cat "$log")" >&2
    fi
  done
  if [ "$wm_status" = silent ]; then
    echo "run.sh: the window manager (openbox) did not answer on $DISPLAY within $seconds s," \
      "so the program's window might never show; nothing was started. It said: $(cat "$log")" >&2
  fi
  rm -f "$log"
  return 1
}

# One start of openbox, its output in LOG: true once it answers; else false with wm_status
# "ended" (it ended) or "silent" (no answer within SECONDS).
wait_for_window_manager() {
  local seconds=$1 log=$2 end
  openbox >"$log" 2>&1 &
  wm_pid=$!
  end=$((SECONDS + seconds))
  until window_manager_runs; do
    if ! kill -0 "$wm_pid" 2>/dev/null; then
      wait "$wm_pid" 2>/dev/null || true
      wm_status=ended
      return 1
    fi
    if [ "$SECONDS" -ge "$end" ]; then
      wm_status=silent
      return 1
    fi
    sleep 0.1
  done
}

# Starts the stand-in service SERVICE with its simulated subjects and points the settings
# of XDG_CONFIG_HOME at it: the service address, the account and PROJECT_FOLDER go into
# Option.ini through the program's own writer, which keeps every other key (the output
# device chosen last time among them). Sets service_pid; the service's output goes on to
# standard output.
start_local_service() {
  local service=$1 project_folder=$2 line
  # The service prints its address only once the settings are written.
  exec {service_out}< <(exec "$service" --write-settings "$project_folder" --subjects 3)
  service_pid=$!
  if ! IFS= read -r -t 60 -u "$service_out" line; then
    echo "run.sh: the local service did not start" >&2
    return 1
  fi
  printf '%s\n' "$line"
  cat <&"$service_out" &
  exec {service_out}<&-
}

# Ends what this run started (in pids).
stop_started() {
  local p
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null || true
  done
}

main() {
  cd "$(dirname "${BASH_SOURCE[0]}")/.."
  local local_service=0
  local args=()
  for arg in "$@"; do
    if [ "$arg" = "--local-service" ]; then local_service=1; else args+=("$arg"); fi
  done

  # A window needs a display; say so before minutes of building, not after.
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'MSG'
run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the main window
cannot be shown. Start it from a desktop session, or with a display of its own:
  xvfb-run -a ./scripts/run.sh ...                  (a virtual screen; installed by setup)
  QT_QPA_PLATFORM=offscreen ./scripts/run.sh ...    (headless: nothing is drawn)
MSG
    exit 1
  fi

  ./scripts/setup.sh
  # Configured as test.sh configures the tree, so that neither builds again what the other built.
  local targets="tamvik vantrel_jack"
  [ "$local_service" -eq 1 ] && targets="$targets tamvik-fakeservice"
  TARGETS=$targets ./scripts/build.sh -DTAMVIK_BUILD_TESTS=ON

  pids=()
  trap stop_started EXIT

  # Dialogs get their title bars (and can be moved) from a window manager. A virtual screen
  # (xvfb-run) has none: start openbox for this run when no manager answers.
  if [ -n "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-xcb}" = xcb ] && command -v xprop >/dev/null &&
    ! window_manager_runs; then
    start_window_manager 20 || {
      kill "$wm_pid" 2>/dev/null
      exit 1
    }
    pids+=("$wm_pid")
  fi

  if [ "$local_service" -eq 0 ]; then
    build/src/app/tamvik "${args[@]}"
    exit
  fi

  local state="$PWD/build/local-service"
  mkdir -p "$state/config"
  chmod 700 "$state/config"
  export XDG_CONFIG_HOME="$state/config"
  start_local_service build/tests/support/fakeservice/tamvik-fakeservice "$state/projects"
  pids+=("$service_pid")
  echo "Settings of this run: $XDG_CONFIG_HOME/KVR/Tamvik/"
  echo "Another simulated subject: kill -USR1 $service_pid"
  build/src/app/tamvik "${args[@]}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  main "$@"
fi
