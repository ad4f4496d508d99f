#!/usr/bin/env bash
# The 32-bit harness's probe tells a program the kernel refuses from one
# that runs and from one that fails: a refused program must not read as any
# other failure, which is what it did when chroot's execvp handed it to
# /bin/sh. A header of a machine no kernel runs (machine 0) stands for an
# i386 program on a kernel without IA-32 emulation. Needs root, or sudo -n,
# for chroot.
#
#   i386_probe_test.sh WORK_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo -n "$0" "$@" || exit 1
fi
source "$here/processes.sh"
source "$here/i386_probe.sh"

# In the build folder, not /tmp, which may be mounted noexec.
refused=$1/machine0.elf
printf '\x7fELF\x01\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\0\0' >"$refused"
chmod 755 "$refused"

# A root with nothing in it: the probe must look inside the root it is given.
empty=$1/empty-root
mkdir -p "$empty"

failures=0
while read -r root program expected; do
  probe_program "$root" "$program"
  status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL: $program in $root: the probe returned $status, expected $expected; it said: $probe_output"
    failures=$((failures + 1))
  fi
done <<TABLE
/ $refused 1
/ /bin/true 0
/ /bin/false 2
$empty /bin/true 2
TABLE
rm -rf "$refused" "$empty"
[ "$failures" -eq 0 ] && echo "the probe told all four apart"
[ "$failures" -eq 0 ]
