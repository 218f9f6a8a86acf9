#!/bin/sh
# Builds the fuzz targets (preset linux-fuzz: clang, libFuzzer, ASan and UBSan) and runs
# each for SECONDS (default 15) with a fixed seed, starting from its seed corpus in
# tests/fuzz/corpus. New inputs go to build/linux-fuzz/fuzz/<target>/corpus, never into
# the repository; an input that breaks a target is kept beside it and fails the run.
#   sh scripts/fuzz.sh            # what the test script runs: about a minute in all
#   sh scripts/fuzz.sh 3600       # a longer run: an hour per target
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-15}
cmake --preset linux-fuzz >/dev/null
cmake --build --preset linux-fuzz -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
out=$PWD/build/linux-fuzz/fuzz
for target in path_names value_loads file_exports hive_writer; do
  dir=$out/$target
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/tmp"
  # The file target makes its drives, share and canaries below this directory only.
  if TMPDIR=$dir/tmp build/linux-fuzz/bin/${target}_fuzz -seed=1 -max_total_time="$seconds" \
      -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" \
      "$dir/corpus" "tests/fuzz/corpus/$target" >"$dir/log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
    echo "fuzz $target: ${runs:-?} runs in ${seconds} s, no fault"
  else
    tail -n 40 "$dir/log"
    echo "fuzz $target: FAILED; the input is in $dir/ (log: $dir/log)" >&2
    exit 1
  fi
  rm -rf "$dir/tmp"
done
