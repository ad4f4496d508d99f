#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine (in a prefix of
# with_wine.sh or with_wine32.sh, which it runs itself):
#
#   1. the release's installer, silently (/S): the files in place in the
#      user's own programs folder, beat.exe the build's; the Start menu's
#      shortcut, read as the shell reads it, names it; one uninstall entry,
#      the user's, with the build's name, version, publisher, icon and no
#      Modify;
#   2. the program started by what the shortcut names, and judged by the
#      real-window test: installed first by the same installer made with the
#      probe in beat.exe's place (the program with its account of its beat);
#   3. the next version over it: one entry, with the new version;
#   4. the older one over that: refused (exit code 3), and nothing changed;
#   5. the uninstall entry's command, silently: no file, no shortcut, no key
#      and no entry left.
#
# Wine's menu builder is kept out, and the user's home is one of the test's
# own, which must stay empty: it is made, and set as HOME, before the
# harness makes the prefix (which would otherwise link the prefix's
# Desktop, Documents and the like into the caller's home, and write there),
# and looked at after the harness has ended every process it started.
#
#   installer_test.sh HARNESS WINE SHORTCUT_EXE INSTALLERS BEAT_EXE PROBE_EXE VERSION
#                     NEXT_VERSION PUBLISHER WINDOW_TEST...
#
# HARNESS is with_wine.sh or with_wine32.sh, which runs this script again,
# with --in-prefix first, for the steps above. INSTALLERS is the folder
# test_installers makes (packaging/windows/test); WINDOW_TEST, with its
# options, is given the program's command last.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"

if [ "${1:-}" != --in-prefix ]; then
  harness=$1
  shift
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  # The cache stays the caller's: the 32-bit harness finds its root there.
  export XDG_CACHE_HOME=${XDG_CACHE_HOME:-$HOME/.cache}
  export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config
  # Wine's menu builder would put the shortcuts in the desktop's menu, in the
  # home folder, and leave them there after the uninstall: kept out from the
  # prefix's set-up on (the harness keeps it out too, and keeps what is
  # given here).
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
  "$harness" "$here/${0##*/}" --in-prefix "$@"
  status=$?
  written=$(find "$home" -mindepth 1 | head -n 20)
  if [ -z "$written" ]; then
    echo "nothing was written into the home folder, the prefix's set-up included"
  else
    echo "FAIL: written into the home folder: $written"
    status=1
  fi
  exit "$status"
fi
shift

wine=$1 shortcut_exe=$2 installers=$3 beat_exe=$4 probe_exe=$5 version=$6 next_version=$7
publisher=$8
shift 8
window_test=("$@")
release=$(echo "$installers"/release/beat-*-setup.exe)
next=$installers/next/beat-next-setup.exe
stand_in=$installers/stand-in/beat-stand-in-setup.exe
for file in "$release" "$next" "$stand_in"; do
  [ -f "$file" ] || { echo "FAIL: no installer $file (build the target test_installers)"; exit 1; }
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A Wine program, bounded, its output without Windows' line ends.
w() {
  run_bounded 120 "$wine" "$@" </dev/null 2>/dev/null | tr -d '\r'
  return "${PIPESTATUS[0]}"
}
unix_path() { w winepath.exe -u "$1"; }

uninstall_root='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entry="$uninstall_root\\beat"
publisher_key="HKCU\\Software\\$publisher"
vendor_key="$publisher_key\\beat"
# reg query's value of $2 in key $1: "TYPE VALUE"; empty where there is none.
value() {
  w reg query "$1" /v "$2" | sed -n "s/^ *$2 \{4\}\(REG_[A-Z_]*\) \{4\}\(.*\)$/\1 \2/p"
}
# The uninstall entries of beat, for the user and for the machine: the keys
# under Uninstall named beat (or beat and more), or with beat as their
# DisplayName, each counted once.
entries() {
  local root
  for root in "$uninstall_root" 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
    w reg query "$root" /s | awk '
      /^HKEY_/ { key = $0; if (tolower(key) ~ /\\uninstall\\beat[^\\]*$/) found[key] = 1; next }
      /^ *DisplayName    REG_SZ    beat$/ { found[key] = 1 }
      END { n = 0; for (k in found) n++; print n }'
  done | paste -sd ' '
}

local_app_data=$(w cmd.exe /c 'echo %LOCALAPPDATA%')
app_data=$(w cmd.exe /c 'echo %APPDATA%')
desktop_folder="$(w cmd.exe /c 'echo %USERPROFILE%')\\Desktop"
folder="$local_app_data\\Programs\\beat"
menu_folder="$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\beat"
shortcut="$menu_folder\\beat.lnk"
[ -n "$local_app_data" ] && [ -n "$app_data" ] || { echo "FAIL: Wine tells no user folders"; exit 1; }
unix_folder=$(unix_path "$folder")
unix_menu_folder=$(unix_path "$menu_folder")
unix_desktop_folder=$(unix_path "$desktop_folder")
[ -z "$(ls -A "$unix_desktop_folder" 2>/dev/null)" ] ||
  fail "the Desktop $desktop_folder holds things before the install: $(ls -A "$unix_desktop_folder")"

