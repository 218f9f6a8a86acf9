#!/bin/sh
# The differential test for longer: builds the driver of the linux and windows presets,
# runs COUNT sequences (default 2000) of SEED (default the suite's) on the layer and under
# Wine, and compares them against tests/differential/known_differences.md.
#   sh scripts/differential.sh            # 2000 sequences, about two minutes
#   sh scripts/differential.sh 10000 7    # 10000 sequences of seed 7
# The suite's test (ctest --preset windows -R differential) runs 200.
set -eu
cd "$(dirname "$0")/.."
count=${1:-2000}
seed=${2:-20261224}
for preset in linux windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target kp_differential
done
build=$PWD/build/windows
prefix=$build/wineprefix
sh cmake/wine-server.sh start "$prefix"
trap 'sh cmake/wine-server.sh stop "$prefix"' EXIT
# How the windows build runs its programs: its emulator command, parts split by "|".
runner=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:STRING=//p' "$build/CMakeCache.txt" | tr ';' '|')
LC_ALL=C.UTF-8 sh cmake/wine-canary.sh "$build/canaries/differential-long" \
  python3 "$PWD/tests/differential/run_differential.py" \
  --linux "$PWD/build/linux/bin/kp_differential" --windows "$build/bin/kp_differential.exe" \
  --wine "$runner" --prefix "$prefix" --work "$build/tests/differential/long" \
  --known "$PWD/tests/differential/known_differences.md" \
  --defs "$PWD/file_library/KPFileop64.def" "$PWD/registry_library/KPRegistry64.def" \
  --seed "$seed" --count "$count" --batch 250
