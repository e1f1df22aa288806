#!/usr/bin/env bash
# Re-keys a large vault with karvola-cli over and over, killing each run with SIGKILL at a
# random moment, and counts what the kills leave beside the vault. Each run must find the
# vault readable under the old or the new password, to the exact text.
#
#   scripts/kill-campaign.sh [KILLS] [ENTRIES]     (defaults: 300 kills, 5000 entries)
# Needs a built karvola-cli (build/bin) and the openssl command.
set -euo pipefail

kills=${1:-300}
entries=${2:-5000}
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${KARVOLA_CLI:-$root/build/bin/karvola-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
vault=$work/campaign.kvf

# The vault: <entries> logon entries, encrypted as the program does (AES-256-CBC, the
# password zero-padded to 32 bytes as the key, a zero IV).
{
  printf '<Version>1.1</Version>'
  for ((i = 0; i < entries; i++)); do
    printf '<Entry><Header>Web sites</Header><Description>Site %d</Description><CreditCard>FALSE</CreditCard>' "$i"
    printf '<UserID>user%d</UserID><Password>secret-%d</Password><URL>https://site%d.example</URL>' "$i" "$i" "$i"
    printf '<Notes>notes of entry %d</Notes><Expires></Expires><LockDownBrowser>FALSE</LockDownBrowser>' "$i"
    printf '<PasswordOld></PasswordOld></Entry>'
  done
} >"$work/plain"
key() { printf '%s' "$1" | xxd -p | tr -d '\n' | awk '{ s = $0; while (length(s) < 64) s = s "0"; print substr(s, 1, 64) }'; }
openssl enc -aes-256-cbc -nosalt -K "$(key pw0)" -iv 00000000000000000000000000000000 \
  -in "$work/plain" -out "$vault"
expected=$(sha256sum <"$work/plain" | cut -d' ' -f1)

decrypts_to_plain() {
  openssl enc -d -aes-256-cbc -nosalt -K "$(key "$1")" -iv 00000000000000000000000000000000 \
    -in "$vault" 2>/dev/null | sha256sum | cut -d' ' -f1 | grep -qx "$expected"
}
leftovers() { find "$work" -maxdepth 1 -name '.campaign.kvf.??????' | wc -l; }

# How long one re-key takes here: the kills fall anywhere from its start to a little past its end.
start=$(date +%s%N)
printf 'pw0\npw1\npw1\n' | "$cli" passwd --weak-password-ok "$vault" >/dev/null 2>&1
printf 'pw1\npw0\npw0\n' | "$cli" passwd --weak-password-ok "$vault" >/dev/null 2>&1
span_ms=$((($(date +%s%N) - start) * 6 / 10000000 + 1))

current=0
most=0
for ((n = 1; n <= kills; n++)); do
  next=$((current + 1))
  printf 'pw%d\npw%d\npw%d\n' "$current" "$next" "$next" | "$cli" passwd --weak-password-ok "$vault" >/dev/null 2>&1 &
  pid=$!
  # A moment from the start to a little past the end of a re-key.
  delay=$((RANDOM % span_ms))
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if decrypts_to_plain "pw$next"; then
    current=$next
  elif ! decrypts_to_plain "pw$current"; then
    echo "run $n: the vault opens under neither pw$current nor pw$next" >&2
    exit 1
  fi
  count=$(leftovers)
  ((count > most)) && most=$count
done
before_final=$(leftovers)
# One save that runs to its end.
next=$((current + 1))
printf 'pw%d\npw%d\npw%d\n' "$current" "$next" "$next" | "$cli" passwd --weak-password-ok "$vault" >/dev/null 2>&1
decrypts_to_plain "pw$next"
echo "kills: $kills, vault intact after every kill"
echo "temporary files beside the vault: at most $most after a kill, $before_final after the last kill, $(leftovers) after the next save"
