#!/usr/bin/env bash
# Checks the Debian package as Debian's tools and a user see it: lintian
# finds no error; it holds the program, its desktop entry, icons at 32 x 32
# and scalable, AppStream metadata and a manual page, with the modes Debian
# expects (made under any umask: the test command makes it under 077); the
# program passes
# hardening-check; the entry and the metadata validate; its dependencies come
# from the program's shared libraries; and the program unpacked from it opens
# its window (the end-to-end test, on a private X server, with REPORT, the
# library that gives the program's account of its beat, preloaded).
#
#   check_deb.sh PACKAGE WINDOW_E2E_TEST REPORT
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
package=$1
window_test=$2
report=$3
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

echo "-- lintian"
lintian --fail-on error "$package" 2>&1 | grep -v 'running with root privileges' ||
  true
lintian --fail-on error "$package" >/dev/null 2>&1 || fail "lintian reports errors"

dpkg-deb -x "$package" "$unpacked" || fail "the package does not unpack"
for file in usr/bin/beat usr/share/icons/hicolor/32x32/apps/beat.png \
  usr/share/icons/hicolor/scalable/apps/beat.svg usr/share/man/man1/beat.1.gz \
  usr/share/doc/beat/copyright; do
  [ -f "$unpacked/$file" ] || fail "no $file"
done
echo "-- the modes of what it holds: folders and programs rwxr-xr-x, other files rw-r--r--"
while read -r mode path; do
  case $mode:$path in
    d*) expected=drwxr-xr-x ;;
    *:./usr/bin/*) expected=-rwxr-xr-x ;;
    *) expected=-rw-r--r-- ;;
  esac
  [ "$mode" = "$expected" ] || fail "$path has mode $mode, not $expected"
done < <(dpkg-deb --fsys-tarfile "$package" | tar -t -v | awk '{print $1, $6}')
entries=("$unpacked"/usr/share/applications/*.desktop)
metadata=("$unpacked"/usr/share/metainfo/*.metainfo.xml)
[ -f "${entries[0]}" ] || fail "no desktop entry"
[ -f "${metadata[0]}" ] || fail "no AppStream metadata"

# Desktops match the running window to its entry by the window's class,
# which the entry names and which the program takes from the entry's name.
id=$(basename "${entries[0]}" .desktop)
grep -qx "StartupWMClass=$id" "${entries[0]}" ||
  fail "the desktop entry does not name the window's class $id in StartupWMClass"

echo "-- hardening-check"
hardening-check "$unpacked/usr/bin/beat" || fail "hardening-check finds the program not hardened"

echo "-- desktop-file-validate and appstreamcli validate"
desktop-file-validate "${entries[@]}" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "${metadata[@]}" || fail "the AppStream metadata does not validate"

depends=$(dpkg-deb -f "$package" Depends)
echo "-- Depends: $depends"
grep -q 'libqt6widgets6 (>=' <<<"$depends" ||
  fail "the dependencies were not worked out from the program's libraries"

echo "-- the unpacked program opens its window"
# Its window's class must name its desktop entry.
"$here/../e2e/with_desktop.sh" --timeout 120 "$window_test" --preload="$report" \
  --class="$(basename "${entries[0]}" .desktop)" "$unpacked/usr/bin/beat" ||
  fail "the unpacked program failed its end-to-end test"

[ "$failures" -eq 0 ] && echo "the package passed its checks"
exit $((failures > 0))
