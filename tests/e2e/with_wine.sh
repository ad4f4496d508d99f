#!/usr/bin/env bash
# Runs a command with a fresh, private Wine prefix (made in a temporary
# folder and removed afterwards), prepared before the command starts.
set -euo pipefail
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=${WINE:-/usr/lib/wine/wine64}
cleanup() {
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
"$wine" wineboot --init >/dev/null 2>&1
"$(dirname "$wine")/wineserver" -w
"$@"
