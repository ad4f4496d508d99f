#!/usr/bin/env bash
# The 32-bit Wine harness, emulated, leaves nothing behind: a Wine program
# the command leaves running, and the Wine server, are ended; the i386 entry
# the run added to the machine's binfmt_misc is gone afterwards, unless
# another run still holds the lock, when it stays and the run says so. It
# needs root, or sudo -n, as the harness does.
#
#   wine32_harness_test.sh own|machine|machine-shared WITH_DESKTOP WITH_WINE32
#
# own:            the run's own binfmt_misc, in its user namespace: the
#                 machine's never gets an entry
# machine:        the machine's binfmt_misc (as on kernels before 6.7)
# machine-shared: the same while another run holds the shared lock
set -uo pipefail
case=$1
desktop=$2
harness=$3
entry=beat-wine32-i386
lock_file=/run/lock/beat-wine32-binfmt.lock

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
# The machine's binfmt_misc, looked at from a mount namespace of our own.
machine_has_entry() {
  "${as_root[@]}" unshare --mount sh -c \
    'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc && test -e "$1/$2"' \
    _ /proc/sys/fs/binfmt_misc "$entry"
}
remove_entry() {
  "${as_root[@]}" unshare --mount sh -c \
    'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
     { ! test -e "$1/$2" || echo -1 >"$1/$2"; }' _ /proc/sys/fs/binfmt_misc "$entry"
}

work=$(mktemp -d)
chmod 755 "$work"
keeper=
cleanup() {
  # What this test may have left on the machine: the other run's entry.
  remove_entry
  [ -z "$keeper" ] || kill -TERM "$keeper" 2>/dev/null # sudo passes it on
  rm -rf "$work"
}
trap cleanup EXIT

if machine_has_entry; then
  echo "FAILED: $entry is registered on this machine already; the test leaves it alone"
  trap - EXIT
  rm -rf "$work"
  exit 1
fi

export BEAT_WINE32_EMULATE=1
case $case in
  own)
    unset BEAT_WINE32_BINFMT
    # Only where the kernel gives a user namespace a binfmt_misc of its own
    # (Linux 6.7 and later); elsewhere the run uses the machine's, which the
    # other two cases test.
    if ! unshare --user --map-root-user --mount \
      mount -t binfmt_misc binfmt_misc "$work" 2>/dev/null; then
      echo "skipped: this kernel ($(uname -r)) gives a user namespace no binfmt_misc of its own"
      exit 77
    fi
    ;;
  machine | machine-shared) export BEAT_WINE32_BINFMT=machine ;;
  *)
    echo "usage: $0 own|machine|machine-shared WITH_DESKTOP WITH_WINE32" >&2
    exit 2
    ;;
esac
# The machine's entries last only while its binfmt_misc is mounted
# somewhere: a mount kept from before the run to after it, as a system that
# mounts it at boot has, lets an entry outlive the run unless the run
# removes it. Another run holds the shared lock as well.
lock=
if [ "$case" = machine-shared ]; then
  lock=$lock_file
  "${as_root[@]}" touch "$lock_file"
fi
# shellcheck disable=SC2016 # expanded by the keeper's shell
"${as_root[@]}" unshare --mount --propagation private sh -c '
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 1
  if [ -n "$1" ]; then exec 9<"$1" && flock -s -w 10 9 || exit 1; fi
  echo ready
  exec sleep 600' _ "$lock" >"$work/keeper" 2>&1 &
keeper=$!
disown
for ((i = 0; i < 100; i++)); do
  grep -q ready "$work/keeper" && break
  sleep 0.1
done
grep -q ready "$work/keeper" || {
  echo "FAILED: no binfmt_misc mount kept for the run: $(cat "$work/keeper")"
  exit 1
}

# The command: a Wine program left running, then a note of the program's
# interpreter, of what the harness told the command, and of every process of
# the run (by the harness's tag).
# shellcheck disable=SC2016 # expanded by the command's shell
command='
"$WINE" notepad </dev/null >/dev/null 2>&1 &
for ((i = 0; i < 300; i++)); do
  exe=$(readlink "/proc/$!/exe")
  [[ $exe == *qemu-i386* ]] && break
  sleep 0.1
done
echo "$exe" >"$1/interpreter"
echo "$BEAT_WINE32_EMULATED" >"$1/emulated"
tag=$(env | grep "^BEAT_WINE32_RUN=")
echo "$tag" >"$1/tag"
env -u BEAT_WINE32_RUN grep -lzxF -- "$tag" /proc/[0-9]*/environ 2>/dev/null |
  cut -d/ -f3 >"$1/pids"
'
"$desktop" --timeout 240 "$harness" bash -c "$command" _ "$work" >"$work/output" 2>&1
status=$?
cat "$work/output"
if machine_has_entry; then registered_after=yes; else registered_after=no; fi

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
[ "$status" -eq 0 ] || fail "the harness ended with $status"
grep -q "32-bit code: emulated" "$work/output" || fail "the run did not say it emulated"
[ "$(cat "$work/emulated" 2>/dev/null)" = 1 ] ||
  fail "the command was not told that its Wine is emulated (BEAT_WINE32_EMULATED)"
[[ $(cat "$work/interpreter" 2>/dev/null) == */usr/bin/qemu-i386 ]] ||
  fail "the Wine program did not run under the root's qemu-i386 (its program: $(cat "$work/interpreter" 2>/dev/null))"
pids=$(cat "$work/pids" 2>/dev/null)
[ "$(wc -w <<<"$pids")" -ge 3 ] || fail "the command saw too few processes of the run: $pids"
tag=$(cat "$work/tag" 2>/dev/null)
for pid in $pids; do
  if "${as_root[@]}" grep -qzxF -- "$tag" "/proc/$pid/environ" 2>/dev/null; then
    fail "process $pid of the run outlived it: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
  fi
done
case $case in
  own)
    grep -q "registered in this run's own binfmt_misc" "$work/output" ||
      fail "the run did not register in its own binfmt_misc"
    [ "$registered_after" = no ] || fail "the machine has $entry after the run"
    ;;
  machine)
    grep -q "binfmt_misc: removed $entry from the machine" "$work/output" ||
      fail "the run did not say it removed $entry"
    [ "$registered_after" = no ] || fail "$entry is still registered on the machine"
    ;;
  machine-shared)
    grep -q "binfmt_misc: left $entry on the machine: another run still uses it" \
      "$work/output" || fail "the run did not say it left $entry for the other run"
    [ "$registered_after" = yes ] || fail "$entry was removed while another run held the lock"
    ;;
esac
[ "$failures" -eq 0 ] && echo passed
[ "$failures" -eq 0 ]
