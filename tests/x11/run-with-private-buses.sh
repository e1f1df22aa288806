#!/usr/bin/env bash
# Runs a test program on a virtual X display with a private session bus and a private system
# bus of its own (two dbus-daemons listening in a temporary folder), so that the test can start
# mock services on them without touching the machine's buses. DBUS_SESSION_BUS_ADDRESS and
# DBUS_SYSTEM_BUS_ADDRESS name them; KARVOLA_DBUSMOCK_PYTHON names a Python that has dbusmock.
# The display and the buses are stopped afterwards, whatever the result.
# Exit code 77 (skipped) when a tool is missing.
set -euo pipefail
# shellcheck source=tests/support/session-helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/session-helpers.sh"

program=$1
shift
session_require_tools 77 Xvfb dbus-daemon xclip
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

session_begin
session_start_xvfb 1024x768x24

# Each bus listens on a socket in this run's own folder.
for bus in session system; do
  mkdir "$work/$bus"
  session_start_bus "$bus" "unix:tmpdir=$work/$bus"
done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session.address")
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/system.address")
export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
export KARVOLA_DBUSMOCK_PYTHON=$python

QT_QPA_PLATFORM=xcb "$program" "$@"
