#!/usr/bin/env bash
# run.sh --local-service points the settings at the stand-in service it starts, and keeps
# what the user chose in them before: the output device, and keys of its own.
# Arguments: run.sh, tamvik-fakeservice.
set -euo pipefail
run_sh=$1
service=$2
work=$(mktemp -d)
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "--- Option.ini:" >&2
  cat "$ini" >&2 || true
  exit 1
}

export XDG_CONFIG_HOME=$work/config
ini=$XDG_CONFIG_HOME/KVR/Tamvik/Option.ini
mkdir -p "$(dirname "$ini")"
chmod 700 "$XDG_CONFIG_HOME/KVR/Tamvik"
# As the program left it: an earlier run's service, the device chosen on the Play tab.
printf '\xef\xbb\xbf[Option]\r\nserviceUrl=http://127.0.0.1:1/\r\nuserId=someone\r\nuserPassWord=old\r\n[ASIO]\r\nasio=null\r\n[Other]\r\nmine=kept\r\n' >"$ini"
chmod 600 "$ini"

# shellcheck source=/dev/null
source "$run_sh"
start_local_service "$service" "$work/projects" >"$work/out"
address=$(sed -n 's/^Answer service at \([^,]*\),.*/\1/p' "$work/out")
[ -n "$address" ] || fail "the service said no address: $(cat "$work/out")"

value() { tr -d '\r' <"$ini" | sed -n "s/^$1=//p"; }
[ "$(value serviceUrl)" = "$address" ] || fail "serviceUrl is not the started service's $address"
[ "$(value userId)" = operator ] || fail "the account is not the stand-in's"
[ "$(value userPassWord)" = tamvik ] || fail "the password is not the stand-in's"
[ "$(value asio)" = null ] || fail "the chosen output device is gone"
[ "$(value mine)" = kept ] || fail "a key of the user's is gone"
echo "Option.ini names $address and keeps the output device"
