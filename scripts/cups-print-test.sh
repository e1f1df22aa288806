#!/usr/bin/env bash
# Prints through a real print system: starts a private CUPS server with a PDF printer, runs
# the program's print tests against it and stops the server again. The server keeps its
# configuration, spool and socket in a temporary folder and leaves the system's own CUPS
# alone; the PDF printer writes into that folder.
#
# Usage: scripts/cups-print-test.sh <app_tests binary> [gtest filter]
# Exits 77 (skipped) when it cannot run: not root (the PDF printer's backend runs as root),
# or the print system is not installed.
set -euo pipefail

tests_binary=${1:?usage: $0 <app_tests binary> [gtest filter]}
filter=${2:-CupsPrint*}

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

[ "$(id -u)" -eq 0 ] || skip "printing through CUPS needs root to run cupsd and its PDF backend"
for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf pdftotext; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (install cups, printer-driver-cups-pdf, poppler-utils)"
done

work=$(mktemp -d /tmp/karvola-cups.XXXXXX)
chmod 0755 "$work"
instance="karvola$$"
instance_conf="/etc/cups/cups-pdf-$instance.conf"
cupsd_pid=

# Run by the EXIT trap.
# shellcheck disable=SC2317
cleanup() {
  if [ -n "$cupsd_pid" ] && kill -0 "$cupsd_pid" 2>/dev/null; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  rm -f "$instance_conf"
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/root/ppd" "$work/spool/tmp" "$work/cache" "$work/state" "$work/out" "$work/pdfspool" "$work/log"
chmod 0755 "$work/out" "$work/log"
chown root:lp "$work/spool" "$work/spool/tmp"
chmod 0710 "$work/spool"
chmod 1770 "$work/spool/tmp"
chmod 1777 "$work/pdfspool"

cat > "$work/root/cups-files.conf" <<CONF
ServerRoot $work/root
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
User lp
Group lp
SystemGroup root
CONF

cat > "$work/root/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

# The PDF printer of this run writes its files here.
cat > "$instance_conf" <<CONF
Out $work/out
AnonDirName $work/out
Spool $work/pdfspool
Log $work/log
LogType 3
Grp root
CONF

/usr/sbin/cupsd -f -c "$work/root/cupsd.conf" -s "$work/root/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 1 50); do
  [ -S "$work/cups.sock" ] && break
  sleep 0.1
done
[ -S "$work/cups.sock" ] || { cat "$work/log/error_log" >&2 2>/dev/null || true; echo "cupsd did not start" >&2; exit 1; }

# The PDF printer takes PostScript; made by pdftocairo, its fonts keep what maps the glyphs
# back to letters, so that the printed file can be read back as text.
queue=KarvolaPDF
/usr/sbin/lpadmin -h "$work/cups.sock" -p "$queue" -E -v "cups-pdf:/$instance" \
  -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd -o pdftops-renderer-default=pdftocairo 2>&1 \
  | grep -v -i "deprecated" >&2 || true

export CUPS_SERVER="$work/cups.sock"
export KARVOLA_CUPS_QUEUE="$queue"
export KARVOLA_CUPS_OUTPUT="$work/out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
"$tests_binary" --gtest_filter="$filter" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- printed files ---" >&2
  ls -l "$work/out" >&2 || true
  echo "--- cupsd and PDF printer logs ---" >&2
  grep -v -h "Private.* defined in policy" "$work"/log/error_log "$work"/log/cups-pdf*_log >&2 2>/dev/null || true
fi
exit "$status"
