#!/usr/bin/env bash
# Runs a test program on a virtual X display with a D-Bus session bus of its own, as a desktop
# session has: Firefox hands an address to its running instance over that bus. The display,
# the bus and their clients are stopped afterwards, whatever the result. Exit code 77
# (skipped) when firefox-esr is not installed.
set -euo pipefail

program=$1
shift
if ! command -v firefox-esr >/dev/null 2>&1; then
  echo "firefox-esr is not installed" >&2
  exit 77
fi
for tool in Xvfb dbus-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (scripts/deps.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb chooses a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
# The bus listens in the work folder and writes its address once it accepts clients.
dbus-daemon --session --nofork --nopidfile --address="unix:dir=$work" --print-address=4 \
  4>"$work/bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && [ -s "$work/bus" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ] || [ ! -s "$work/bus" ]; then
  echo "Xvfb or the session bus did not start:" >&2
  cat "$work/xvfb.log" "$work/dbus.log" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$work/display")"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DISPLAY DBUS_SESSION_BUS_ADDRESS
# Firefox reports no crash of its own to anyone.
export MOZ_CRASHREPORTER_DISABLE=1

"$program" "$@"
