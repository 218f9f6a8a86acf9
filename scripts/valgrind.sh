#!/bin/sh
# Runs each test program of the Linux build once under valgrind's memcheck, and the demo
# host's tour: a memory error, a leak or a failed test fails the run. valgrind does not
# know openat2, so the layer resolves paths with its own walk here.
# Needs the "linux" preset built.
set -eu
cd "$(dirname "$0")/.."
bin=build/linux/bin
logs=build/linux/valgrind
mkdir -p "$logs"
# Pure computation that ASan already covers, and 30 times slower under valgrind.
slow="RegfWriter.ManySubkeysReadBackInOrder"

run() {
  name=$1
  shift
  start=$(date +%s)
  if valgrind -q --leak-check=full --errors-for-leak-kinds=definite,possible --error-exitcode=1 \
      "$@" >"$logs/$name.log" 2>&1; then
    echo "valgrind $name: clean ($(( $(date +%s) - start )) s)"
  else
    cat "$logs/$name.log"
    echo "valgrind $name: FAILED (log: $logs/$name.log)" >&2
    exit 1
  fi
}

run unit_tests "$bin/unit_tests" --gtest_brief=1
run behaviour_tests "$bin/behaviour_tests" --gtest_brief=1
run layer_tests "$bin/layer_tests" --gtest_brief=1 --gtest_filter="-$slow"
run controls_at_exit "$bin/controls_at_exit"
run kphost_tour "$bin/kphost" tour
