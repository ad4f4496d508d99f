#!/usr/bin/env bash
# Runs a command on a private virtual X server with a light window manager,
# then takes down everything it started. The command's exit status is the
# script's.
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

readonly attempts=3
workdir=$(mktemp -d)
# Everything started from here carries this in its environment.
tag="BEAT_DESKTOP_RUN=$$.$(date +%s%N)"
export "${tag?}"
cleanup() {
  end_tagged "$tag"
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Openbox as it comes, but Alt+Space goes to the window (the system menu of a
# Windows program), not to openbox's own window menu.
sed '/<keybind key="A-space">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$workdir/openbox.xml"

server_answers() { timeout -s KILL 2 xdpyinfo >/dev/null 2>&1; }
wm_answers() {
  timeout -s KILL 2 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# One try at a desktop; on failure says why in $why, with the logs in $dir.
start_desktop() {
  dir=$workdir/attempt$1
  mkdir "$dir"
  # Output goes to files: a server that outlives us must not hold the
  # caller's terminal or pipe open.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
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
  if ! wait_until 8 server_answers; then
    why="the X server announced $DISPLAY but did not answer a client within 8 s"
    return 1
  fi
  HOME="$workdir" openbox --sm-disable --config-file "$workdir/openbox.xml" \
    </dev/null >"$dir/wm.log" 2>&1 &
  disown
  if ! wait_until 10 wm_answers; then
    why="the window manager did not come up on $DISPLAY within 10 s"
    return 1
  fi
}

for ((attempt = 1; ; attempt++)); do
  start_desktop "$attempt" && break
  echo "desktop start, attempt $attempt of $attempts: $why" >&2
  end_tagged "$tag"
  if ((attempt == attempts)); then
    echo "the virtual desktop did not start after $attempts attempts" >&2
    for ((n = 1; n <= attempts; n++)); do
      echo "--- attempt $n, the X server's log:" >&2
      cat "$workdir/attempt$n/server.log" >&2
      echo "--- attempt $n, the window manager's log:" >&2
      cat "$workdir/attempt$n/wm.log" >&2 2>/dev/null || echo "(not started)" >&2
    done
    exit 1
  fi
done

run_bounded "$limit" "$@"
