#!/usr/bin/env bash
# Runs a command in a private Wayland session: Weston on its headless back
# end (drawing with pixman, so that screenshots show real pixels), with its
# debug protocols on, and with XWayland when asked. Then takes down
# everything it started. The command's exit status is the script's.
#
#   with_weston.sh --module CLOSE_MODULE [--xwayland] [--timeout SECONDS] COMMAND...
#
# The command finds WAYLAND_DISPLAY and XDG_RUNTIME_DIR set, DISPLAY set to
# XWayland's display or unset, and WESTON_PID, to which SIGUSR1 makes the
# compositor ask every window to close (CLOSE_MODULE, a module of the tests).
# Every wait has a bound; a start that fails is retried with a fresh
# compositor.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"

module=
xwayland=
limit=600
while [ $# -gt 0 ]; do
  case $1 in
    --module) module=$2; shift 2 ;;
    --xwayland) xwayland=--xwayland; shift ;;
    --timeout) limit=$2; shift 2 ;;
    *) break ;;
  esac
done
[ -n "$module" ] && [ $# -gt 0 ] || {
  echo "usage: $0 --module CLOSE_MODULE [--xwayland] [--timeout SECONDS] COMMAND..." >&2
  exit 2
}

begin_harness BEAT_WESTON_RUN
export WAYLAND_DISPLAY=beat-test

compositor_answers() { timeout -s KILL 2 weston-info >/dev/null 2>&1; }
logged() { grep -q "$1" "$dir/weston.log"; }
x_answers() { timeout -s KILL 3 xdpyinfo >/dev/null 2>&1; }

# One try at a session, its log in $1; on failure says why in $why.
start_session() {
  dir=$1
  unset DISPLAY
  mkdir -m 700 "$dir/runtime"
  export XDG_RUNTIME_DIR=$dir/runtime
  weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --idle-time=0 \
    --socket="$WAYLAND_DISPLAY" --debug --modules="$module" $xwayland \
    </dev/null >"$dir/weston.log" 2>&1 &
  WESTON_PID=$!
  disown
  export WESTON_PID
  if ! wait_until 10 compositor_answers; then
    why="Weston did not answer a client within 10 s"
    return 1
  fi
  [ -n "$xwayland" ] || return 0
  if ! wait_until 10 logged 'xserver listening on display'; then
    why="Weston did not offer an X display within 10 s"
    return 1
  fi
  DISPLAY=$(grep -o 'listening on display :[0-9]*' "$dir/weston.log" | head -n1 | cut -d' ' -f4)
  export DISPLAY
  # XWayland starts with its first client; Weston's window manager must
  # then reach it, or X windows never show.
  if ! wait_until 10 x_answers || ! wait_until 10 logged 'created wm'; then
    why="XWayland on $DISPLAY did not come up with Weston's window manager within 20 s"
    return 1
  fi
}

start_with_retries start_session "the Wayland session" weston.log

run_bounded "$limit" "$@"
