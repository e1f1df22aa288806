#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as a user's machine would meet it:
# lintian finds no error, the desktop entry and the AppStream metadata validate, the package
# holds what it should and nothing of the install programs, apt installs it, both commands print
# the package's version, the manual pages are found, Karvola starts on an X display and shows
# its first dialog, and apt-get purge leaves no file of it behind.
# Installs and removes the package on this machine: run it as root or with sudo at hand.
# Arguments go to scripts/package.sh (and on to cmake); KARVOLA_PACKAGE_BUILD_DIR reaches it too.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "${1:-}" = --on-display ]; then
  # Second stage, on the display tests/x11/run-with-tray-host.sh started: the installed command
  # with a fresh home (no vault yet) opens the dialog that creates the first vault.
  work=$2
  mkdir -p "$work/home" "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    KARVOLA_REGISTRY="$work/registry" /usr/bin/karvola >"$work/karvola.log" 2>&1 &
  karvola=$!
  trap 'kill "$karvola" 2>/dev/null || true; wait "$karvola" 2>/dev/null || true' EXIT
  for _ in $(seq 300); do
    if xdotool search --onlyvisible --name '^Karvola - Create New Database$' >/dev/null 2>&1; then
      echo "Karvola showed its first dialog."
      exit 0
    fi
    kill -0 "$karvola" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/karvola.log" >&2
  fail "/usr/bin/karvola showed no 'Karvola - Create New Database' dialog"
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q)

if dpkg-query -W -f='${Status}' karvola 2>/dev/null | grep -q 'ok installed'; then
  fail "karvola is installed already; remove it first (apt-get purge karvola)"
fi

echo "== building the package"
deb=$(bash scripts/package.sh "$@" | tail -n1)
[ -f "$deb" ] || fail "scripts/package.sh made no package"
deb=$(realpath "$deb")
work=$(mktemp -d)
installed=
cleanup() {
  if [ -n "$installed" ]; then
    "${apt[@]}" purge karvola >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== lintian"
# Errors fail; every warning left is explained in the package's notes.
lintian --fail-on error --tag-display-limit 0 "$deb"

echo "== contents"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -c "$deb" >"$work/contents"
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 libqt6printsupport6; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
root=$work/root
id=org.karvola.Karvola
expected=(
  usr/lib/karvola/Karvola usr/lib/karvola/karvola-cli
  "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"
  usr/share/man/man1/karvola.1.gz usr/share/man/man1/karvola-cli.1.gz
  usr/share/doc/karvola/copyright usr/share/doc/karvola/changelog.Debian.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png")
done
for file in "${expected[@]}"; do
  if [ ! -f "$root/$file" ] || [ -L "$root/$file" ]; then
    fail "the package lacks /$file"
  fi
done
for command in karvola:Karvola karvola-cli:karvola-cli; do
  link=$(readlink "$root/usr/bin/${command%%:*}") || fail "/usr/bin/${command%%:*} is no link"
  [ "$link" = "../lib/karvola/${command#*:}" ] || fail "/usr/bin/${command%%:*} points to $link"
done
# The programs themselves and any menu entry of theirs; the user guide's pictures of the
# install programs may stay.
install_programs='(karvola setup|uninstall karvola)$|applications/[^ ]*(setup|uninstall)'
if grep -Eqi "$install_programs" "$work/contents"; then
  fail "the package holds an install program: $(grep -Ei "$install_programs" "$work/contents")"
fi
if [ -e docs/guide/index.html ]; then
  if [ ! -f "$root/usr/lib/karvola/help/index.html" ] || [ ! -L "$root/usr/lib/karvola/help" ]; then
    fail "the user guide is not beside the program"
  fi
fi
gzip -cd "$root/usr/share/doc/karvola/changelog.Debian.gz" | head -n1 | grep -q "^karvola ($version) " ||
  fail "changelog.Debian does not start with version $version"
grep -q "<release version=\"$upstream\" date=\"[0-9-]*\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream metadata names no release $upstream"

echo "== desktop-file-validate and appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"

echo "== installing with apt"
installed=yes
"${apt[@]}" install "$deb"

echo "== the installed commands"
[ "$(karvola-cli --version)" = "karvola-cli $upstream" ] || fail "karvola-cli --version: $(karvola-cli --version)"
[ "$(karvola --version)" = "Karvola $upstream" ] || fail "karvola --version: $(karvola --version)"
for page in karvola karvola-cli; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(man -w "$page" 2>&1)"
done

echo "== Karvola on an X display"
bash tests/x11/run-with-tray-host.sh --window-manager "$0" --on-display "$work/run"

echo "== removing with apt-get purge"
"${apt[@]}" purge karvola
installed=
if dpkg-query -W -f='${Status}' karvola 2>/dev/null | grep -q 'installed'; then
  fail "karvola is still installed"
fi
# Every file and link of the package, and the folders that are its own, are gone.
left=()
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done < <(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sed 's|^\./|/|'
  printf '%s\n' /usr/lib/karvola /usr/share/karvola /usr/share/doc/karvola)
[ "${#left[@]}" -eq 0 ] || fail "files of the package are left: ${left[*]}"
echo "The package builds, validates, installs, runs and purges cleanly."
