#!/usr/bin/env bash
# The desktop harness when its desktop cannot start: the real-window test
# must fail within 60 s, say why, and leave no process behind.
#
#   harness_test.sh silent-server|wm-ends|server-dies WITH_DESKTOP COMMAND...
#
# silent-server: an X server that announces a display, never serves it and
#                ignores SIGTERM.
# wm-ends:       the real X server, and a window manager that ends at once,
#                as one does that cannot open its display.
# server-dies:   the same, but the server is gone when the window manager
#                ends.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"
case=$1
harness=$2
shift 2

stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT
# Each stand-in notes its pid, and the harness's tag, by which the harness
# ends everything it started.
export STAND_IN_PIDS=$stand_in/pids STAND_IN_TAGS=$stand_in/tags
case $case in
  silent-server)
    expected="did not answer a client"
    cat >"$stand_in/Xvfb" <<'STAND_IN'
#!/usr/bin/env bash
trap '' TERM
echo $$ >>"$STAND_IN_PIDS"
env | grep ^BEAT_DESKTOP_RUN= >>"$STAND_IN_TAGS"
while [ $# -gt 0 ]; do
  [ "$1" = -displayfd ] && fd=$2
  shift
done
echo 917 >&"$fd"
exec sleep 600
STAND_IN
    ;;
  wm-ends | server-dies)
    if [ "$case" = wm-ends ]; then
      expected="the window manager ended before it came up; :[0-9]* still answers a client"
    else
      expected="the window manager ended before it came up; :[0-9]* no longer answers a client"
      export STAND_IN_KILLS_SERVER=1
    fi
    cat >"$stand_in/openbox" <<'STAND_IN'
#!/usr/bin/env bash
# The real server: the shell that started this started it too.
server=$(pgrep -P "$PPID" -x Xvfb)
echo "$server" >>"$STAND_IN_PIDS"
env | grep ^BEAT_DESKTOP_RUN= >>"$STAND_IN_TAGS"
# shellcheck disable=SC2086 # one pid a word
[ -z "${STAND_IN_KILLS_SERVER:-}" ] || kill -KILL $server
exit 1
STAND_IN
    ;;
  *)
    echo "unknown case: $case" >&2
    exit 2
    ;;
esac
chmod +x "$stand_in"/*

start=$(date +%s)
# Into a file, not a pipe: a process left behind must not hang this test.
PATH="$stand_in:$PATH" timeout -s KILL 90 "$harness" "$@" >"$stand_in/output" 2>&1
status=$?
seconds=$(($(date +%s) - start))
output=$(cat "$stand_in/output")
echo "$output"
echo "-- the harness ended with status $status after $seconds s"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
[ "$status" -ne 0 ] || fail "the harness reported success"
[ "$status" -ne 137 ] || fail "the harness had to be killed"
[ "$seconds" -lt 60 ] || fail "the harness took $seconds s, not under 60"
grep -q "$expected" <<<"$output" || fail "no message saying: $expected"
[ -s "$STAND_IN_PIDS" ] || fail "the stand-in noted no process: never started, or no server found"
[ -s "$STAND_IN_TAGS" ] || fail "the stand-in did not carry the harness's tag"
left=$({
  cat "$STAND_IN_PIDS"
  while read -r tag; do tagged_pids "$tag"; done <"$STAND_IN_TAGS"
} 2>/dev/null | sort -u)
for pid in $left; do
  if kill -0 "$pid" 2>/dev/null; then
    fail "process $pid of the harness is still running: $(tr '\0' ' ' </proc/"$pid"/cmdline)"
    kill -KILL "$pid"
  fi
done
[ "$failures" -eq 0 ] && echo "passed"
exit $((failures > 0))
