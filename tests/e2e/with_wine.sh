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
#
# Every wait of the set-up has a bound; a set-up that fails is tried afresh,
# and after the last try its logs are printed. The command's exit status is
# the script's.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"

# Wine maps some pages at fixed low addresses. Debian's Wine has no
# preloader to keep them free, and its loader sits just below them, so a heap
# placed at random after the loader now and then covers one, and the program
# never starts ("failed to map the shared user data"). Everything started
# from here runs without address randomisation, which puts the heap right
# after the loader. Where the system refuses that (some container sandboxes
# do), the run goes on as before, with a warning.
readonly no_randomize=0x40000
if ! ((0x$(cat /proc/self/personality) & no_randomize)); then
  fixed_layout=(setarch "$(uname -m)" --addr-no-randomize)
  if "${fixed_layout[@]}" true 2>/dev/null; then
    exec "${fixed_layout[@]}" "$BASH" "$here/${0##*/}" "$@"
  fi
  echo "warning: address randomisation could not be turned off;" \
    "Wine may now and then fail to start" >&2
fi

dpi=
desktop=
while [ $# -gt 0 ]; do
  case $1 in
    --dpi) dpi=$2; shift 2 ;;
    --desktop) desktop=$2; shift 2 ;;
    *) break ;;
  esac
done

# The wineserver leaves its parent, but it carries the harness's tag like
# everything else started from here, and ends with it.
begin_harness BEAT_WINE_RUN
# Wine's menu builder is kept out from the prefix's set-up on: it would write
# menu entries and folders into the caller's home. The caller's own
# overrides are kept.
export WINEDEBUG=fixme-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}mscoree,mshtml=;winemenubuilder.exe=d"
wine=${WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver

# One try at a prefix in $1, its log there; on failure says why in $why.
prepare_prefix() {
  local dir=$1
  export WINEPREFIX=$dir/prefix
  # Debian's Wine server makes a folder of its own in $TMPDIR (else /tmp,
  # where no /run/user/UID is) and leaves it there when it ends: made in
  # the attempt's folder, it goes with it. Every Wine client of the prefix
  # must see the same TMPDIR, or it starts a second server: the command
  # inherits it.
  if ! mkdir "$dir/tmp"; then
    why="no folder for the server's own"
    return 1
  fi
  export TMPDIR=$dir/tmp
  # Errors only: Wine's set-up is chatty, and its notes matter only when it fails.
  if ! WINEDEBUG=err+all run_bounded 120 "$wine" wineboot --init </dev/null >"$dir/setup.log" 2>&1; then
    why="wineboot failed or did not end within 120 s"
    return 1
  fi
  if [ -n "$dpi" ] &&
    ! run_bounded 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
      /d "$dpi" /f </dev/null >>"$dir/setup.log" 2>&1; then
    why="the screen density was not set"
    return 1
  fi
  if [ -n "$desktop" ] && ! {
    run_bounded 60 "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f &&
      run_bounded 60 "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
        /d "$desktop" /f
  } </dev/null >>"$dir/setup.log" 2>&1; then
    why="Wine's desktop was not set up"
    return 1
  fi
  # The prefix is ready once the server that made it has ended; the next
  # one starts with the settings above.
  if ! run_bounded 60 "$wineserver" -w >>"$dir/setup.log" 2>&1; then
    why="its server did not end within 60 s after set-up"
    return 1
  fi
  # Wine's input-method code starts COM on the thread of any window that
  # gets the focus, and COM starts Wine's RPC service if it is not running:
  # that thread then waits until it runs, seconds on a busy machine, and the
  # program under test stops ticking meanwhile. So the server is started
  # here, with its services and the RPC service, and kept (-p) until the
  # end, when the clean-up ends it with all the rest.
  # (net says "already running", and fails, where the services started it.)
  "$wineserver" -p && run_bounded 60 "$wine" net start RpcSs </dev/null >>"$dir/setup.log" 2>&1
  if ! run_bounded 60 "$wine" sc query RpcSs </dev/null 2>>"$dir/setup.log" |
    tee -a "$dir/setup.log" | grep -q 'STATE *: 4 *RUNNING'; then
    why="Wine's RPC service did not start"
    return 1
  fi
}

start_with_retries prepare_prefix "the Wine prefix" setup.log

"$@"
