#!/usr/bin/env bash
# Builds the Debian packages: a Release tree with Debian's hardening flags, then cpack.
#   bash scripts/package.sh [BUILD_DIR]    (default: build-package in the source tree)
# leaves pagelore_<version>_<arch>.deb (the program, no X library) and
# pagelore-gui_<version>_<arch>.deb (its window) in BUILD_DIR and prints their paths.
# JOBS sets the build's parallelism (default: every processor).
set -euo pipefail
dir=$(realpath -m "${1:-$(dirname "$0")/../build-package}")
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

# Debian's flags with every hardening feature: stack protector, _FORTIFY_SOURCE=2, format
# checks, relro and bindnow, for the program and its GUI module alike. The build compiles
# position-independent code itself (PIE for the program, PIC for the module); -pie is named
# for the program's link, so it holds for any compiler.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# The package's modes must not depend on who builds it.
umask 022
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DPAGELORE_BUILD_TESTS=OFF \
  -DPAGELORE_DEBIAN_PACKAGE=ON -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags -pie" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$dir" -j "$jobs"
rm -f "$dir"/pagelore_*.deb "$dir"/pagelore-gui_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/pagelore_*.deb "$dir"/pagelore-gui_*.deb
