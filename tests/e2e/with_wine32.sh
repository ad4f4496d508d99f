#!/usr/bin/env bash
# Runs a command as with_wine.sh does, with a fresh private 32-bit prefix,
# but with Debian's 32-bit Wine, which runs in an isolated root
# (wine32_root.sh, made beforehand: ./scripts/test makes it), so that the
# host's packages and its 64-bit Wine stay as they are. The command takes
# tests/e2e/wine32/wine as its Wine.
#
#   with_wine32.sh [with_wine.sh's options] COMMAND...
#
# Where the kernel runs i386 code, the root's Wine runs directly. Where it
# does not (kernels built without it refuse with "Exec format error"),
# qemu-user from the root emulates it, through binfmt_misc: i386 programs
# are registered to the root's qemu-i386 with the F flag, which opens the
# interpreter at registration, so that it serves inside the root too. The
# harness says which of the two it used, and why.
#
# Where the kernel gives each user namespace a binfmt_misc of its own
# (Linux 6.7 and later), the run has one, in a user namespace of its own:
# its registration is its own and goes with it, and no handler of the
# machine's reaches it. Elsewhere it registers on the machine, as
# beat-wine32-i386, unless an i386 handler is registered there already (it
# says which); every run holds a shared lock while it runs, and the last one
# out removes the entry. (The machine's entries last while its binfmt_misc
# is mounted somewhere: where nothing else mounts it, the entry goes with
# the run's own mount anyway.) The lock's file stays in /run/lock, empty.
#
# Everything runs in a mount namespace of its own, so nothing stays mounted
# when the run ends: the root is seen through an overlay whose changes are
# dropped at the end (the cached root stays as it was made), with /proc,
# /sys, /dev, /tmp and the source tree at their own paths in it. Every
# process started carries the harness's tag and is ended at the end,
# emulated ones included. The command finds BEAT_WINE32_EMULATED set to 1
# where the Wine it runs is emulated, else to 0. Needs root: run as root, or
# where `sudo -n` works.
#
# To try what another machine does: BEAT_WINE32_EMULATE=1 emulates even where
# the kernel runs i386 code; BEAT_WINE32_BINFMT=machine registers on the
# machine even where the run could have a binfmt_misc of its own.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/processes.sh"
source "$here/i386_probe.sh"
self=$here/${0##*/}
source_tree=$(cd "$here/../.." && pwd)

readonly entry=beat-wine32-i386
readonly machine_lock=/run/lock/beat-wine32-binfmt.lock
# i386 ELF executables and shared objects, as qemu's own binfmt
# configuration describes them (for binfmt_misc to expand).
readonly i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
readonly i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

fail() {
  echo "with_wine32.sh: $*" >&2
  exit 1
}

# ---- Outside: the root found, the namespaces chosen ------------------------

outside() {
  if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null ||
      fail "needs root (chroot, mounts, binfmt_misc): run it as root, or where sudo -n works"
    local environment
    mapfile -d '' -t environment < <(env -0)
    exec sudo -n env -i "${environment[@]}" "$BASH" "$self" "$@"
  fi
  local root
  root=$("$here/wine32_root.sh" path) || exit 1
  begin_harness BEAT_WINE32_RUN
  mkdir "$workdir/upper" "$workdir/work" "$workdir/root" "$workdir/probe" "$workdir/binfmt"
  local scope=machine namespace=(unshare --mount --propagation private)
  if [ "${BEAT_WINE32_BINFMT:-}" != machine ] &&
    unshare --user --map-root-user --mount \
      mount -t binfmt_misc binfmt_misc "$workdir/probe" 2>/dev/null; then
    scope=own
    namespace=(unshare --user --map-root-user --mount --propagation private)
  fi
  # Its mounts are gone once it ends, so removing the work folder from here
  # touches nothing but the folder.
  "${namespace[@]}" "$BASH" "$self" --inside "$scope" "$root" "$workdir" "$@"
  exit $?
}

# ---- Inside the namespaces -------------------------------------------------

# The enabled handler of the binfmt_misc in $1 that takes i386 ELF, as
# "NAME (interpreter PATH)"; fails when there is none.
i386_handler() {
  # The kernel shows the magic as hex digits, two a byte.
  local file magic
  magic=$(printf '%b' "$i386_magic" | od -An -tx1 -v | tr -d ' \n')
  for file in "$1"/*; do
    case ${file##*/} in register | status) continue ;; esac
    grep -qx enabled "$file" 2>/dev/null || continue
    grep -qx "magic $magic" "$file" 2>/dev/null || continue
    echo "${file##*/} ($(sed -n 's/^interpreter //p' "$file"))"
    return 0
  done
  return 1
}

