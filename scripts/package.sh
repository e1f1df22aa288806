#!/usr/bin/env bash
# Builds Karvola's Debian package: a Release build of Karvola and karvola-cli with the package's
# install rules (-DKARVOLA_PACKAGE=ON), then CPack's DEB generator, whose dependencies come from
# the programs' own libraries (dpkg-shlibdeps). Installs the Debian packages it needs first.
# Writes build-package/karvola_<version>-<release>_<arch>.deb and prints its path last.
# KARVOLA_PACKAGE_BUILD_DIR chooses the build folder; extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
karvola_ensure_packages
karvola_use_compiler_cache

build_dir=${KARVOLA_PACKAGE_BUILD_DIR:-build-package}
# Debian's own build flags (stack protector, fortified functions, read-only relocations), with
# immediate binding on top. No -Werror here: GCC 12 gives false -Wrestrict warnings in
# std::string at -O3, and the test builds of CI already hold the warnings to zero.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
# Configured every time: the install rules look for the user guide when they are written.
# Extra arguments come last and win.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARVOLA_PACKAGE=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@"
cmake --build "$build_dir" -j "$(nproc)"

rm -f "$build_dir"/karvola_*.deb
(cd "$build_dir" && cpack -G DEB)
shopt -s nullglob
debs=("$build_dir"/karvola_*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
  echo "CPack made ${#debs[@]} packages in $build_dir, not one." >&2
  exit 1
fi
echo "${debs[0]}"
