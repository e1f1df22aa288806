#!/usr/bin/env bash
# Builds Karvola and starts it; the arguments go to Karvola. Installs missing packages first.
# Where there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set) it starts a virtual X
# server (Xvfb, 1280x800, 24-bit) on a free display number from :99 up, runs Karvola there, says
# how to take a screenshot of it, and stops the X server when Karvola ends.
# KARVOLA_BUILD_DIR chooses the build folder (default: build). KARVOLA_RUN_BINARY starts another
# program in Karvola's place; it exists to test this script.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
karvola_ensure_packages

build_dir=${KARVOLA_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja
fi
cmake --build "$build_dir" -j "$(nproc)"

program=${KARVOLA_RUN_BINARY:-$build_dir/bin/Karvola}
if [ ! -x "$program" ]; then
  echo "No program to start at $program: the build did not make it." >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): starting a virtual one with Xvfb."

xvfb_pid=
stop_xvfb() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=
}
trap stop_xvfb EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts Xvfb on display :$1; succeeds once it accepts clients.
start_xvfb() {
  local number=$1 tries
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for ((tries = 0; tries < 100; tries++)); do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      wait "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=
      return 1
    fi
    if [ -S "/tmp/.X11-unix/X$number" ]; then
      return 0
    fi
    sleep 0.1
  done
  stop_xvfb
  return 1
}

display_number=
for ((number = 99; number < 200; number++)); do
  # A lock file or socket means another X server has this number.
  if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then
    continue
  fi
  if start_xvfb "$number"; then
    display_number=$number
    break
  fi
done
if [ -z "$display_number" ]; then
  echo "Could not start Xvfb on any display from :99 to :199." >&2
  exit 1
fi

echo "Karvola runs on display :$display_number. To look at it:"
echo "  scripts/screenshot.sh shot.png :$display_number"
echo "  DISPLAY=:$display_number import -window root shot.png"
status=0
DISPLAY=":$display_number" "$program" "$@" || status=$?
stop_xvfb
exit "$status"
