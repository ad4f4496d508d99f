#!/usr/bin/env bash
# The package's life on a system, as a user has it: installed with apt, its
# Depends resolved by apt (without its Recommends, which the program must not
# need); the program started from the Exec line of its installed desktop
# entry and seen to beat (the window's end-to-end test, on the X server in
# DISPLAY); then the package purged, and none of its files left.
#
#   install_steps.sh ROOT PACKAGE WINDOW_E2E_TEST
#
# ROOT is a Debian root to chroot into, or / for this machine.
set -uo pipefail
root=$1
package=$2
window_test=$3
# The system's own programs: no other beat (one in ~/.local/bin, say) stands
# in for the package's.
system_path=/usr/sbin:/usr/bin:/sbin:/bin

# Runs a command on the system under test.
on_system() {
  if [ "$root" = / ]; then "$@"; else chroot "$root" "$@"; fi
}
# The same as the system's superuser (apt, dpkg).
as_admin() {
  if [ "$root" = / ] && [ "$(id -u)" -ne 0 ]; then sudo "$@"; else on_system "$@"; fi
}
# apt-get, its output shown only when it fails, and then all of it.
apt_get() {
  local output status
  output=$(as_admin env DEBIAN_FRONTEND=noninteractive PATH=$system_path \
    apt-get -q -y -o DPkg::Lock::Timeout=300 "$@" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || echo "$output"
  grep -E '^[0-9]+ upgraded' <<<"$output"
  return "$status"
}

installed_from=$package
if [ "$root" != / ]; then
  installed_from=/tmp/$(basename "$package")
  install -m 644 "$package" "$root$installed_from"
fi
echo "-- apt install $installed_from (without Recommends)"
# Whatever happens next, the package does not stay on this machine.
[ "$root" != / ] || trap 'apt_get purge beat >/dev/null 2>&1' EXIT
apt_get install --no-install-recommends "$installed_from" || {
  echo "FAILED: apt could not install the package"
  exit 1
}

# What it installed: "d PATH" for a folder, "f PATH" for anything else.
owned=$(on_system sh -c 'dpkg-query -L beat | while read -r p; do
  if [ -d "$p" ] && [ ! -L "$p" ]; then echo "d $p"; else echo "f $p"; fi; done')
entry=$(sed -n 's|^f \(/usr/share/applications/.*\.desktop\)$|\1|p' <<<"$owned")
[ -n "$entry" ] || {
  echo "FAILED: the package installed no desktop entry"
  exit 1
}
exec_line=$(on_system sed -n 's/^Exec=//p' "$entry" | head -n 1)
# The entry's field codes (%f, %U...) stand for files to open; there are none.
case $exec_line in
  *[\"\'\\]*)
    echo "FAILED: the Exec line $exec_line quotes or escapes, which this test does not read"
    exit 1
    ;;
esac
read -r -a command <<<"$(sed -E 's/%[a-zA-Z]//g; s/%%/%/g' <<<"$exec_line")"
[ "${#command[@]}" -gt 0 ] || {
  echo "FAILED: $entry has no Exec line"
  exit 1
}
[ "$root" = / ] || command=(chroot "$root" "${command[@]}")

failures=0
echo "-- the program from $entry: Exec=$exec_line"
"$window_test" env PATH=$system_path "${command[@]}" || {
  echo "FAILED: the installed program failed its end-to-end test"
  failures=1
}

echo "-- apt purge beat"
apt_get purge beat || {
  echo "FAILED: apt could not remove the package"
  exit 1
}
trap - EXIT
status=$(on_system dpkg-query -W -f='${db:Status-Status}' beat 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] || {
  echo "FAILED: after the purge dpkg knows the package as $status"
  failures=1
}
# Its files gone; and its folders, unless another package owns one or it
# holds what is not ours.
left=0
while read -r kind path; do
  if [ "$kind" = f ]; then
    on_system test -e "$path" -o -L "$path" || continue
  else
    on_system test -d "$path" || continue
    on_system dpkg-query -S "$path" >/dev/null 2>&1 && continue
    [ -z "$(on_system find "$path" -mindepth 1 -maxdepth 1 -print -quit)" ] || continue
  fi
  echo "FAILED: left after the purge: $path"
  left=$((left + 1))
done <<<"$owned"
[ "$left" -eq 0 ] && echo "none of its $(wc -l <<<"$owned") files and folders is left"
exit $((failures + left > 0))
