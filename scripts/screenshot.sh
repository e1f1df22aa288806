#!/usr/bin/env bash
# Writes a screenshot of a whole X display to a PNG file.
#   scripts/screenshot.sh OUT.png [DISPLAY]
# DISPLAY defaults to the DISPLAY variable; scripts/run.sh prints the one it started (":99").
# Installs missing packages first. OUT.png is replaced only by a complete picture.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ]; then
  echo "Usage: $0 OUT.png [DISPLAY]" >&2
  exit 2
fi
out=$1
display=${2:-${DISPLAY:-}}
if [ -z "$display" ]; then
  echo "No display given and DISPLAY is not set." >&2
  exit 2
fi
# "99" means ":99".
case "$display" in
  *:*) ;;
  *) display=":$display" ;;
esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/deps.sh
source "$here/deps.sh"
karvola_ensure_packages

partial=$(mktemp "$(dirname -- "$out")/.screenshot.XXXXXX")
trap 'rm -f -- "$partial"' EXIT
# import, not xwd -root: under Xvfb xwd shows the program's dialogs as black rectangles.
if ! import -display "$display" -window root "png:$partial"; then
  echo "Could not take a screenshot of display $display." >&2
  exit 1
fi
# mktemp made the file private; a screenshot gets the usual permissions.
chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$partial"
mv -f -- "$partial" "$out"
echo "Wrote $out"
