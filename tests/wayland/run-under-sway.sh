#!/usr/bin/env bash
# Runs a test program inside a headless Wayland session: sway on its headless backend with
# software rendering and no input devices but a virtual keyboard. Sway refuses to run as root, so as root the script
# makes a throwaway user for the run and removes it afterwards; the programs named in
# KARVOLA_APP and KARVOLA_ACTIVATION_TOKEN_TOOL (and the program itself) are copied where that
# user can run them. With --session-bus first, a private D-Bus session bus runs beside the
# compositor. The test program gets WAYLAND_DISPLAY (a full path), SWAYSOCK and no
# QT_QPA_PLATFORM. Everything started here is stopped afterwards, whatever the result.
# Exit code 77 (skipped) when a tool is missing.
set -euo pipefail
# shellcheck source=tests/support/session-helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/session-helpers.sh"

bus=no
if [ "${1:-}" = "--session-bus" ]; then
  bus=yes
  shift
fi
program=$1
shift
tools=(sway swaymsg wl-paste wtype grim)
[ "$bus" = yes ] && tools+=(dbus-daemon)
session_require_tools 77 "${tools[@]}"

user=""
session_begin
chmod 755 "$work"
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  session_stop_programs
  if [ -n "$user" ]; then
    # Whatever the throwaway user still runs was started by this run (a test program that
    # crashed leaves its children): it goes with the user.
    for pid in $(ps -o pid= -u "$user" 2>/dev/null); do
      kill -KILL "$pid" 2>/dev/null || true
    done
    userdel "$user" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/runtime" "$work/bin"
chmod 700 "$work/runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v useradd >/dev/null 2>&1 || { echo "useradd is not installed" >&2; exit 77; }
  user="karvola-wl-$$"
  useradd --system --no-create-home --home-dir "$work/home" --shell /usr/sbin/nologin --user-group "$user"
  chown "$user:" "$work/home" "$work/runtime"
  # setpriv runs the program in its own place, so the process ids kept here are the programs'.
  as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
fi

# What the user runs lies in the work folder, readable by it whatever folder the build is in.
copy_program() {
  local target
  target="$work/bin/$(basename "$1")"
  cp "$1" "$target"
  chmod 755 "$target"
  printf '%s' "$target"
}
program=$(copy_program "$program")
passed=(PATH="/usr/local/bin:/usr/bin:/bin" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8)
for name in KARVOLA_APP KARVOLA_ACTIVATION_TOKEN_TOOL; do
  if [ -n "${!name:-}" ]; then
    passed+=("$name=$(copy_program "${!name}")")
  fi
done
# The sanitizer build's settings go along; a suppressions file is copied too.
for name in ASAN_OPTIONS UBSAN_OPTIONS; do
  [ -n "${!name:-}" ] && passed+=("$name=${!name}")
done
if [ -n "${KARVOLA_LSAN_SUPPRESSIONS:-}" ]; then
  cp "$KARVOLA_LSAN_SUPPRESSIONS" "$work/lsan.supp"
  chmod 644 "$work/lsan.supp"
  passed+=("LSAN_OPTIONS=suppressions=$work/lsan.supp")
fi

cat >"$work/sway.conf" <<'CONF'
output HEADLESS-1 resolution 1280x800
xwayland disable
# A window that asks with a token from the desktop comes forward when its workspace shows.
focus_on_window_activation smart
CONF
chmod 644 "$work/sway.conf"

"${as_user[@]}" env -i "${passed[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway --config "$work/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
socket=""
ipc=""
for _ in $(seq 200); do
  socket=$(find "$work/runtime" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n1)
  ipc=$(find "$work/runtime" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -n1)
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  sleep 0.1
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
  echo "sway did not start:" >&2
  cat "$work/sway.log" >&2
  exit 1
fi
passed+=(WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc")

# A keyboard for the whole run. The seat has none of its own; each typing tool brings one and
# takes it away again, and keys sent before a program has taken up a keyboard that just came are
# lost. This one only holds the seat's keyboard, typing nothing.
"${as_user[@]}" env -i "${passed[@]}" wtype -s 3600000 >"$work/keyboard.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  "${as_user[@]}" env -i "${passed[@]}" swaymsg -r -t get_seats 2>/dev/null | grep -q '"capabilities": [1-9]' && break
  sleep 0.1
done

if [ "$bus" = yes ]; then
  # It listens where the bus's own configuration says.
  session_start_bus session "" "${as_user[@]}" env -i "${passed[@]}"
  passed+=(DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/session.address")")
fi

status=0
"${as_user[@]}" env -i "${passed[@]}" "$program" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- sway's output:" >&2
  tail -n 40 "$work/sway.log" >&2 || true
fi
exit "$status"
