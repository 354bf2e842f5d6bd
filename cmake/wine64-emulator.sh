#!/bin/sh
# Runs a Windows test program under 64-bit Wine (ctest's cross-compiling emulator).
# scripts/wine-env.sh sets the prefix; the fallback keeps one prefix per user.
: "${WINEPREFIX:=$HOME/.cache/qvapk-wine64}"
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
exec /usr/lib/wine/wine64 "$@"
