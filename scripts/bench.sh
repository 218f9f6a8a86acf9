#!/bin/sh
# Builds the benchmarks optimised on both builds and runs them: the Linux .so files on
# our layer, then the Windows DLLs under Wine. Arguments go to kpbench (e.g. --family
# registry, --repetitions 21). Prints one table of ratios per build.
set -eu
cd "$(dirname "$0")/.."
sh scripts/dependencies.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export TMPDIR="${TMPDIR:-/tmp}"
for preset in linux-release windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target kpbench >/dev/null
done
build/linux-release/bin/kpbench "$@"
sh bench/run-wine.sh build/windows "$@"
