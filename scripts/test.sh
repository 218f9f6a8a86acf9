#!/bin/sh
# Builds and runs every test of every build: Linux on our layer, Linux with
# AddressSanitizer and UndefinedBehaviorSanitizer, Linux with ThreadSanitizer, and Windows
# under Wine; then valgrind over the Linux build and the fuzz targets for a bounded time.
set -eu
cd "$(dirname "$0")/.."
sh scripts/dependencies.sh
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per core.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$jobs}  # tests: CTEST_PARALLEL_LEVEL, else as many
for preset in linux linux-sanitize linux-tsan windows; do
  echo "### $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = windows ]; then
    # In the "C" locale on purpose: Wine must get its UTF-8 locale from the fixture itself.
    LC_ALL=C ctest --preset "$preset" -j "$test_jobs"
  else
    ctest --preset "$preset" -j "$test_jobs"
  fi
done
echo "### valgrind (memcheck) over the Linux build"
sh scripts/valgrind.sh
echo "### fuzz targets, a bounded run with a fixed seed"
sh scripts/fuzz.sh 15
echo "all tests passed"
