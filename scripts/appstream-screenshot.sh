#!/usr/bin/env bash
# Takes the screenshot the AppStream metadata shows: the real Karvola on a virtual X display
# (Xvfb with openbox), a made-up sample vault open and one logon selected.
#   scripts/appstream-screenshot.sh [BUILD_DIR] [OUT.png]
# BUILD_DIR holds bin/Karvola (default: build); OUT.png defaults to
# packaging/screenshots/main-window.png. Commit the new picture with the change that asked for it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [ "${1:-}" = --on-display ]; then
  # Second stage, on the display that tests/x11/run-with-tray-host.sh started.
  work=$2 program=$3 out=$4
  wait_for_window() {
    local name=$1 id
    for _ in $(seq 300); do
      if id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1) && [ -n "$id" ]; then
        echo "$id"
        return 0
      fi
      sleep 0.1
    done
    echo "No window named '$name' showed." >&2
    return 1
  }
  "$program" >"$work/karvola.log" 2>&1 &
  karvola=$!
  trap 'kill "$karvola" 2>/dev/null || true; wait "$karvola" 2>/dev/null || true' EXIT
  dialog=$(wait_for_window '^Karvola - Select Database To Load$')
  xdotool windowactivate --sync "$dialog"
  xdotool type --delay 20 'sample'
  xdotool key Return
  frame=$(wait_for_window '^Karvola$')
  xdotool windowactivate --sync "$frame"
  # Open the second category ("Email accounts") and select its first entry, a logon.
  xdotool key --delay 100 Home Down Right Down
  # The panes repaint after the key presses; nothing signals that, so give them a moment.
  sleep 1
  import -window "$frame" "png:$out"
  exit 0
fi

build_dir=${1:-build}
out=${2:-packaging/screenshots/main-window.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/runtime" "$(dirname "$out")"
chmod 700 "$work/runtime"
program=$(realpath "$build_dir/bin/Karvola")

# A vault in the legacy format, which the openssl command writes too: AES-256-CBC, the
# password zero-padded to 32 bytes as the key, a zero IV.
vault="$work/home/Sample.kvf"
entry() { # category description user password url notes
  printf '<Entry><Header>%s</Header><Description>%s</Description><CreditCard>FALSE</CreditCard>' "$1" "$2"
  printf '<UserID>%s</UserID><Password>%s</Password><URL>%s</URL><Notes>%s</Notes>' "$3" "$4" "$5" "$6"
  printf '<Expires></Expires><LockDownBrowser>FALSE</LockDownBrowser><PasswordOld></PasswordOld></Entry>'
}
{
  printf '<Version>1.1</Version>'
  entry 'Email accounts' 'Home mail' 'ann.example' 'Wq7#pLm2vX' 'https://mail.example.org' 'Second address: ann@example.net'
  entry 'Email accounts' 'Work mail' 'a.sample' 'r4T!kz9Qe' 'https://work.example.com/mail' ''
  entry 'Web sites' 'Bank, online' 'ann-1984' 'Xy8-Bn3mKt' 'https://bank.example' 'Card reader needed for transfers'
  entry 'Web sites' 'Library' 'A1234567' 'books4more' 'https://library.example.org' ''
  printf '<Entry><Header>Credit Cards</Header><Description>Visa</Description><CreditCard>TRUE</CreditCard>'
  printf '<CardType>Visa</CardType><CardNumber>4111 1111 1111 1111</CardNumber><NameOnCard>Ann Sample</NameOnCard>'
  printf '<Expiredate>09/29</Expiredate><CCVNumber>123</CCVNumber><BankName>Example Bank</BankName></Entry>'
} >"$work/vault.txt"
key=$(printf 'sample' | od -An -tx1 | tr -d ' \n')
key=$(printf '%-64s' "$key" | tr ' ' 0)
openssl enc -aes-256-cbc -K "$key" -iv 00000000000000000000000000000000 -in "$work/vault.txt" -out "$vault"

# The settings: the sample vault was the last one opened, the window has a sensible size.
cat >"$work/registry" <<REG
[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORNSWELL\\Karvola\\Settings]
"LastDataPath"="$vault"
"MainWndX1"=dword:00000010
"MainWndY1"=dword:00000010
"MainWndX2"=dword:00000330
"MainWndY2"=dword:00000230
REG

HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  KARVOLA_REGISTRY="$work/registry" \
  bash tests/x11/run-with-tray-host.sh --window-manager "$0" --on-display "$work" "$program" "$work/shot.png"
mv -f "$work/shot.png" "$out"
chmod 644 "$out"
echo "Wrote $out"
