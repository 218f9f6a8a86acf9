#!/bin/sh
# Makes sure the Debian packages of the build are there: installs what is missing when
# run as root, in one line of output (apt's own goes to build/apt.log, whose end is shown
# when it fails), else says what to install and fails.
set -eu
cd "$(dirname "$0")/.."
packages="cmake make g++ googletest libgtest-dev g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 libhivex-bin libwin-hivex-perl binutils clang lld llvm pkgconf"
# valgrind; clang with libFuzzer for the fuzz targets, and libhivex to read hives back.
packages="$packages valgrind clang-14 libclang-rt-14-dev libhivex-dev"
# The real clients of the bindings: NSIS, Mono, and Debian's own Python.
packages="$packages nsis mono-mcs mono-runtime python3"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  log=build/apt.log
  mkdir -p build
  set -- $missing
  echo "installing $# Debian packages (log: $log)"
  export DEBIAN_FRONTEND=noninteractive
  if ! { apt-get update && apt-get install -y --no-install-recommends "$@"; } >"$log" 2>&1; then
    echo "installing the Debian packages failed; the end of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
else
  echo "missing Debian packages:$missing" >&2
  echo "install them with: sudo apt-get install$missing" >&2
  exit 1
fi
