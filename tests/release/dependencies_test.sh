#!/bin/sh
# sh dependencies_test.sh <scripts/dependencies.sh> <work dir>
# The dependency check on a fresh machine, as root, with apt-get, dpkg-query and id
# stood in for: it prints one line for what it installs and keeps apt's output in
# build/apt.log; when apt fails, it shows the log's end and fails.
set -eu
script=$1
work=$2
rm -rf "$work"
mkdir -p "$work/scripts" "$work/stubs"
cp "$script" "$work/scripts/dependencies.sh"
cat > "$work/stubs/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat > "$work/stubs/id" <<'STUB'
#!/bin/sh
echo 0
STUB
# apt's chatter, then the outcome that the test asks for.
cat > "$work/stubs/apt-get" <<'STUB'
#!/bin/sh
i=0
while [ $i -lt 300 ]; do echo "Unpacking package-$i ..."; i=$((i + 1)); done
echo "apt-get $1 ends" >&2
[ "$1" = update ] || [ -z "${KP_APT_FAILS:-}" ]
STUB
chmod +x "$work/stubs/"*

fail() { echo "FAIL: $*"; exit 1; }
run() {  # run <name>: the script's output in <name>.out and .err, its status in $status
  status=0
  PATH="$work/stubs:$PATH" sh "$work/scripts/dependencies.sh" >"$work/$1.out" 2>"$work/$1.err" || status=$?
}

run installs
[ "$status" = 0 ] || fail "a successful installation exits with $status"
count=$(grep -c . "$work/installs.out" || true)
[ "$count" = 1 ] || fail "a successful installation prints $count lines, not one: $(cat "$work/installs.out")"
grep -Eq '^installing [0-9]+ Debian packages \(log: build/apt.log\)$' "$work/installs.out" ||
  fail "unexpected line: $(cat "$work/installs.out")"
[ ! -s "$work/installs.err" ] || fail "it prints to stderr: $(cat "$work/installs.err")"
grep -q "Unpacking package-299" "$work/build/apt.log" || fail "apt's output is not in build/apt.log"

KP_APT_FAILS=1 run fails
[ "$status" != 0 ] || fail "a failed installation exits with 0"
grep -q "apt-get install ends" "$work/fails.err" || fail "a failure does not show the log's end: $(cat "$work/fails.err")"
if grep -q "Unpacking package-0 " "$work/fails.err"; then fail "a failure shows the whole log"; fi
echo "one line for the installation, apt's output in build/apt.log, its end on failure"
