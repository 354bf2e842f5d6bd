#!/usr/bin/env bash
# Lays out the programs the tool finds below its own folder, for running it under Wine:
#   APPDIR\apk\aapt.exe, APPDIR\apk\apktool.bat, APPDIR\adb\adb.exe  run Debian's aapt, apktool
#       and adb through the bridge (tools/bridge): each bridged NAME.exe runs NAME.sh beside it;
#   APPDIR\zip\zip.exe  the project's own extractor, copied from the build.
# usage: install-tools.sh APPDIR [BUILDDIR]     (BUILDDIR defaults to $QVAPK_BUILD_DIR)
# BUILDDIR is a Windows build (e.g. build/win64) holding bridge/bridge.exe and tool/zip/zip.exe.
# adb and apktool get ${TMPDIR:-/tmp}/qvapk-tools-home-UID as their home ($QVAPK_TOOLS_HOME
# when set at run time), so their keys and framework files stay out of the real home.
# ANDROID_ADB_SERVER_PORT reaches adb through the environment.
set -euo pipefail
app=${1:?usage: install-tools.sh APPDIR [BUILDDIR]}
build=${2:-${QVAPK_BUILD_DIR:-}}
[ -n "$build" ] || { echo "install-tools.sh: give the build folder (or set QVAPK_BUILD_DIR)" >&2; exit 2; }
bridge=$build/bridge/bridge.exe
zip=$build/tool/zip/zip.exe
[ -f "$bridge" ] || { echo "install-tools.sh: $bridge not found; build the target bridge" >&2; exit 1; }
for p in aapt adb apktool; do
  command -v "$p" >/dev/null || { echo "install-tools.sh: $p missing; run scripts/setup-debian.sh" >&2; exit 1; }
done

mkdir -p "$app/apk" "$app/adb" "$app/zip"
cp "$bridge" "$app/apk/aapt.exe"
cp "$bridge" "$app/adb/adb.exe"
cp "$bridge" "$app/apk/apktool-linux.exe"

# Debian's apktool script breaks on a home with a blank in it, so the home is not inside the
# tool folder (whose path may have blanks).
# shellcheck disable=SC2016  # expanded by the script at run time
home_lines='export HOME=${QVAPK_TOOLS_HOME:-${TMPDIR:-/tmp}/qvapk-tools-home-$(id -u)}
mkdir -p "$HOME"'

cat > "$app/apk/aapt.sh" <<'SH'
#!/bin/bash
exec aapt "$@"
SH

cat > "$app/adb/adb.sh" <<SH
#!/bin/bash
$home_lines
exec adb "\$@"
SH

cat > "$app/apk/apktool-linux.sh" <<SH
#!/bin/bash
$home_lines
SH
cat >> "$app/apk/apktool-linux.sh" <<'SH'
# The tool calls apktool 1's "d [-f] APK DIR"; apktool 2 wants the folder after -o.
if [ "${1:-}" = d ] && [ $# -ge 3 ]; then
  apk=${@: -2:1} dir=${@: -1}
  if [[ $apk != -* && $dir != -* ]] && ! printf '%s\n' "$@" | grep -qx -- -o; then
    set -- "${@:1:$#-1}" -o "$dir"
  fi
fi
exec apktool "$@"
SH
printf '@echo off\r\n"%%~dp0apktool-linux.exe" %%*\r\n' > "$app/apk/apktool.bat"

if [ -f "$zip" ]; then
  cp "$zip" "$app/zip/zip.exe"
else
  echo "install-tools.sh: $zip not built yet; $app/zip is left empty" >&2
fi
