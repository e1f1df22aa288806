#!/usr/bin/env bash
# karvola-cli clip on a real clipboard, read by other programs: on X11 (a private Xvfb display,
# read with xclip) or on Wayland (run inside run-under-sway.sh, read with wl-paste).
#   clip-test.sh x11|wayland
# KARVOLA_APP names the karvola-cli program. Exit code 77 (skipped) when a tool is missing.
set -euo pipefail

mode=$1
cli=${KARVOLA_APP:?KARVOLA_APP names karvola-cli}
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

case "$mode" in
  x11)
    for tool in Xvfb xclip; do
      command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
    done
    unset WAYLAND_DISPLAY
    # The server writes the display number it took once it is ready.
    exec 3>"$work/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    for _ in $(seq 100); do
      [ -s "$work/display" ] && break
      sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
    paste_clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }
    copy_other() { printf '%s' "$1" | xclip -selection clipboard -i; }
    ;;
  wayland)
    command -v wl-paste >/dev/null || { echo "wl-paste is not installed" >&2; exit 77; }
    [ -n "${WAYLAND_DISPLAY:-}" ] || fail "no Wayland session"
    paste_clipboard() { wl-paste --no-newline 2>/dev/null || true; }
    copy_other() { printf '%s' "$1" | wl-copy; }
    ;;
  *)
    echo "usage: clip-test.sh x11|wayland" >&2
    exit 2
    ;;
esac

export XDG_RUNTIME_DIR="$work" HOME="$work"
vault="$work/v.kvf"
secret='clip-s3cret with spaces & ünïcode'
printf 'pw\n' | "$cli" create --legacy --no-default-categories --weak-password-ok "$vault" 2>/dev/null
printf 'pw\n%s\n' "$secret" | "$cli" add "$vault" --category 'Web sites' --description Forum --user someone \
  --url https://forum.example 2>/dev/null

# Waits up to five seconds for the clipboard to hold $1.
await_clipboard() {
  for _ in $(seq 50); do
    [ "$(paste_clipboard)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# 1. The password, read by another program, then taken off after the seconds.
printf 'pw\n' | "$cli" clip "$vault" 'web sites/forum' --seconds 3 2>"$work/err1" &
clip=$!
await_clipboard "$secret" || fail "the clipboard never held the password: '$(paste_clipboard)'"
if ps -eo args | grep -F -- "$secret" | grep -v grep >/dev/null; then
  fail "the password shows in a command line"
fi
wait "$clip" || fail "clip ended with $?: $(cat "$work/err1")"
grep -q 'The clipboard was cleared.' "$work/err1" || fail "no word of the clearing: $(cat "$work/err1")"
[ -z "$(paste_clipboard)" ] || fail "the clipboard still holds '$(paste_clipboard)' after the seconds"

# 2. Something else copied since: left alone.
printf 'pw\n' | "$cli" clip "$vault" 'Web sites/Forum' --seconds 3 2>"$work/err2" &
clip=$!
await_clipboard "$secret" || fail "the clipboard never held the password the second time"
copy_other "copied by someone else"
wait "$clip" || fail "clip ended with $?: $(cat "$work/err2")"
grep -q 'left as it is' "$work/err2" || fail "no word of leaving it: $(cat "$work/err2")"
[ "$(paste_clipboard)" = "copied by someone else" ] || fail "the other text was taken off: '$(paste_clipboard)'"

# 3. Another field.
printf 'pw\n' | "$cli" clip "$vault" Forum --field user --seconds 1 2>"$work/err3" &
clip=$!
await_clipboard someone || fail "the clipboard never held the user name"
wait "$clip" || fail "clip --field user ended with $?: $(cat "$work/err3")"

# 4. Without a display: a clear message before any password is read.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$cli" clip "$vault" Forum </dev/null 2>"$work/err4" || status=$?
[ "$status" -eq 5 ] || fail "without a display clip ended with $status"
grep -q 'no display to copy to' "$work/err4" || fail "unclear message: $(cat "$work/err4")"
echo "clip on $mode: all cases passed"
