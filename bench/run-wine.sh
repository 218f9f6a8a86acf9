#!/bin/sh
# run-wine.sh <windows build directory> [kpbench arguments...]
# Runs the Windows build's kpbench under Wine in a prefix of its own, in which the
# benchmark sees no host file system: the prefix's Z: drive (the whole host) is removed,
# S: is a new temporary directory to work in and B: holds a copy of the programs.
set -eu
build=$(cd "$1" && pwd)
shift
export WINEPREFIX="$build/bench-prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 HOME="$build/bench-prefix/home"
# One run at a time per prefix: the drive links are the prefix's.
exec 9>"$build/bench-prefix.lock"
flock 9
loader=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
work=$(mktemp -d "${TMPDIR:-/tmp}/kpbench-wine.XXXXXX")
mkdir "$work/scratch" "$work/programs"
cp "$build/bin/kpbench.exe" "$build/bin/KPFileop64.dll" "$build/bin/KPRegistry64.dll" "$work/programs/"
finish() {
  "$server" -k >/dev/null 2>&1 || true
  rm -f "$WINEPREFIX/dosdevices/s:" "$WINEPREFIX/dosdevices/b:"
  rm -rf "$work"
}
trap finish EXIT INT TERM

mkdir -p "$WINEPREFIX" "$HOME"
"$server" -p >/dev/null 2>&1
[ -f "$WINEPREFIX/system.reg" ] || "$loader" wineboot -i >"$work/boot.log" 2>&1
sh "$(dirname "$0")/../cmake/wine-confine.sh" "$WINEPREFIX"
ln -sfn "$work/scratch" "$WINEPREFIX/dosdevices/s:"
ln -sfn "$work/programs" "$WINEPREFIX/dosdevices/b:"
[ ! -e "$WINEPREFIX/dosdevices/z:" ] || { echo "run-wine.sh: the prefix still maps Z:" >&2; exit 1; }

# Wine's first process starts services that inherit its output: a file, not a pipe.
status=0
"$loader" 'B:\kpbench.exe' --root 'S:\' "$@" >"$work/out.txt" 2>"$work/err.txt" || status=$?
cat "$work/out.txt"
[ "$status" = 0 ] || { cat "$work/err.txt" >&2; exit "$status"; }