# Registers i386 ELF to the root's qemu-i386 in the binfmt_misc at $1.
register_i386() {
  local qemu=$root/usr/bin/qemu-i386-static
  [ -x "$qemu" ] || fail "the root has no $qemu"
  case $qemu in *:*) fail "binfmt_misc cannot take a path with a colon: $qemu" ;; esac
  printf '%s' ":$entry:M::$i386_magic:$i386_mask:$qemu:F" >"$1/register" 2>/dev/null ||
    [ -e "$1/$entry" ] || fail "binfmt_misc refused the i386 entry"
}

# At the end, on the machine's binfmt_misc: the last run out removes the
# entry. Another run holding the shared lock keeps it.
release_machine_entry() {
  [ "$scope" = machine ] && [ -n "${lock:-}" ] && [ -e "$binfmt/$entry" ] || return 0
  if flock -x -n "$lock"; then
    echo -1 >"$binfmt/$entry" && echo "binfmt_misc: removed $entry from the machine" >&2
  else
    echo "binfmt_misc: left $entry on the machine: another run still uses it" >&2
  fi
}

inside() {
  scope=$1 root=$2
  local outer=$3
  shift 3
  begin_harness BEAT_WINE32_INSIDE
  trap 'end_tagged "$tag"; release_machine_entry; rm -rf "$workdir"' EXIT

  local merged=$outer/root dir
  mount -t overlay overlay -o "lowerdir=$root,upperdir=$outer/upper,workdir=$outer/work" \
    "$merged" || fail "the root could not be mounted through an overlay"
  for dir in /tmp /proc /sys /dev "$source_tree"; do
    [ "$dir" = /tmp ] || [ "${dir#/tmp/}" = "$dir" ] || continue # already there
    mkdir -p "$merged$dir" && mount --rbind "$dir" "$merged$dir" ||
      fail "$dir could not be mounted in the root"
  done

  binfmt=$outer/binfmt
  mount -t binfmt_misc binfmt_misc "$binfmt" ||
    fail "binfmt_misc could not be mounted"
  local where handler emulated=1
  if [ "$scope" = own ]; then
    where="in this run's own binfmt_misc (its user namespace's), which goes with it"
  else
    where="on the machine, as $entry, removed by the last run out"
    exec {lock}>"$machine_lock" && flock -s -w 60 "$lock" ||
      fail "no shared lock on $machine_lock within 60 s"
  fi
  if [ "$scope" = machine ] && handler=$(i386_handler "$binfmt"); then
    echo "32-bit code: through the i386 handler registered on this machine already," \
      "$handler" >&2
  elif [ "${BEAT_WINE32_EMULATE:-}" = 1 ]; then
    register_i386 "$binfmt"
    echo "32-bit code: emulated, as BEAT_WINE32_EMULATE=1 asks: $("$root/usr/bin/qemu-i386-static" \
      --version | head -n1), registered $where" >&2
  else
    probe_program "$merged" /usr/lib/wine/wine
    case $? in
      0)
        emulated=0
        echo "32-bit code: run directly: the kernel runs i386 programs (the root's" \
          "i386 Wine loader said $probe_output)" >&2
        ;;
      1)
        register_i386 "$binfmt"
        echo "32-bit code: emulated, as the kernel refuses i386 programs (Exec format" \
          "error): $("$root/usr/bin/qemu-i386-static" --version | head -n1), registered $where" >&2
        ;;
      *) fail "the root's i386 Wine loader did not run: $probe_output" ;;
    esac
  fi

  # The tests allow emulated ticks more time on their way to the screen.
  export BEAT_WINE32_EMULATED=$emulated
  export BEAT_WINE32_ROOT=$merged WINE=$here/wine32/wine WINEARCH=win32
  "$here/with_wine.sh" "$@"
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
else
  outside "$@"
fi
