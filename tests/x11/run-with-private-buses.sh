#!/usr/bin/env bash
# Runs a test program on a virtual X display with a private session bus and a private system
# bus of its own (two dbus-daemons listening in a temporary folder), so that the test can start
# mock services on them without touching the machine's buses. DBUS_SESSION_BUS_ADDRESS and
# DBUS_SYSTEM_BUS_ADDRESS name them; KARVOLA_DBUSMOCK_PYTHON names a Python that has dbusmock.
# The display and the buses are stopped afterwards, whatever the result.
# Exit code 77 (skipped) when a tool is missing.
set -euo pipefail

program=$1
shift
for tool in Xvfb dbus-daemon xclip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (scripts/deps.sh installs it)" >&2
    exit 77
  fi
done
python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null 2>&1 && "$candidate" -c 'import dbusmock' 2>/dev/null; then
    python=$(command -v "$candidate")
    break
  fi
done
if [ -z "$python" ]; then
  echo "python3-dbusmock is not installed (scripts/deps.sh installs it)" >&2
  exit 77
fi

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

# Waits until a file that a starting server writes is no longer empty.
wait_for_file() {
  local _
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "$2 did not start:" >&2
  cat "$3" >&2
  exit 1
}

# Xvfb chooses a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for_file "$work/display" Xvfb "$work/xvfb.log"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

# Each bus listens on a socket in this run's own folder and prints its address when ready.
for bus in session system; do
  mkdir "$work/$bus"
  dbus-daemon --session --nofork --nopidfile --address="unix:tmpdir=$work/$bus" --print-address=3 \
    3>"$work/$bus.address" >"$work/$bus.log" 2>&1 &
  pids+=($!)
  wait_for_file "$work/$bus.address" "The $bus bus" "$work/$bus.log"
done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session.address")
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/system.address")
export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
export KARVOLA_DBUSMOCK_PYTHON=$python

QT_QPA_PLATFORM=xcb "$program" "$@"
