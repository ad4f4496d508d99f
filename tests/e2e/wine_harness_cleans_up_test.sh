#!/usr/bin/env bash
# The Wine harness leaves nothing in the temporary folder: neither its own
# work folder nor the one Debian's Wine server makes there for itself.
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

TMPDIR=$tmp timeout -s KILL 200 "$desktop" --timeout 180 "$@" true >"$output" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED: the harness ended with status $status:"
  cat "$output"
  exit 1
fi
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "FAILED: the harness left in the temporary folder:" $left
  exit 1
fi
echo "passed: the temporary folder is empty"
