#!/usr/bin/env bash
# Runs a test program on a virtual X display whose notification area is trayer's, reached
# through the X11 tray protocol: the session bus address is unset, so no StatusNotifier host
# is asked. With --window-manager first, openbox manages the display instead and there is no
# notification area. The display and its clients are stopped afterwards, whatever the result.
# Exit code 77 (skipped) when a tool is missing.
set -euo pipefail
# shellcheck source=tests/support/session-helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/session-helpers.sh"

host=trayer
if [ "${1:-}" = "--window-manager" ]; then
  host=openbox
  shift
fi
program=$1
shift
tools=(Xvfb xdotool "$host")
[ "$host" = openbox ] && tools+=(xprop)
session_require_tools 77 "${tools[@]}"

session_begin
session_start_xvfb 1024x768x24
unset DBUS_SESSION_BUS_ADDRESS

if [ "$host" = openbox ]; then
  openbox >"$work/$host.log" 2>&1 &
  pids+=($!)
  # The window manager owns the screen once it has set its check window on the root.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
else
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
    --transparent false --tint 0x808080 >"$work/$host.log" 2>&1 &
  pids+=($!)
fi

status=0
QT_QPA_PLATFORM=xcb "$program" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- $host's output:" >&2
  cat "$work/$host.log" >&2 || true
fi
exit "$status"
