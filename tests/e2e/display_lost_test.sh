#!/usr/bin/env bash
# The display goes away under the running program: its X server or its
# Wayland compositor is killed. The program must end within 2 s, with a
# non-zero status, having said in one line what it lost, with no sanitizer
# report beyond the allowances named here, and leave nothing running.
#
#   display_lost_test.sh x11|wayland PROGRAM
#
# Run it under with_desktop.sh (x11) or with_weston.sh (wayland), which
# give the server's process id and end what is left.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"
kind=${1:-}
program=${2:-}
case $kind in
  x11)
    server=${BEAT_X_SERVER_PID:-}
    # The toolkit's own line, or the program's on the X library's path.
    lost='^The X11 connection broke'
    shown() { timeout -s KILL 5 xwininfo -name "super :)" >/dev/null 2>&1; }
    ;;
  wayland)
    server=${WESTON_PID:-}
    lost='^The Wayland connection broke.*Wayland compositor'
    shown() { timeout -s KILL 5 weston-debug scene-graph 2>/dev/null | grep -q "top-level window 'super :)'"; }
    ;;
  *)
    echo "usage: $0 x11|wayland PROGRAM" >&2
    exit 2
    ;;
esac
[ -n "$program" ] && [ -n "$server" ] || {
  echo "FAILED: no program, or not run under the harness for $kind" >&2
  exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The toolkit ends the process with exit(1) from inside its event loop when
# the X server goes, so what fontconfig read of its configuration, which an
# orderly end releases, is still held: the one allowance beyond the tests'
# usual ones. By library: Debian's fontconfig has no symbols to name the
# functions by.
{
  cat "$here/lsan.supp"
  echo "leak:libfontconfig.so"
} >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:-}:suppressions=$work/lsan.supp"

# Everything the program starts carries this, to be found if left running.
export BEAT_DISPLAY_LOST_RUN=$$.$kind
if [ "$kind" = wayland ]; then
  env -u DISPLAY QT_QPA_PLATFORM= "$program" >"$work/output" 2>&1 &
else
  "$program" >"$work/output" 2>&1 &
fi
pid=$!
wait_until 20 shown || {
  echo "FAILED: no window appeared; its output:" >&2
  cat "$work/output" >&2
  exit 1
}

kill -KILL "$server"
ended() { ! kill -0 "$pid" 2>/dev/null; }
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# Within 2 s of the display's end, in tenths.
for ((tenths = 20; tenths > 0; tenths--)); do
  ended && break
  sleep 0.1
done
if ended; then
  wait "$pid"
  status=$?
  [ "$status" -ne 0 ] || fail "it ended with status 0 though its display went away"
else
  fail "it did not end within 2 s of losing its display"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
fi
# Beside the one line: the toolkit's note on a session with no runtime
# directory, and its X platform's trace of the same loss where a paint was
# under way when the server went (seen once in 40 runs on a busy machine).
grep -v -E "^QStandardPaths: XDG_RUNTIME_DIR not set|^qt\.qpa\.xcb: xcb_shm_create_segment\(\) failed for size [0-9]+$|^$" \
  "$work/output" >"$work/said"
grep -q -E "$lost" "$work/said" || fail "no line says the $kind display was lost"
[ "$(wc -l <"$work/said")" -eq 1 ] || fail "it said more than the one line"
grep -q -E "Sanitizer|runtime error" "$work/said" && fail "the sanitizers reported"
left=$(tagged_pids "BEAT_DISPLAY_LOST_RUN=$BEAT_DISPLAY_LOST_RUN")
[ -z "$left" ] || fail "left running: $(ps -o args= -p "$left" | tr '\n' ';')"
echo "-- what it said:"
cat "$work/output"
[ "$failures" -eq 0 ] && echo "passed"
exit $((failures > 0))
