#!/bin/sh
# nsis_installer_test.sh MAKENSIS DLL_DIR WORK_DIR
# Builds the example installer of bindings/nsis with makensis (amd64-unicode) and runs it
# silently under Wine; the installer checks every result itself and writes a log, which
# this script shows and reads. Wine runs in a prefix of this test whose only drives are
# its own C: and a scratch drive M: (a directory under WORK_DIR): the Z: drive, which
# would reach the whole host file system, is removed, and HOME is a directory of the test.
set -eu
makensis=$1
dlls=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/../../bindings/nsis
server=$here/../../cmake/wine-server.sh

scratch=$work/scratch
rm -rf "$scratch" "$work/home"
mkdir -p "$scratch" "$work/home"
key="Software\\KPNsisTest-$$-$(date +%s)"

"$makensis" -V2 -DKP_DLL_DIR="$dlls" -DOUTFILE="$scratch/example.exe" -DKP_ROOT='M:\kp-nsis' \
  -DKP_KEY="$key" -DKP_LOG='M:\example.log' "$source_dir/example.nsi" >"$work/makensis.log" 2>&1 ||
  { cat "$work/makensis.log"; exit 1; }

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 HOME="$work/home"
sh "$server" start "$WINEPREFIX"
trap 'sh "$server" stop "$WINEPREFIX"' EXIT
rm -f "$WINEPREFIX/dosdevices/z:"
ln -sfn "$scratch" "$WINEPREFIX/dosdevices/m:"
if [ -e "$WINEPREFIX/dosdevices/z:" ]; then
  echo "the prefix still has a Z: drive" >&2
  exit 1
fi

# Output to a file: services that Wine starts would keep a pipe open.
/usr/lib/wine/wine64 'M:\example.exe' /S >"$work/wine.log" 2>&1 || true
if [ ! -f "$scratch/example.log" ]; then
  echo "the installer wrote no log" >&2
  cat "$work/wine.log" >&2
  exit 1
fi
tr -d '\r' <"$scratch/example.log"
grep -q '^passed' "$scratch/example.log"
