#!/usr/bin/env bash
# The Wine harness leaves nothing in the temporary folder: neither its own
# work folder nor the one Debian's Wine server makes there for itself, also
# where the command is a Wine client of its own (which must find the
# harness's server, not start a second one); and nothing it started runs on.
#
#   wine_harness_cleans_up_test.sh WITH_DESKTOP WITH_WINE [ITS OPTIONS]
set -uo pipefail
[ $# -ge 2 ] || {
  echo "usage: $0 WITH_DESKTOP WITH_WINE [OPTIONS]" >&2
  exit 2
}
desktop=$1
shift
tmp=$(mktemp -d)
output=$(mktemp)
trap 'rm -rf "$tmp" "$output"' EXIT

wine=${WINE:-/usr/lib/wine/wine64}
TMPDIR=$tmp timeout -s KILL 200 "$desktop" --timeout 180 "$@" "$wine" cmd /c exit 0 >"$output" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED: the harness ended with status $status:"
  cat "$output"
  exit 1
fi
# Whatever still runs with that folder as its own: the harness's watchers
# take a moment to end.
running() { grep -lsz "^TMPDIR=$tmp" /proc/[0-9]*/environ | cut -d/ -f3; }
for _ in $(seq 50); do
  [ -z "$(running)" ] && break
  sleep 0.1
done
still=$(running)
if [ -n "$still" ]; then
  echo "FAILED: processes of the harness run on:" $still
  ps -o pid,args -p "$(echo $still | tr ' ' ',')" || true
  exit 1
fi
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "FAILED: the harness left in the temporary folder:" $left
  exit 1
fi
echo "passed: the temporary folder is empty"
