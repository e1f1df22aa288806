#!/usr/bin/env bash
# Builds Karvola and runs every test. Installs missing packages first; incremental on a second run.
# KARVOLA_BUILD_DIR chooses the build folder (default: build); extra arguments go to cmake's
# configure step (for example -DKARVOLA_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
karvola_ensure_packages
karvola_use_compiler_cache

build_dir=${KARVOLA_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S . -B "$build_dir" -G Ninja "$@"
fi
cmake --build "$build_dir" -j "$(nproc)"

# Window tests run on Qt's offscreen platform; no display is needed.
export QT_QPA_PLATFORM=offscreen
# KARVOLA_CTEST_EXCLUDE names further labels to leave out (a regular expression).
exclude=fuzz
[ -n "${KARVOLA_CTEST_EXCLUDE:-}" ] && exclude="fuzz|$KARVOLA_CTEST_EXCLUDE"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" -LE "$exclude"
