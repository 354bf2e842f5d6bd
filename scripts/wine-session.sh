#!/usr/bin/env bash
# Runs a command inside a Wine session of our own: an Xvfb display, a persistent wineserver with
# a warm prefix, and the fonts that show Chinese. Everything started here is stopped on exit.
#   scripts/wine-session.sh COMMAND [ARGS...]
# Environment: WINEPREFIX (default ~/.cache/qvapk-wine64), QVAPK_NO_XVFB=1 to use $DISPLAY.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/qvapk-wine64}
# Wine maps file names through the Unix locale: Chinese names need a UTF-8 one.
export LC_ALL=C.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64

xvfb_pid=
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT INT TERM

if [ "${QVAPK_NO_XVFB:-0}" != 1 ]; then
  # The display must exist before the wineserver starts, or windows get a black desktop.
  n=99
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

mkdir -p "$WINEPREFIX"
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -p
"$WINE" wineboot >/dev/null 2>&1 || true
if [ -x "$ROOT/scripts/wine-fonts.sh" ]; then
  "$ROOT/scripts/wine-fonts.sh" >/dev/null 2>&1 || true
fi
"$@"
