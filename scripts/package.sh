#!/bin/sh
# Builds the release kits: build/windows/release/KPHelpers-<version>-win64.zip from the
# Windows preset, and build/linux-release/release/KPHelpers-<version>-linux-x86_64.tar.gz
# (the test double) from the optimised Linux one. CMAKE_BUILD_PARALLEL_LEVEL gives the
# number of build jobs, else one per core.
set -eu
cd "$(dirname "$0")/.."
sh scripts/dependencies.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
for preset in windows linux-release; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
  (cd "build/$preset" && cpack >/dev/null)
  ls "$PWD/build/$preset"/release/KPHelpers-*
done
