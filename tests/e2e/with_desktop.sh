#!/usr/bin/env bash
# Runs a command on a private virtual X server with a light window manager,
# then takes down everything it started. The command's exit status is the
# script's. The command finds the server's process id in BEAT_X_SERVER_PID.
#
#   with_desktop.sh [--timeout SECONDS] COMMAND...
#
# Every wait has a bound. The start is checked (the server must answer a
# client and the window manager must reach it) and, when it fails, retried
# with a fresh server. At the end the server, the window manager and
# anything the command left behind are ended: SIGTERM, then SIGKILL.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"

limit=600
if [ "${1:-}" = --timeout ]; then
  limit=$2
  shift 2
fi
[ $# -gt 0 ] || {
  echo "usage: $0 [--timeout SECONDS] COMMAND..." >&2
  exit 2
}

begin_harness BEAT_DESKTOP_RUN

# Openbox as it comes, but Alt+Space goes to the window (the system menu of a
# Windows program), not to openbox's own window menu.
sed '/<keybind key="A-space">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$workdir/openbox.xml"

server_answers() { timeout -s KILL 2 xdpyinfo >/dev/null 2>&1; }
wm_answers() {
  timeout -s KILL 2 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# One try at a desktop, its logs in $1; on failure says why in $why.
start_desktop() {
  local dir=$1
  # Output goes to files: a server that outlives us must not hold the
  # caller's terminal or pipe open. No reset when the last client leaves:
  # a reset drops any client still in its handshake, and our probes come
  # and go while the window manager connects.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$dir/display" </dev/null >"$dir/server.log" 2>&1 &
  local server=$!
  disown  # its end is ours to see to, not the shell's to report
  announced() { [ -s "$dir/display" ] || ! kill -0 "$server" 2>/dev/null; }
  wait_until 10 announced
  if [ ! -s "$dir/display" ]; then
    why="the X server did not announce a display within 10 s"
    return 1
  fi
  export DISPLAY=":$(head -n1 "$dir/display")"
  # For a command that tests what happens when the display goes away.
  export BEAT_X_SERVER_PID=$server
  if ! wait_until 8 server_answers; then
    why="the X server announced $DISPLAY but did not answer a client within 8 s"
    return 1
  fi
  HOME="$workdir" openbox --sm-disable --config-file "$workdir/openbox.xml" \
    </dev/null >"$dir/wm.log" 2>&1 &
  local wm=$!
  disown
  wm_ended() { ! kill -0 "$wm" 2>/dev/null; }
  wm_answers_or_ended() { wm_answers || wm_ended; }
  if ! wait_until 10 wm_answers_or_ended; then
    why="the window manager did not come up on $DISPLAY within 10 s"
    return 1
  fi
  if wm_ended; then
    if server_answers; then
      why="the window manager ended before it came up; $DISPLAY still answers a client"
    else
      why="the window manager ended before it came up; $DISPLAY no longer answers a client"
    fi
    return 1
  fi
}

start_with_retries start_desktop "the virtual desktop" server.log wm.log

run_bounded "$limit" "$@"
