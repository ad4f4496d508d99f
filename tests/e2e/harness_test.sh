#!/usr/bin/env bash
# The desktop harness against an X server that announces a display, never
# serves it and ignores SIGTERM: the real-window test must fail within 60 s,
# say why, and leave no process behind.
#
#   harness_test.sh WITH_DESKTOP COMMAND...
set -uo pipefail
harness=$1
shift

stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT
cat >"$stand_in/Xvfb" <<'STAND_IN'
#!/usr/bin/env bash
trap '' TERM
echo $$ >>"$STAND_IN_PIDS"
while [ $# -gt 0 ]; do
  [ "$1" = -displayfd ] && fd=$2
  shift
done
echo 917 >&"$fd"
exec sleep 600
STAND_IN
chmod +x "$stand_in/Xvfb"
export STAND_IN_PIDS=$stand_in/pids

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
grep -q "did not answer a client" <<<"$output" || fail "no clear message"
[ -s "$STAND_IN_PIDS" ] || fail "the stand-in server was never started"
while read -r pid; do
  if kill -0 "$pid" 2>/dev/null; then
    fail "the stand-in server $pid is still running"
    kill -KILL "$pid"
  fi
done <"$STAND_IN_PIDS"
[ "$failures" -eq 0 ] && echo "passed"
exit $((failures > 0))
