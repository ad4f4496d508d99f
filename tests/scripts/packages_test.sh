#!/usr/bin/env bash
# ensure_packages as a user who is not root: the non-interactive setting must
# reach apt-get through sudo, which clears the environment as Debian's does.
set -uo pipefail
packages_sh=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
stub() {
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$stubs/$1"
  chmod +x "$stubs/$1"
}
stub id 'echo 1000'
stub dpkg-query 'exit 1'
stub sudo 'exec env -i PATH="$PATH" STUB_LOG="$STUB_LOG" "$@"'
stub apt-get 'echo "apt-get $1 DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset}" >>"$STUB_LOG"'
export STUB_LOG=$stubs/log

PATH="$stubs:$PATH" bash -c 'unset DEBIAN_FRONTEND; source "$1"; ensure_packages hello' _ \
  "$packages_sh" >/dev/null
cat "$STUB_LOG"
expected="apt-get update DEBIAN_FRONTEND=noninteractive
apt-get install DEBIAN_FRONTEND=noninteractive"
[ "$(cat "$STUB_LOG")" = "$expected" ] || {
  echo "FAILED: apt-get did not run non-interactively through sudo"
  exit 1
}
echo passed
