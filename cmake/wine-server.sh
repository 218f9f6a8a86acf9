#!/bin/sh
# wine-server.sh start|stop <prefix> [full-drive]: keeps one wineserver alive for a test run, so that
# each test program does not pay for starting one, and boots a new prefix once. It maps the
# scratch drives M: and O: that deletion tests may wipe; with full-drive (the test suite's
# start), where a tmpfs can be mounted, also the full drive N: and O: on a tmpfs of its own.
set -u
action=$1
# The 64-bit server of Debian's wine64 package; /usr/bin/wineserver comes only with "wine".
server=/usr/lib/wine/wineserver64
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# A home of the prefix's own: wineboot links the user folders to the caller's home.
export HOME=$WINEPREFIX/home
# Wine's own locale, whatever the caller's: UTF-8 file names (C.UTF-8 is always there).
export LC_ALL=C.UTF-8
bin=$(cd "$WINEPREFIX/.." 2>/dev/null && pwd)/bin
# The host fixture's clear: it stops a swap loop of the tests and undoes mounts below M:.
clear_scratch() {
  if [ -x "$bin/kp-host-fixture.sh" ] && [ -d "$WINEPREFIX/dosdevices/o:" ]; then
    sh "$bin/kp-host-fixture.sh" wine-server clear >/dev/null 2>&1
  fi
}
case $action in
  start)
    mkdir -p "$WINEPREFIX" "$HOME"
    "$server" -p >/dev/null 2>&1
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
    # No drive reaches the host's file system but the build's own programs: B: serves
    # the bin directory beside the prefix (a program started from there runs as B:\...,
    # and its own path works with every call), and Z:, all of the host, goes.
    sh "$(dirname "$0")/wine-confine.sh" "$WINEPREFIX" || exit 1
    if [ -d "$bin" ]; then ln -sfn "$bin" "$WINEPREFIX/dosdevices/b:"; fi
    # M:, a scratch drive that deletion tests may wipe whole; its marker tells them it is.
    mkdir -p "$WINEPREFIX/scratch-m"
    ln -sfn ../scratch-m "$WINEPREFIX/dosdevices/m:"
    : >"$WINEPREFIX/scratch-m/kp-scratch-drive"
    # O:, a second scratch drive, for links and mounts that lead off M:; it holds canaries.
    # With full-drive, where a tmpfs can be mounted, O: is a file system of its own, so
    # that a directory of it mounted on M: is another volume to Wine too. Stop unmounts it.
    other=$WINEPREFIX/scratch-o
    mkdir -p "$other"
    if [ "${3:-}" = full-drive ]; then
      mountpoint -q "$other" || mount -t tmpfs -o size=16m kp-scratch-o "$other" 2>/dev/null
    fi
    ln -sfn ../scratch-o "$WINEPREFIX/dosdevices/o:"
    : >"$other/kp-scratch-drive-o"
    # What a run that was killed may have left: a swap loop, mounts below M:.
    clear_scratch
    # With full-drive, N:, a drive of 1 MiB on which a copy runs out of space; only where
    # a tmpfs can be mounted (as root), marked so that tests can tell. Stop unmounts it.
    full=$WINEPREFIX/scratch-n
    if [ "${3:-}" = full-drive ]; then
      mkdir -p "$full"
      mountpoint -q "$full" || mount -t tmpfs -o size=1m kp-full-drive "$full" 2>/dev/null
    fi
    if mountpoint -q "$full" 2>/dev/null; then
      : >"$full/kp-full-drive"
      ln -sfn ../scratch-n "$WINEPREFIX/dosdevices/n:"
    fi
    exit 0 ;;
  stop)
    clear_scratch
    "$server" -k >/dev/null 2>&1
    ! mountpoint -q "$WINEPREFIX/scratch-n" 2>/dev/null || umount "$WINEPREFIX/scratch-n"
    ! mountpoint -q "$WINEPREFIX/scratch-o" 2>/dev/null || umount -l "$WINEPREFIX/scratch-o"
    exit 0 ;;
esac
exit 2
