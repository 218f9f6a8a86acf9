#!/bin/sh
# wine-canary.sh <directory> <command> [arguments...]: runs a command that starts Wine
# programs with its Unix working directory in a canary folder of its own, and fails when
# anything in that folder changed. Wine's shell has been seen to empty the working
# directory of its caller; no Wine program of ours runs in a folder that matters.
set -u
dir=$1
shift
rm -rf "$dir"
mkdir -p "$dir/folder"
printf 'canary\n' >"$dir/canary.txt"
printf 'canary\n' >"$dir/folder/canary.txt"
listing() { (cd "$dir" && find . | LC_ALL=C sort && cat canary.txt folder/canary.txt) 2>&1; }
before=$(listing)
(cd "$dir" && exec "$@")
rc=$?
if [ "$(listing)" != "$before" ]; then
  echo "wine-canary.sh: the working directory $dir changed while this ran: $*" >&2
  exit 1
fi
exit $rc
