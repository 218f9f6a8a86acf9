#!/bin/sh
# nsis_installer_test.sh MAKENSIS DLL_DIR WORK_DIR
# Builds the example installer of bindings/nsis with makensis (amd64-unicode) and runs it,
# then the uninstaller it wrote, silently under Wine; both check every result themselves
# and write a log, which this script shows and reads. Afterwards: the installed files are
# gone, and neither program left a plug-ins folder with our DLLs in %TEMP%. Then the same
# for nsis_arguments.nsi, the value names and lists of the registry macros. A script for
# another target must not compile. Wine runs in a prefix of this test whose only drives
# are its own C: and a scratch drive M: (a directory under WORK_DIR): the Z: drive, which
# would reach the whole host file system, is removed, and HOME is a directory of the test.
set -eu
makensis=$1
dlls=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/../../bindings/nsis
server=$here/../../cmake/wine-server.sh

fail() {
  echo "$*" >&2
  exit 1
}

scratch=$work/scratch
rm -rf "$scratch" "$work/home"
mkdir -p "$scratch" "$work/home"
key="Software\\KPNsisTest-$$-$(date +%s)"

# Another target stops at the !include, with a message that names the one to use.
for target in x86-unicode x86-ansi; do
  printf '%s\n' "Target $target" "!addincludedir \"$source_dir\"" '!include "KPLibraries.nsh"' \
    "OutFile \"$scratch/other.exe\"" 'Section' 'SectionEnd' >"$work/other-target.nsi"
  if "$makensis" -V2 "$work/other-target.nsi" >"$work/other-target.log" 2>&1; then
    fail "a script for $target compiled with KPLibraries.nsh"
  fi
  grep -qF "'Target amd64-unicode' before its !include" "$work/other-target.log" ||
    { cat "$work/other-target.log"; fail "no message naming Target amd64-unicode for $target"; }
done

"$makensis" -V2 -DKP_DLL_DIR="$dlls" -DOUTFILE="$scratch/example.exe" -DKP_ROOT='M:\kp-nsis' \
  -DKP_KEY="$key" -DKP_LOG='M:\example.log' "$source_dir/example.nsi" >"$work/makensis.log" 2>&1 ||
  { cat "$work/makensis.log"; exit 1; }

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 HOME="$work/home"
sh "$server" start "$WINEPREFIX"
trap 'sh "$server" stop "$WINEPREFIX"' EXIT
rm -f "$WINEPREFIX/dosdevices/z:"
ln -sfn "$scratch" "$WINEPREFIX/dosdevices/m:"
if [ -e "$WINEPREFIX/dosdevices/z:" ]; then
  fail "the prefix still has a Z: drive"
fi

# %TEMP% of the prefix's user, where NSIS makes its plug-ins folder (nsXXXX.tmp).
temp=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type d -name Temp)
[ -n "$temp" ] && [ "$(printf '%s\n' "$temp" | wc -l)" -eq 1 ] || fail "no single Temp folder: $temp"
# The prefix stays from run to run: what an earlier run left is no finding of this one.
rm -rf "$temp"/ns*.tmp
check_temp() {
  left=$(find "$temp" -mindepth 2 -maxdepth 2 -path "$temp/ns*.tmp/*" -name 'KP*64.dll')
  [ -z "$left" ] || fail "$1 left its plug-ins folder with our DLLs: $left"
}

# Output to a file: services that Wine starts would keep a pipe open.
/usr/lib/wine/wine64 'M:\example.exe' /S >"$work/wine.log" 2>&1 || true
if [ ! -f "$scratch/example.log" ]; then
  cat "$work/wine.log" >&2
  fail "the installer wrote no log"
fi
check_temp "the installer"
[ -f "$scratch/kp-nsis/a.txt" ] && [ -f "$scratch/kp-nsis/b.txt" ] || fail "the installer installed no files"

# In place (_?=): the uninstaller runs to its end before Wine returns.
/usr/lib/wine/wine64 'M:\kp-nsis\uninstall.exe' /S '_?=M:\kp-nsis' >"$work/wine-uninstall.log" 2>&1 || true
tr -d '\r' <"$scratch/example.log"
grep -q '^passed' "$scratch/example.log"
grep -q '^uninstall passed' "$scratch/example.log" || fail "the uninstaller did not pass"
check_temp "the uninstaller"
[ ! -e "$scratch/kp-nsis/a.txt" ] && [ ! -e "$scratch/kp-nsis/b.txt" ] || fail "the uninstaller left the files"

# The value names and lists of the registry macros, in an installer of their own.
"$makensis" -V2 -DKP_DLL_DIR="$dlls" -DOUTFILE="$scratch/arguments.exe" -DKP_KEY="$key-arguments" \
  -DKP_LOG='M:\arguments.log' "$here/nsis_arguments.nsi" >"$work/makensis-arguments.log" 2>&1 ||
  { cat "$work/makensis-arguments.log"; exit 1; }
/usr/lib/wine/wine64 'M:\arguments.exe' /S >"$work/wine-arguments.log" 2>&1 || true
if [ ! -f "$scratch/arguments.log" ]; then
  cat "$work/wine-arguments.log" >&2
  fail "the arguments installer wrote no log"
fi
tr -d '\r' <"$scratch/arguments.log"
grep -q '^passed' "$scratch/arguments.log" || fail "the arguments installer did not pass"
check_temp "the arguments installer"
