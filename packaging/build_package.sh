#!/bin/sh
# Builds nocturo_<version>_amd64.deb in BUILD_DIR for the prefix /usr, with
# Debian's build flags (hardening included).
# Usage: build_package.sh SOURCE_DIR BUILD_DIR [JOBS [CMAKE_ARG]...]
set -e
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
src=$1 build=$2 jobs=${3:-2}
shift $(($# < 3 ? $# : 3))
# The flags count at the first configuration; the other settings every time.
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DNOCTURO_BUILD_TESTS=OFF -DNOCTURO_BUILD_BENCH=OFF "$@"
cmake --build "$build" -j"$jobs" --target package