# install NAME INSTALLER [STATUS [WHY]]: runs it silently, as a package
# manager does; it must exit with STATUS (0 unless given).
install() {
  echo "== $1: $2 /S"
  w "$2" /S >/dev/null
  local status=$?
  [ "$status" -eq "${3:-0}" ] || fail "it exited with $status, not ${3:-0}${4:+ ($4)}"
}
# installed VERSION EXE: the files, the shortcut and the one entry, as
# VERSION installs them with EXE as beat.exe.
installed() {
  local expected_version=$1 expected_exe=$2 name
  for name in beat.exe README.txt copyright.txt Uninstall.exe; do
    [ -f "$unix_folder/$name" ] || fail "no $name in $folder"
  done
  cmp -s "$unix_folder/beat.exe" "$expected_exe" ||
    fail "the installed beat.exe is not $expected_exe"
  [ "$(value "$entry" InstallLocation)" = "REG_SZ $folder" ] ||
    fail "the entry's InstallLocation is '$(value "$entry" InstallLocation)', not $folder"

  local read
  if ! read=$(w "$shortcut_exe" "$shortcut"); then
    fail "the shell cannot read the shortcut $shortcut"
  else
    target=$(sed -n 's/^target=//p' <<<"$read")
    [ "$target" = "$folder\\beat.exe" ] ||
      fail "the shortcut names '$target', not $folder\\beat.exe"
    # The program takes no arguments, and starts in its own folder.
    local arguments working_folder
    arguments=$(sed -n 's/^arguments=//p' <<<"$read")
    [ -z "$arguments" ] || fail "the shortcut gives the arguments '$arguments', not none"
    working_folder=$(sed -n 's/^folder=//p' <<<"$read")
    [ "$working_folder" = "$folder" ] ||
      fail "the shortcut starts it in '$working_folder', not $folder"
    # No icon of its own: the shell shows the target's first, MAINICON.
    local icon
    icon=$(sed -n 's/^icon=//p' <<<"$read")
    [ "$icon" = ",0" ] || [ "$icon" = "$folder\\beat.exe,0" ] ||
      fail "the shortcut's icon is '$icon', not beat.exe's"
  fi

  local expected
  for expected in "DisplayName|REG_SZ beat" "DisplayVersion|REG_SZ $expected_version" \
    "Publisher|REG_SZ $publisher" "DisplayIcon|REG_SZ $folder\\beat.exe" \
    "NoModify|REG_DWORD 0x1" "NoRepair|REG_DWORD 0x1" \
    "UninstallString|REG_SZ \"$folder\\Uninstall.exe\"" \
    "QuietUninstallString|REG_SZ \"$folder\\Uninstall.exe\" /S"; do
    local got
    got=$(value "$entry" "${expected%%|*}")
    [ "$got" = "${expected#*|}" ] ||
      fail "the entry's ${expected%%|*} is '$got', not '${expected#*|}'"
  done
  [ "$(entries)" = "1 0" ] ||
    fail "uninstall entries named beat (the user's, the machine's): $(entries), not 1 0"
}

install "the release's installer" "$release"
installed "$version" "$beat_exe"

install "the same, with the probe in beat.exe's place" "$stand_in"
installed "$version" "$probe_exe"
echo "== started by what the shortcut names: $target"
"${window_test[@]}" "$wine" "$target" || fail "the real-window test failed on the installed program"

install "the next version, $next_version" "$next"
installed "$next_version" "$beat_exe"

install "the older version, $version, over $next_version" "$release" 3 \
  "refused: a newer one is installed"
installed "$next_version" "$beat_exe"

# As a package manager does: the entry's QuietUninstallString, a quoted
# program and its arguments.
command=$(value "$entry" QuietUninstallString)
command=${command#REG_SZ }
echo "== uninstalled: $command"
if [[ $command =~ ^\"([^\"]+)\"(.*)$ ]]; then
  uninstaller=${BASH_REMATCH[1]}
  read -ra arguments <<<"${BASH_REMATCH[2]}"
  w "$(unix_path "$uninstaller")" "${arguments[@]}" >/dev/null ||
    fail "the uninstaller exited with $?"
else
  fail "the entry's QuietUninstallString '$command' names no quoted program"
fi
# It runs on from a copy of itself in the temporary folder, and ends when
# the files, the entry and the menu's folder are gone.
left() {
  [ -e "$unix_folder" ] && echo "the folder $folder, holding: $(ls -A "$unix_folder" | paste -sd ' ')"
  [ -e "$unix_menu_folder" ] &&
    echo "the Start menu's $menu_folder, holding: $(ls -A "$unix_menu_folder" | paste -sd ' ')"
  [ -n "$(ls -A "$unix_desktop_folder" 2>/dev/null)" ] &&
    echo "the Desktop $desktop_folder, holding: $(ls -A "$unix_desktop_folder" | paste -sd ' ')"
  w reg query "$entry" >/dev/null && echo "the uninstall entry's key $entry"
  w reg query "$vendor_key" >/dev/null && echo "the key $vendor_key"
  w reg query "$publisher_key" >/dev/null && echo "the key $publisher_key"
  [ "$(entries)" = "0 0" ] || echo "uninstall entries named beat: $(entries)"
}
# Each look takes a few Wine programs: bounded by the clock, not by tries.
deadline=$((SECONDS + 30))
until [ -z "$(left)" ] || ((SECONDS >= deadline)); do sleep 0.5; done
while IFS= read -r thing; do
  [ -n "$thing" ] && fail "left after the uninstall: $thing"
done <<<"$(left)"

[ "$failures" -eq 0 ] || { echo "FAILED: $failures checks"; exit 1; }
echo "installed, started, upgraded, refused the older and removed: all as expected"
