#!/usr/bin/env bash
# Fails when a shipped program of the i686 build carries debug sections (they only cost load time)
# or when the tool lacks its application manifest.
#   scripts/check-shipped.sh [BUILDDIR]      (default build/win32)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/win32}
bad=0
for exe in "$build/tool/qvapk.exe" "$build/tool/zip/zip.exe"; do
  if [ ! -f "$exe" ]; then
    echo "$exe: missing"
    bad=$((bad + 1))
  elif sections=$(i686-w64-mingw32-objdump -h "$exe" | grep -oE '\.debug_[a-z_]+'); then
    echo "$exe: carries $(echo "$sections" | wc -l) debug sections"
    bad=$((bad + 1))
  fi
done
manifest=held
if [ ! -f "$build/tool/qvapk.exe" ] || ! scripts/check_manifest.py "$build/tool/qvapk.exe"; then
  manifest=wrong
fi
echo "shipped: 2 programs checked, $bad with debug sections or missing, manifest $manifest"
[ "$bad" = 0 ] && [ "$manifest" = held ]
