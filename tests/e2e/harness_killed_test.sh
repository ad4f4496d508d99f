#!/usr/bin/env bash
# A harness killed outright with every process it started, as a test runner
# ends a test at its timeout (SIGKILL to the harness and all its
# descendants): what it started that had left its process tree, as Wine's
# server does, must still be ended, within 5 s.
#
#   harness_killed_test.sh HARNESS [HARNESS'S OPTIONS]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"
[ $# -ge 1 ] || {
  echo "usage: $0 HARNESS [OPTIONS]" >&2
  exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The command: a server of its own that leaves the tree (its parent ends at
# once), then a wait the harness never sees the end of.
# shellcheck disable=SC2016 # expanded by the command's shell
"$@" bash -c '(setsid sleep 600 </dev/null >/dev/null 2>&1 & echo $! >"$1.tmp"; mv "$1.tmp" "$1")
  exec sleep 600' command "$work/server" >"$work/output" 2>&1 &
harness=$!
wait_until 30 test -s "$work/server" || {
  echo "FAILED: the command did not start its server within 30 s; the harness said:"
  cat "$work/output"
  kill -KILL "$harness" 2>/dev/null
  exit 1
}
server=$(cat "$work/server")

# The harness and its descendants, all at once.
tree() {
  echo "$1"
  local child
  for child in $(ps -o pid= --ppid "$1"); do tree "$child"; done
}
# shellcheck disable=SC2046 # one pid a word
kill -KILL $(tree "$harness") 2>/dev/null
wait "$harness" 2>/dev/null

gone() { ! kill -0 "$server" 2>/dev/null; }
if wait_until 5 gone; then
  echo "passed: the server the command left running was ended"
  exit 0
fi
echo "FAILED: the server the command started was left running: $(tr '\0' ' ' </proc/"$server"/cmdline)"
kill -KILL "$server"
exit 1
