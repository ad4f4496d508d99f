#!/usr/bin/env bash
# The package's life on a system, as a user has it: installed with apt, its
# Depends resolved by apt (without its Recommends, which the program must not
# need); the program started from the Exec line of its installed desktop
# entry and seen to beat (the window's end-to-end test, on the X server in
# DISPLAY); then the package purged, and nothing of it left.
#
#   install_steps.sh ROOT PACKAGE WINDOW_E2E_TEST REPORT
#
# ROOT is a clean Debian root to chroot into, or / for this machine. REPORT
# is the library the window's test preloads for the program's account of
# its beat; in a root it is copied to the same path under the root's /tmp,
# which the comparison leaves out, so that the one path serves the host's
# launchers and the root's program alike.
#
# "Nothing left": in a clean root, the whole filesystem is as before the
# install once the package is purged and what apt installed for it is
# removed (autoremove). On this machine, where other work changes files
# meanwhile and the packages are not ours to remove, only the files and
# folders dpkg lists for the package are looked for.
set -uo pipefail
root=$1
package=$2
window_test=$3
report=$4
# The system's own programs: no other beat (one in ~/.local/bin, say) stands
# in for the package's.
system_path=/usr/sbin:/usr/bin:/sbin:/bin

# Runs a command on the system under test.
on_system() {
  if [ "$root" = / ]; then "$@"; else chroot "$root" "$@"; fi
}
# The same as the system's superuser (apt, dpkg); never asks for a password.
as_admin() {
  if [ "$root" = / ] && [ "$(id -u)" -ne 0 ]; then sudo -n "$@"; else on_system "$@"; fi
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

# The root's filesystem, a line for each entry: type, mode, owner, size (of a
# file), path, and where a link points. Left out, each for its reason:
not_compared=(
  proc sys dev run         # the kernel's and the running system's, not the disk's
  tmp                      # scratch space; the package file itself is put there
  var/lib/dpkg var/lib/apt # dpkg's and apt's records of what they did
  var/cache                # caches: apt's downloads, debconf's templates
  var/log                  # the logs of the install and the removal
)
root_snapshot() {
  local prune=() path
  for path in "${not_compared[@]}"; do prune+=(-path "./$path" -o); done
  unset 'prune[-1]'
  (cd "$root" && find . \( "${prune[@]}" \) -prune -o -type d -printf '%y %m %u:%g %p\n' \
    -o -type l -printf '%y %m %u:%g %p -> %l\n' -o -printf '%y %m %u:%g %s %p\n') |
    LC_ALL=C sort
}

if [ "$root" = / ] && ! as_admin true 2>/dev/null; then
  echo "FAILED: installing on this machine needs root, or sudo without a password (sudo -n)"
  exit 1
fi

installed_from=$package
if [ "$root" != / ]; then
  installed_from=/tmp/$(basename "$package")
  install -m 644 "$package" "$root$installed_from"
  before=$(root_snapshot)
else
  # What apt would install besides the package: on this machine its Depends
  # may all be there already, and then apt resolves nothing.
  for_depends=$(apt-get -s -q install --no-install-recommends "$installed_from" 2>/dev/null |
    sed -n 's/^Inst \([^ ]*\).*/\1/p' | grep -vx beat)
  if [ -z "$for_depends" ]; then
    echo "-- its Depends are all installed on this machine already: apt's resolution of them is not tried"
  else
    echo "-- apt installs for its Depends: $(paste -sd ' ' <<<"$for_depends")"
  fi
  echo "-- no autoremove afterwards: this machine's packages are not the test's to remove"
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
id=$(basename "$entry" .desktop)
on_system grep -qx "StartupWMClass=$id" "$entry" || {
  echo "FAILED: $entry does not name the window's class $id in StartupWMClass"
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
preload=$report
if [ "$root" != / ]; then
  preload=/tmp/beat-test-report.$$/$(basename "$report")
  mkdir -p "$(dirname "$preload")" "$root$(dirname "$preload")"
  cp "$report" "$preload" && cp "$report" "$root$preload"
fi
echo "-- the program from $entry: Exec=$exec_line"
# Its window's class must name the installed entry, as desktops match them.
"$window_test" --class="$id" --preload="$preload" env PATH=$system_path "${command[@]}" || {
  echo "FAILED: the installed program failed its end-to-end test"
  failures=1
}
[ "$preload" = "$report" ] || rm -rf "$(dirname "$preload")"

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

if [ "$root" != / ]; then
  echo "-- apt autoremove --purge: what was installed for its Depends"
  apt_get autoremove --purge || {
    echo "FAILED: apt could not remove what it installed for the package"
    exit 1
  }
  after=$(root_snapshot)
  if [ "$before" = "$after" ]; then
    echo "the root is as before the install: $(wc -l <<<"$after") entries alike"
  else
    echo "FAILED: the root is not as before the install (type, mode, owner, size, path):"
    diff <(echo "$before") <(echo "$after") | sed -n 's/^</   before only:/p; s/^>/   after only: /p'
    failures=1
  fi
  exit "$failures"
fi

# Its files gone; and its folders, unless another package owns one or it
# holds what is not ours.
left=0
while read -r kind path; do
  if [ "$kind" = f ]; then
    test -e "$path" -o -L "$path" || continue
  else
    test -d "$path" || continue
    dpkg-query -S "$path" >/dev/null 2>&1 && continue
    [ -z "$(find "$path" -mindepth 1 -maxdepth 1 -print -quit)" ] || continue
  fi
  echo "FAILED: left after the purge: $path"
  left=$((left + 1))
done <<<"$owned"
[ "$left" -eq 0 ] && echo "none of its $(wc -l <<<"$owned") files and folders is left"
exit $((failures + left > 0))
