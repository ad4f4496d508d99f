#!/usr/bin/env bash
# Installs the Debian package for real and removes it again
# (install_steps.sh): in a clean root of this machine's Debian release, made
# with mmdebstrap from Debian's archive, so that apt resolves the package's
# Depends as on a fresh system, and the root is compared with itself before
# the install. Where the archive cannot be reached, on this machine instead,
# the package purged afterwards. It says which way ran, and why.
#
#   install_test.sh PACKAGE WINDOW_E2E_TEST REPORT
#
# REPORT is the library the window's test preloads for the program's
# account of its beat.
#
# The root's program reaches the virtual desktop's X server through the
# server's abstract socket, which a chroot shares (the network namespace is
# the machine's): no socket is mounted into the root. Everything runs under
# the desktop harness, which bounds the time and ends every process left.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
package=$(realpath "$1")
window_test=$(realpath "$2")
report=$(realpath "$3")
desktop=$here/../e2e/with_desktop.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
release=$(. /etc/os-release && echo "$VERSION_CODENAME")

echo "-- a clean Debian $release root, made with mmdebstrap from Debian's archive, the package installed into it"
# Run by mmdebstrap in the finished root, the first when the root is there.
root_made="touch $(printf %q "$work/root-made")"
steps="$(printf '%q ' "$here/install_steps.sh")\"\$1\" $(printf '%q ' "$package" "$window_test" "$report")"
"$desktop" --timeout 900 mmdebstrap --mode=unshare --variant=apt \
  --customize-hook="$root_made" --customize-hook="$steps" "$release" /dev/null 2>&1 |
  tee "$work/log"
status=${PIPESTATUS[0]}
if [ -e "$work/root-made" ]; then
  echo "the clean-root way ran: mmdebstrap reached Debian's archive and made the root"
  [ "$status" -eq 0 ] && echo "the package installed, ran and went in a clean root, leaving it as it was"
  exit "$status"
fi

unreachable='(Could not resolve|Temporary failure resolving|Failed to fetch|Could not connect|Unable to connect|Network is unreachable|Connection timed out)'
if ! grep -qE "$unreachable" "$work/log"; then
  echo "FAILED: mmdebstrap could not make the root, and not for want of the archive (its output above)"
  exit 1
fi
echo "-- this machine's way: Debian's archive cannot be reached ($(grep -m1 -oE "$unreachable.*" "$work/log")),"
echo "-- so the package goes on this machine instead, and is purged afterwards"
if dpkg-query -W -f='${db:Status-Status}' beat 2>/dev/null | grep -qv not-installed; then
  echo "FAILED: a beat package is installed on this machine already; the test leaves it alone"
  exit 1
fi
"$desktop" --timeout 600 "$here/install_steps.sh" / "$package" "$window_test" "$report" &&
  echo "the package installed, ran and went on this machine"
