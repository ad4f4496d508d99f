#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine (run inside
# with_wine.sh or with_wine32.sh, which give the prefix):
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
# own, which must stay empty.
#
#   installer_test.sh WINE SHORTCUT_EXE INSTALLERS BEAT_EXE PROBE_EXE VERSION NEXT_VERSION
#                     PUBLISHER WINDOW_TEST...
#
# INSTALLERS is the folder test_installers makes (packaging/windows/test);
# WINDOW_TEST, with its options, is given the program's command last.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"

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

# Wine's menu builder would put the shortcuts in the desktop's menu, in the
# home folder, and leave them there after the uninstall.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config

# A Wine program, bounded, its output without Windows' line ends.
w() {
  run_bounded 120 "$wine" "$@" </dev/null 2>/dev/null | tr -d '\r'
  return "${PIPESTATUS[0]}"
}
unix_path() { w winepath.exe -u "$1"; }

uninstall_root='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entry="$uninstall_root\\beat"
vendor_key="HKCU\\Software\\$publisher\\beat"
# reg query's value of $2 in key $1: "TYPE VALUE"; empty where there is none.
value() {
  w reg query "$1" /v "$2" | sed -n "s/^ *$2 \{4\}\(REG_[A-Z_]*\) \{4\}\(.*\)$/\1 \2/p"
}
# The uninstall entries named beat, for the user and for the machine.
entries() {
  local root
  for root in "$uninstall_root" 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
    w reg query "$root" /s | grep -cE '^ *DisplayName {4}REG_SZ {4}beat$'
  done | paste -sd ' '
}

local_app_data=$(w cmd.exe /c 'echo %LOCALAPPDATA%')
app_data=$(w cmd.exe /c 'echo %APPDATA%')
folder="$local_app_data\\Programs\\beat"
menu_folder="$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\beat"
shortcut="$menu_folder\\beat.lnk"
[ -n "$local_app_data" ] && [ -n "$app_data" ] || { echo "FAIL: Wine tells no user folders"; exit 1; }
unix_folder=$(unix_path "$folder")
unix_menu_folder=$(unix_path "$menu_folder")

# install NAME INSTALLER: runs it silently, as a package manager does;
# its exit code in $status.
install() {
  echo "== $1: $2 /S"
  w "$2" /S >/dev/null
  status=$?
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
    "UninstallString|REG_SZ \"$folder\\Uninstall.exe\""; do
    local got
    got=$(value "$entry" "${expected%%|*}")
    [ "$got" = "${expected#*|}" ] ||
      fail "the entry's ${expected%%|*} is '$got', not '${expected#*|}'"
  done
  [ "$(entries)" = "1 0" ] ||
    fail "uninstall entries named beat (the user's, the machine's): $(entries), not 1 0"
}

install "the release's installer" "$release"
[ "$status" -eq 0 ] || fail "it exited with $status"
installed "$version" "$beat_exe"

install "the same, with the probe in beat.exe's place" "$stand_in"
[ "$status" -eq 0 ] || fail "it exited with $status"
installed "$version" "$probe_exe"
echo "== started by what the shortcut names: $target"
"${window_test[@]}" "$wine" "$target" || fail "the real-window test failed on the installed program"

install "the next version, $next_version" "$next"
[ "$status" -eq 0 ] || fail "it exited with $status"
installed "$next_version" "$beat_exe"

install "the older version, $version, over $next_version" "$release"
[ "$status" -eq 3 ] || fail "it exited with $status, not 3 (refused: a newer one is installed)"
installed "$next_version" "$beat_exe"

command=$(value "$entry" UninstallString)
command=${command#REG_SZ }
echo "== uninstalled: $command /S"
uninstaller=${command#\"}
uninstaller=${uninstaller%\"}
w "$(unix_path "$uninstaller")" /S >/dev/null || fail "the uninstaller exited with $?"
# It runs on from a copy of itself in the temporary folder, and ends when
# the files, the entry and the menu's folder are gone.
left() {
  [ -e "$unix_folder" ] && echo "the folder $folder, holding: $(ls -A "$unix_folder" | paste -sd ' ')"
  [ -e "$unix_menu_folder" ] &&
    echo "the Start menu's $menu_folder, holding: $(ls -A "$unix_menu_folder" | paste -sd ' ')"
  [ -n "$(value "$entry" DisplayName)" ] && echo "the uninstall entry $entry"
  w reg query "$vendor_key" >/dev/null && echo "the key $vendor_key"
  [ "$(entries)" = "0 0" ] || echo "uninstall entries named beat: $(entries)"
}
# Each look takes a few Wine programs: bounded by the clock, not by tries.
deadline=$((SECONDS + 30))
until [ -z "$(left)" ] || ((SECONDS >= deadline)); do sleep 0.5; done
while IFS= read -r thing; do
  [ -n "$thing" ] && fail "left after the uninstall: $thing"
done <<<"$(left)"

written=$(find "$home" -mindepth 1 | head -n 20)
[ -z "$written" ] && echo "nothing was written into the home folder" ||
  fail "written into the home folder: $written"

[ "$failures" -eq 0 ] || { echo "FAILED: $failures checks"; exit 1; }
echo "installed, started, upgraded, refused the older and removed: all as expected"
