#!/usr/bin/env bash
# The isolated root in which the 32-bit Windows program runs: this machine's
# Debian release for amd64 and i386, with Debian's 32-bit Wine (its loader
# i386, its server the native 64-bit one, which every call of the program
# to the system waits for) and the X libraries Wine's display driver loads
# when they are there, as they are beside the host's Wine; and, from the
# release's backports, qemu-user-static, for machines whose kernel runs no
# i386 code (the release's own qemu-user is too slow for Wine: it did not
# make a prefix in 15 minutes). The host's packages, and its 64-bit Wine,
# stay as they are.
#
#   wine32_root.sh make    makes the root unless it is there; prints its path
#   wine32_root.sh path    prints the path of the root, or fails saying so
#
# The root is kept between runs, in a folder of the user's cache named after
# a hash of what it holds, so a change of the recipe below makes a new one.
# It is made in a temporary folder beside it and renamed into place when
# complete: an interrupted make never leaves half a root under the final
# name. Makers are serialised with a lock. Making it needs root (or
# `sudo -n`) and Debian's archive; it takes a minute or two and about
# 2 GB (Wine's libraries for both architectures).
set -uo pipefail

release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$release" ] || {
  echo "wine32_root.sh: /etc/os-release names no release; the root follows the host's" >&2
  exit 1
}
# What the root holds. Any change here is a new root: the hash below
# covers all of it.
readonly recipe_version=1
readonly architectures=amd64,i386
wanted=(wine64 wine32:i386 "qemu-user-static/$release-backports"
  libxrender1:i386 libxcomposite1:i386 libxcursor1:i386 libxfixes3:i386 libxi6:i386
  libxinerama1:i386 libxrandr2:i386 libxxf86vm1:i386)
readonly packages="${wanted[*]}"
recipe="version=$recipe_version release=$release architectures=$architectures variant=apt
packages=$packages suites=$release,$release-updates,$release-security,$release-backports"
key=$(printf '%s' "$recipe" | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/beat/wine32-root
root=$cache/$key

usage() {
  echo "usage: $0 make|path" >&2
  exit 2
}
[ $# -eq 1 ] || usage

# The root is complete once its stamp is there; it is written last, before
# the rename.
complete() { [ -f "$root/.beat-wine32-recipe" ]; }

case $1 in
  path)
    if complete; then
      echo "$root"
      exit 0
    fi
    echo "no 32-bit Wine root for this recipe at $root; make it first with:" \
      "$(dirname "$0")/wine32_root.sh make (./scripts/test does)" >&2
    exit 1
    ;;
  make) ;;
  *) usage ;;
esac

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! sudo -n true 2>/dev/null; then
    echo "wine32_root.sh: making the root needs root, and sudo -n does not work here" >&2
    exit 1
  fi
  as_root=(sudo -n)
fi

mkdir -p "$cache" || exit 1
exec 9>"$cache/.lock" || exit 1
# One maker at a time; a second waits, then finds the root made.
if ! flock -w 1800 9; then
  echo "wine32_root.sh: another make held $cache/.lock for 30 minutes; giving up" >&2
  exit 1
fi
if complete; then
  echo "$root"
  exit 0
fi

# What an interrupted make left. Its mounts were private to it, so only
# files remain, and nothing below them is another file system.
for left in "$cache"/making.*; do
  [ -e "$left" ] || continue
  echo "removing an interrupted make: $left" >&2
  "${as_root[@]}" rm -rf --one-file-system "$left"
done

# The archive as this machine's apt reaches it: every source of the release
# the host uses, and the release's backports from the same place as the
# release itself.
# shellcheck disable=SC2016 # apt's own fields, not the shell's
mapfile -t sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
  awk -v r="$release" '$2 == r || index($2, r "-") == 1' | sort -u)
main_uri=$(printf '%s\n' "${sources[@]}" | awk -v r="$release" '$2 == r { print $1; exit }')
if [ -z "$main_uri" ]; then
  echo "wine32_root.sh: the host's apt has no source for $release; its apt sources name none" >&2
  exit 1
fi
mirrors=()
for source in "${sources[@]}" "$main_uri $release-backports"; do
  mirrors+=("deb $source main")
done
mapfile -t mirrors < <(printf '%s\n' "${mirrors[@]}" | sort -u)

making=$(mktemp -d "$cache/making.XXXXXX") || exit 1
echo "making the 32-bit Wine root ($packages) in $root" >&2
started=$(date +%s)
# In a mount namespace of its own: whatever mmdebstrap mounts while it
# works goes with it, even when it is interrupted.
if ! "${as_root[@]}" unshare --mount --propagation private \
  mmdebstrap --mode=root --variant=apt --architectures="$architectures" --include="$packages" \
  "$release" "$making/root" "${mirrors[@]}" >"$making.log" 2>&1; then
  tail -n 40 "$making.log" >&2
  echo "wine32_root.sh: mmdebstrap failed (the end of its log above)" >&2
  "${as_root[@]}" rm -rf --one-file-system "$making" "$making.log"
  exit 1
fi
printf '%s\n' "$recipe" | "${as_root[@]}" tee "$making/root/.beat-wine32-recipe" >/dev/null
"${as_root[@]}" mv -T "$making/root" "$root" && rmdir "$making" && rm -f "$making.log" || exit 1
echo "made the 32-bit Wine root in $(($(date +%s) - started)) s," \
  "$(du -sh --one-file-system "$root" | cut -f1)" >&2
echo "$root"
