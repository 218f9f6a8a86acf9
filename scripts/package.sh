#!/bin/sh
# Builds the release zip from the Windows build: build/windows/release/KPHelpers-<version>-win64.zip.
set -eu
cd "$(dirname "$0")/.."
sh scripts/dependencies.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" >/dev/null
cd build/windows
cpack -G ZIP >/dev/null
ls "$PWD"/release/*.zip
