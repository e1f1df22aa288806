#!/usr/bin/env bash
# Runs a test program on a virtual X display with a D-Bus session bus of its own, as a desktop
# session has: Firefox hands an address to its running instance over that bus. The display,
# the bus and their clients are stopped afterwards, whatever the result. Exit code 77
# (skipped) when firefox-esr is not installed.
set -euo pipefail
# shellcheck source=tests/support/session-helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/session-helpers.sh"

program=$1
shift
if ! command -v firefox-esr >/dev/null 2>&1; then
  echo "firefox-esr is not installed" >&2
  exit 77
fi
session_require_tools 1 Xvfb dbus-daemon

session_begin
session_start_xvfb 1280x1024x24
# The bus listens in the work folder.
session_start_bus session "unix:dir=$work"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session.address")
export DBUS_SESSION_BUS_ADDRESS
# Firefox reports no crash of its own to anyone.
export MOZ_CRASHREPORTER_DISABLE=1

"$program" "$@"
