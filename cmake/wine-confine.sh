#!/bin/sh
# wine-confine.sh <prefix>: after a prefix has booted, makes sure no path inside it leads
# to the host outside it: Z: (all of the host) goes, and the user folders that wineboot
# links to the host's home (Desktop, Documents, Templates, ...) become plain folders of
# the prefix. Fails when a link out of the prefix remains.
set -eu
prefix=$1
rm -f "$prefix/dosdevices/z:"
find "$prefix/drive_c/users" -type l 2>/dev/null | while IFS= read -r link; do
  rm -f "$link"
  mkdir -p "$link"
done
leak=$(find "$prefix/drive_c" -type l 2>/dev/null | head -n 1)
if [ -n "$leak" ] || [ -e "$prefix/dosdevices/z:" ]; then
  echo "wine-confine.sh: $prefix still reaches the host (${leak:-z:})" >&2
  exit 1
fi
