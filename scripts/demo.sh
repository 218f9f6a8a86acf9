#!/bin/sh
# Builds the DLLs and the .so files and runs the demo host's tour against both: the
# Windows build under Wine, the Linux build on our Win32 layer.
set -eu
cd "$(dirname "$0")/.."
sh scripts/dependencies.sh
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per core.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs" >/dev/null
echo "### kphost tour on the Win32 layer (Linux)"
./build/linux/bin/kphost tour

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" >/dev/null
prefix=$PWD/build/windows/wineprefix
sh cmake/wine-server.sh start "$prefix"
trap 'sh cmake/wine-server.sh stop "$prefix"' EXIT
echo "### kphost tour on Windows (Wine)"
# By its absolute path, which the prefix serves as drive B: (no drive maps the checkout),
# and from a canary working directory of its own, never the checkout.
sh cmake/wine-canary.sh "$PWD/build/windows/canaries/demo" env LC_ALL=C.UTF-8 HOME="$prefix/home" \
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
  /usr/lib/wine/wine64 "$PWD/build/windows/bin/kphost.exe" tour
