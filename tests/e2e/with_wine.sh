#!/usr/bin/env bash
# Runs a command with a fresh, private Wine prefix (made in a temporary
# folder and removed afterwards), prepared before the command starts. At the
# end every process of that prefix is ended, the wineserver among them.
#
#   with_wine.sh [--dpi DOTS_PER_INCH] [--desktop WIDTHxHEIGHT] COMMAND...
#
# --desktop puts every window of the prefix on Wine's own desktop, one X
# window of that size, inside which Wine, not the X window manager, draws the
# frames and runs moving, sizing, the caption's buttons and the system menu,
# as Windows does.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"

dpi=
desktop=
while [ $# -gt 0 ]; do
  case $1 in
    --dpi) dpi=$2; shift 2 ;;
    --desktop) desktop=$2; shift 2 ;;
    *) break ;;
  esac
done

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=${WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
setup_log=$(mktemp)
cleanup() {
  timeout -s KILL 10 "$wineserver" -k >/dev/null 2>&1
  # wineserver leaves its parent; its environment still names the prefix.
  end_tagged "WINEPREFIX=$WINEPREFIX"
  rm -rf "$WINEPREFIX" "$setup_log"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

setup_failed() {
  echo "Wine could not prepare its prefix: $1; its output:" >&2
  cat "$setup_log" >&2
  exit 1
}

# Errors only: Wine's set-up is chatty, and its notes matter only when it fails.
WINEDEBUG=err+all timeout -s KILL 120 "$wine" wineboot --init </dev/null >"$setup_log" 2>&1 ||
  setup_failed "wineboot failed or did not end within 120 s"
if [ -n "$dpi" ]; then
  timeout -s KILL 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$dpi" /f </dev/null >>"$setup_log" 2>&1 || setup_failed "the screen density was not set"
fi
if [ -n "$desktop" ]; then
  {
    timeout -s KILL 60 "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f &&
      timeout -s KILL 60 "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
        /d "$desktop" /f
  } </dev/null >>"$setup_log" 2>&1 || setup_failed "Wine's desktop was not set up"
fi
# The prefix is ready once the server that made it has ended; the next
# program starts it anew, with the settings above.
timeout -s KILL 60 "$wineserver" -w >>"$setup_log" 2>&1 ||
  setup_failed "its server did not end within 60 s after set-up"

"$@"
