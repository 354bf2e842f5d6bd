#!/usr/bin/env bash
# Sets up and runs the tool on Linux under Wine, on a package.
#   scripts/run.sh [package.apk]
#
# The shipped program is the 32-bit build (preset win32). Debian's Wine here is 64-bit only and
# cannot run it, so this command builds the x86_64 build of the same sources (preset win64) and
# runs that with /usr/lib/wine/wine64.
#
# As root on Debian it first installs what it needs (scripts/setup-debian.sh). It builds the
# MinGW libraries (scripts/build-mingw-deps.sh) and the program, and lays out the tool folder
# build/run/tool: qvapk.exe, and apk\aapt.exe, apk\apktool.bat, adb\adb.exe running Debian's
# aapt, apktool and adb, and zip\zip.exe. Without a package it opens a sample one,
# build/run/samples/demo.apk (the other samples lie beside it).
#
# With a display (DISPLAY set) the tool opens in a window, and the command ends when the window
# is closed. Without one it runs under Xvfb: after a few seconds the screen is written to
# build/run/screenshot.png, the path is printed and the tool is closed.
#
# adb uses the adb server of this machine (port 5037, or ANDROID_ADB_SERVER_PORT), so an
# attached phone shows up; a server that had to be started for the run is stopped at its end.
# Wine keeps its files in ~/.cache/qvapk-wine-run; the Xvfb and the wineserver are stopped at
# the end.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUN=$ROOT/build/run
WINE=/usr/lib/wine/wine64
# Wine turns Unix names into Windows ones by the locale's character set: Chinese paths need UTF-8.
export LC_ALL=C.UTF-8
export WINEPREFIX=$HOME/.cache/qvapk-wine-run
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The part that runs inside the Xvfb session (see the end): the tool on a virtual desktop of its
# own, so that the screenshot shows the window with its frame and title.
if [ "${QVAPK_RUN_STAGE:-}" = screenshot ]; then
  tool=$1 package=$2 shot=$3
  rm -f "$RUN/tool/icon.ico"
  # This start ends once the tool has gone.
  "$WINE" explorer /desktop=QVAPK,1280x1024 "$tool" "$package" >/dev/null 2>&1 &
  started=$!
  # The tool writes icon.ico when it starts; then it reads the package and lists the devices.
  for _ in $(seq 300); do [ -e "$RUN/tool/icon.ico" ] && break; sleep 0.1; done
  sleep 6
  import -window root "$shot"
  # Closing is refused while the tool runs adb, so it is asked until it has gone; taskkill
  # runs on the tool's desktop to reach its window.
  for _ in $(seq 20); do
    kill -0 "$started" 2>/dev/null || break
    timeout 10 "$WINE" explorer /desktop=QVAPK,1280x1024 taskkill /im qvapk.exe \
      >/dev/null 2>&1 || true
    for _ in $(seq 10); do kill -0 "$started" 2>/dev/null && sleep 0.1; done
  done
  exit 0
fi

if [ $# -gt 1 ] || [[ ${1:-} == -* ]]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
fi
package=
if [ $# = 1 ]; then
  [ -f "$1" ] || { echo "run.sh: $1: no such file" >&2; exit 1; }
  package=$(realpath "$1")
fi

mkdir -p "$RUN/logs"
step() {  # step WHAT LOG COMMAND...: runs quietly, shows the log's end when it fails
  local what=$1 log=$2; shift 2
  echo "== $what"
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "run.sh: $what failed (log: $log)" >&2
    exit 1
  fi
}

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  step "installing what is missing (Debian packages)" "$RUN/logs/setup.log" \
    "$ROOT/scripts/setup-debian.sh"
fi
missing=()
for c in cmake ninja x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-strip aapt adb apktool jarsigner python3 import \
         Xvfb "$WINE"; do
  command -v "$c" >/dev/null || missing+=("$c")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "run.sh: missing: ${missing[*]}" >&2
  echo "run.sh: run this as root on Debian 12, or install them with scripts/setup-debian.sh" >&2
  exit 1
fi
step "MinGW libraries" "$RUN/logs/deps.log" "$ROOT/scripts/build-mingw-deps.sh" x86_64
configure() ( cd "$ROOT" && cmake --preset win64 )
build() ( cd "$ROOT" && cmake --build --preset win64 --target qvapk zipx bridge )
step "configuring (preset win64)" "$RUN/logs/configure.log" configure
step "building qvapk.exe, zip.exe and the bridge" "$RUN/logs/build.log" build

step "laying out build/run/tool" "$RUN/logs/tools.log" \
  "$ROOT/scripts/install-tools.sh" "$RUN/tool" "$ROOT/build/win64"
# The programs run as shipped: without their debug sections, which cost every start under Wine.
x86_64-w64-mingw32-strip -o "$RUN/tool/qvapk.exe" "$ROOT/build/win64/tool/qvapk.exe"
x86_64-w64-mingw32-strip "$RUN/tool/zip/zip.exe"
if [ -z "$package" ]; then
  if [ ! -f "$RUN/samples/demo.apk" ]; then
    step "making the sample packages" "$RUN/logs/samples.log" \
      "$ROOT/tests/e2e/make_apks.sh" "$RUN/samples"
  fi
  package=$RUN/samples/demo.apk
fi

winpath() { local p=${1//\//\\}; echo "Z:$p"; }
tool_win=$(winpath "$RUN/tool/qvapk.exe")
package_win=$(winpath "$package")

# The adb server: whether one was there before the run.
adb_port=${ANDROID_ADB_SERVER_PORT:-5037}
adb_listening() { (exec 3<>"/dev/tcp/127.0.0.1/$adb_port") 2>/dev/null; }
adb_was_there=0
adb_listening && adb_was_there=1
stop_adb_server() {
  if [ $adb_was_there = 0 ] && adb_listening; then
    HOME=${TMPDIR:-/tmp}/qvapk-tools-home-$(id -u) adb -P "$adb_port" kill-server \
      >/dev/null 2>&1 || true
  fi
}
trap stop_adb_server EXIT
trap 'exit 130' INT TERM

echo "== starting the tool on $package"
if [ -n "${DISPLAY:-}" ]; then
  QVAPK_NO_XVFB=1 "$ROOT/scripts/wine-session.sh" "$WINE" "$tool_win" "$package_win"
else
  shot=$RUN/screenshot.png
  rm -f "$shot"
  QVAPK_RUN_STAGE=screenshot "$ROOT/scripts/wine-session.sh" "$ROOT/scripts/run.sh" \
    "$tool_win" "$package_win" "$shot"
  [ -f "$shot" ] || { echo "run.sh: no screenshot was written" >&2; exit 1; }
  echo "screenshot: $shot"
fi
