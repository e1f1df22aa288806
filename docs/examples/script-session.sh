#!/usr/bin/env bash
# A script that keeps the passwords of a fleet of servers in a vault: it creates the vault,
# adds an entry per server, rotates one password, moves and removes entries, draws a
# passphrase, searches and exports. Nothing asks: every password arrives on standard input,
# the vault's first, then the entry's. Each step's time is printed.
#
#   KARVOLA_CLI=karvola-cli docs/examples/script-session.sh [ENTRIES]
set -euo pipefail
cli=${KARVOLA_CLI:-karvola-cli}
entries=${1:-1000}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
vault=$dir/servers.kvf
vault_pw='deploy scripts keep this long passphrase: 7f3 walrus tundra'

step() {
  local what=$1
  shift
  local started=$EPOCHREALTIME
  "$@"
  printf '%-44s %8.2f s\n' "$what" "$(echo "$EPOCHREALTIME - $started" | bc)" >&2
}

add_all() {
  for ((i = 1; i <= entries; i++)); do
    printf '%s\n%s\n' "$vault_pw" "initial-secret-$i" |
      "$cli" add "$vault" --category Servers --description "host-$i" --user deploy --url "https://host-$i.example" \
        >/dev/null 2>&1
  done
}

import_all() {
  {
    echo "name,url,username,password,note"
    for ((i = 1; i <= entries; i++)); do
      echo "spare-$i,https://spare-$i.example,deploy,initial-secret-spare-$i,"
    done
  } >"$dir/spares.csv"
  echo "$vault_pw" | "$cli" import "$vault" "$dir/spares.csv" --category Spares >/dev/null
}

step "create" sh -c "echo \"\$1\" | \"\$2\" create --no-default-categories \"\$3\"" _ "$vault_pw" "$cli" "$vault"
step "add $entries entries, one command each" add_all
# Many entries at once: one import, one key derivation.
step "import $entries more from one CSV file" import_all
rotated=host-$((entries / 2))
step "rotate $rotated's password (generated)" \
  sh -c "echo \"\$1\" | \"\$2\" edit \"\$3\" Servers/\$4 --generate --length 32" _ "$vault_pw" "$cli" "$vault" "$rotated"
step "move host-7 to Retired" sh -c "echo \"\$1\" | \"\$2\" mv \"\$3\" Servers/host-7 Retired" _ "$vault_pw" "$cli" "$vault"
step "remove host-8" sh -c "echo \"\$1\" | \"\$2\" rm \"\$3\" Servers/host-8" _ "$vault_pw" "$cli" "$vault"
step "generate a six-word passphrase" sh -c "\"\$1\" generate --words 6 >/dev/null" _ "$cli"
step "search host-1" sh -c "echo \"\$1\" | \"\$2\" search \"\$3\" host-1 >\"\$4/found\"" _ "$vault_pw" "$cli" "$vault" "$dir"
step "export as CSV" sh -c "echo \"\$1\" | \"\$2\" export \"\$3\" --format csv >\"\$4/all.csv\"" _ "$vault_pw" "$cli" "$vault" "$dir"

# What the vault holds now: every entry but the removed one, the spares, host-7 among the retired, the
# rotated password's predecessor kept as its previous password.
rows=$(($(python3 -c 'import csv,sys; print(sum(1 for _ in csv.reader(open(sys.argv[1], newline=""))))' "$dir/all.csv") - 1))
echo "exported $rows entries; the search for host-1 found $(wc -l <"$dir/found")" >&2
[ "$rows" -eq $((2 * entries - 1)) ]
echo "$vault_pw" | "$cli" show "$vault" Retired/host-7 >/dev/null
echo "$vault_pw" | "$cli" show "$vault" "Servers/$rotated" --show-secrets | grep -q "initial-secret-$((entries / 2))"
echo "done" >&2
