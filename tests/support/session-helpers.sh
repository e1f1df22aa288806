# Sourced by the scripts that run test programs inside a session of their own (a virtual X
# display, a private D-Bus bus, a compositor). What they share: the check for the tools they
# need, a work folder of the run, the servers started in the background, waiting for a server to
# be ready, and stopping everything and removing the folder when the script exits.
# shellcheck shell=bash

# Ends the script with the given exit status (77: skipped) when one of the tools is missing.
session_require_tools() {
  local status=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool is not installed (scripts/deps.sh installs it)" >&2
      exit "$status"
    fi
  done
}

# Makes the run's work folder ($work) and an empty list of the programs the run starts in the
# background ($pids); both go when the script exits.
session_begin() {
  work=$(mktemp -d)
  pids=()
  trap session_cleanup EXIT
}

# Stops the programs the run started and waits for them to end.
session_stop_programs() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}

# shellcheck disable=SC2317 # run by the trap
session_cleanup() {
  session_stop_programs
  rm -rf "$work"
}

# Waits until a file that a starting server writes is no longer empty; otherwise ends the
# script, saying which server did not start and showing its log files.
session_wait_for_file() {
  local file=$1 what=$2 _
  shift 2
  for _ in $(seq 100); do
    [ -s "$file" ] && return 0
    sleep 0.1
  done
  echo "$what did not start:" >&2
  cat "$@" >&2
  exit 1
}

# Starts a virtual X display of the given size and exports DISPLAY. Xvfb chooses a free display
# and writes its number once it accepts clients.
session_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  session_wait_for_file "$work/display" Xvfb "$work/xvfb.log"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}

# Starts a private D-Bus bus named NAME (session, system) listening at the address given, or
# where its configuration says when that is empty; the command after them (for example a change
# of user) runs it. Its address is in $work/NAME.address once it accepts clients.
session_start_bus() {
  local name=$1 listen=$2
  shift 2
  local options=(--session --nofork --nopidfile --print-address=3)
  [ -n "$listen" ] && options+=(--address="$listen")
  "$@" dbus-daemon "${options[@]}" 3>"$work/$name.address" >"$work/$name.log" 2>&1 &
  pids+=($!)
  session_wait_for_file "$work/$name.address" "The $name bus" "$work/$name.log"
}
