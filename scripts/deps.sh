#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with, when any is missing.
# Sourced by the other scripts; works as root and, through sudo, as a normal user.

KARVOLA_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl
  fonts-liberation xvfb xauth qt6-qpa-plugins x11-apps imagemagick
  poppler-utils cups printer-driver-cups-pdf
  desktop-file-utils xdg-utils
  trayer xdotool openbox x11-utils libxcb1-dev
  xclip dbus dbus-daemon python3-dbusmock firefox-esr
  qt6-wayland sway grim wl-clipboard wtype libwayland-dev wayland-protocols
  clang-format shellcheck
  dpkg-dev file help2man lintian appstream man-db
  libsodium-dev python3-nacl libxxhash-dev
  libicu-dev libzxcvbn-dev fonts-noto-cjk fonts-dejavu-core
  syncthing keepassxc at-spi2-core python3-pyatspi
  nlohmann-json3-dev libexpat1-dev
  iproute2 util-linux
)

karvola_missing_packages() {
  local pkg
  for pkg in "${KARVOLA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

karvola_ensure_packages() {
  local missing
  missing=$(karvola_missing_packages)
  [ -z "$missing" ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing packages and no sudo to install them: ${missing//$'\n'/ }" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing//$'\n'/ }"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# Builds go through ccache, so that a second build of the same sources (another build folder, a
# fresh clone) compiles only what changed.
karvola_use_compiler_cache() {
  if command -v ccache >/dev/null 2>&1; then
    export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
    # Paths inside the checkout are hashed relative to it, and the build folder's own path not
    # at all (debug builds would otherwise hash it), so clones and worktrees share the cache.
    CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
    export CCACHE_BASEDIR
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  fi
}
