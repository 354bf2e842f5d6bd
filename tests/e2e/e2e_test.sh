#!/usr/bin/env bash
# End to end with the real tools, under Wine and a virtual display: real signed packages (and
# damaged ones), tool folders whose aapt, adb and apktool are Debian's behind the bridge, fake
# adb servers for the devices, and the tests of tests/win/e2e_guitest.cpp, which read the
# packages in-process, poll devices, install, decompile, and start the real program on a package
# for a screenshot. The screenshots' pixels are checked here.
# usage: e2e_test.sh [BUILDDIR]
#   BUILDDIR: a Windows x86_64 build with qvapk, zipx, bridge and gui_tests built
#             (default build/win64).
# It uses its own Wine prefix ($QVAPK_E2E_WINEPREFIX, default ~/.cache/qvapk-wine-e2e) in a
# session of scripts/wine-session.sh (its own Xvfb and wineserver, stopped when the tests end),
# and stops the fake servers when it ends.
# QVAPK_E2E_KEEP=1 keeps the work folder (screenshots among it) for a look afterwards.
# QVAPK_E2E_FIGURE_REPEAT=N runs only the package-read figure, N times, and prints its median.
# QVAPK_E2E_FILTER=PATTERN runs only the tests that match it (a gtest filter), without the
# screenshot checks.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd) || exit 2
for f in tool/qvapk.exe tool/zip/zip.exe bridge/bridge.exe tests/win/gui_tests.exe; do
  [ -f "$build/$f" ] || { echo "e2e_test.sh: $build/$f is missing; build it first" >&2; exit 2; }
done

# Wine turns Unix names into Windows ones by the locale's character set; paths below hold
# Chinese characters.
export LC_ALL=C.UTF-8
export WINEPREFIX=${QVAPK_E2E_WINEPREFIX:-$HOME/.cache/qvapk-wine-e2e}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64

work=$(mktemp -d)
server_pids=()
cleanup() {
  for p in "${server_pids[@]}"; do kill "$p" 2>/dev/null; done
  if [ -n "${QVAPK_E2E_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

winpath() { local p=${1//\//\\}; echo "Z:$p"; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
t0=$(date +%s.%N)

# --- Packages and what the tool must find in them ---------------------------------------------
data=$work/data
"$here/make_apks.sh" "$data" || { echo "make_apks.sh failed"; exit 1; }
packages="demo chinese apostrophe adaptive demo-v4 korean-en korean-zh"
damaged="truncated notzip badend"
size=$(stat -c %s "$data/demo.apk")
head -c $((size / 2)) "$data/demo.apk" > "$data/truncated.apk"
printf 'This is no archive.\n' > "$data/notzip.apk"
# The end record names a central directory that starts past the end of the file.
python3 - "$data/demo.apk" "$data/badend.apk" <<'PY'
import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
e = b.rfind(b'PK\x05\x06')
struct.pack_into('<I', b, e + 16, len(b) + 4096)
open(sys.argv[2], 'wb').write(b)
PY

# The label and the icon entry as the tool must cut them from aapt's output (up to a zero byte):
# from the line that begins with "application: label='", the label up to the last "' icon='", the
# icon up to the line's last apostrophe and before any "' banner='". The label goes to GBK with
# "?" for each character GBK lacks (empty when not UTF-8). The icon is looked for under its name
# as aapt printed it, then under the GBK form of that name; an icon name that GBK cannot hold is
# not looked for at all, so such a package opens without its icon and without a box. The icon's
# bytes as unzip gives them, and the error code -2 where unzip finds no such entry.
for name in $packages $damaged; do
  aapt dump badging "$data/$name.apk" > "$data/$name.badging" 2>/dev/null
  names=$(python3 - "$data/$name.badging" "$data/$name.label" <<'PY'
import sys
text = open(sys.argv[1], 'rb').read().split(b'\0')[0]
key = b"application: label='"
line = next((l.rstrip(b'\r')[len(key):] for l in text.split(b'\n') if l.startswith(key)), b'')
label, sep, icon = line.rpartition(b"' icon='")
if not sep:
    label, icon = line[:max(line.rfind(b"'"), 0)], b''
icon = icon[:icon.rfind(b"'")].split(b"' banner='")[0] if b"'" in icon else b''
try:
    label = label.decode('utf-8').encode('gbk', errors='replace')
except UnicodeError:
    label = b''
icon = icon or b'res/drawable-hdpi/icon.png'
try:
    gbk = icon.decode('utf-8').encode('gbk')
except UnicodeError:
    gbk = b''
open(sys.argv[2], 'wb').write(label)
sys.stdout.buffer.write(icon + b'\n' + gbk + b'\n')
PY
)
  { read -r icon; read -r gbk; } <<<"$names"
  if [ -z "$gbk" ]; then
    : > "$data/$name.icon"
    : > "$data/$name.code"
  elif unzip -p "$data/$name.apk" "$icon" > "$data/$name.icon" 2>/dev/null ||
       { [ "$gbk" != "$icon" ] && unzip -p "$data/$name.apk" "$gbk" > "$data/$name.icon" 2>/dev/null; }; then
    : > "$data/$name.code"
  else
    : > "$data/$name.icon"
    echo -2 > "$data/$name.code"
  fi
done

# --- Tool folders ------------------------------------------------------------------------------
tool=$work/tool
tool_cn="$work/QV 工具"
# Korean: characters that GBK lacks, for the tool's folder and for a package's.
tool_ko="$work/도구"
for t in "$tool" "$tool_cn" "$tool_ko"; do
  "$root/scripts/install-tools.sh" "$t" "$build" || exit 1
  cp "$build/tool/qvapk.exe" "$t/"
done
mkdir -p "$work/中文 包" "$work/out" "$work/bin" "$work/home"
cp "$data/chinese.apk" "$work/中文 包/演示 程序.apk"
mkdir -p "$work/한국어"
cp "$data/demo.apk" "$work/한국어/데모 앱.apk"
# The screenshot program: ImageMagick's import behind the bridge.
cp "$build/bridge/bridge.exe" "$work/bin/shot.exe"
printf '#!/bin/bash\nexec import -window root "$1"\n' > "$work/bin/shot.sh"

export QVAPK_TOOLS_HOME=$work/home
export QVAPK_E2E_TOOL QVAPK_E2E_TOOL_CN QVAPK_E2E_TOOL_KO QVAPK_E2E_DATA QVAPK_E2E_CN_PACKAGE \
  QVAPK_E2E_KO_PACKAGE QVAPK_E2E_OUT QVAPK_E2E_SHOT QVAPK_E2E_PACKAGES QVAPK_E2E_DAMAGED
QVAPK_E2E_TOOL=$(winpath "$tool")
QVAPK_E2E_TOOL_CN=$(winpath "$tool_cn")
QVAPK_E2E_DATA=$(winpath "$data")
QVAPK_E2E_TOOL_KO=$(winpath "$tool_ko")
QVAPK_E2E_CN_PACKAGE=$(winpath "$work/中文 包/演示 程序.apk")
QVAPK_E2E_KO_PACKAGE=$(winpath "$work/한국어/데모 앱.apk")
QVAPK_E2E_OUT=$(winpath "$work/out")
QVAPK_E2E_SHOT=$(winpath "$work/bin/shot.exe")
QVAPK_E2E_PACKAGES="$packages $damaged"
QVAPK_E2E_DAMAGED=$damaged

# --- Fake adb servers --------------------------------------------------------------------------
# start_server NAME ARGS...: a fake server on a port of its own, exported as QVAPK_E2E_ADB_NAME.
start_server() {
  local name=$1; shift
  local port
  port=$(free_port)
  python3 "$here/fake_adb_server.py" --port "$port" --log "$work/adb-$name.log" \
    --pidfile "$work/adb-$name.pid" --timeout 1200 "$@" >/dev/null 2>&1 &
  server_pids+=($!)
  for _ in $(seq 100); do [ -f "$work/adb-$name.pid" ] && break; sleep 0.05; done
  [ -f "$work/adb-$name.pid" ] || { echo "fake adb server $name did not start" >&2; exit 1; }
  export "QVAPK_E2E_ADB_$name=$port"
}
start_server NONE
start_server ONE --device AB12:device
start_server TWO --device AB12:device --device CD34:device
start_server UNAUTHORIZED --device AB12:unauthorized
start_server MIXED --device AB12:device --device CD34:unauthorized
start_server INSTALL_FAIL --device AB12:device \
  --install-result 'Failure [INSTALL_FAILED_VERSION_DOWNGRADE]'
export QVAPK_E2E_ADB_ONE_LOG
QVAPK_E2E_ADB_ONE_LOG=$(winpath "$work/adb-ONE.log")
# Anything that runs adb without a port of its own meets the empty server, never a real one.
export ANDROID_ADB_SERVER_PORT=$QVAPK_E2E_ADB_NONE
t1=$(date +%s.%N)

# --- The tests ---------------------------------------------------------------------------------
# In a Wine session of its own (always its own Xvfb, a wineserver, the fonts), which ends with the
# tests; the session's start counts into the tests' time.
passed=0 failed=0
repeat=${QVAPK_E2E_FIGURE_REPEAT:-1}
filter=${QVAPK_E2E_FILTER:-'*E2E*'}
[ "$repeat" -gt 1 ] && filter='E2E.Figure*'
cd "$work" || exit 1
QVAPK_NO_XVFB=0 "$root/scripts/wine-session.sh" \
  timeout 900 "$wine" "$build/tests/win/gui_tests.exe" --gtest_filter="$filter" \
  --gtest_repeat="$repeat" </dev/null 2>&1 |
  tr -d '\r' > "$work/gtest.log"
rc=${PIPESTATUS[0]}
# One line per test: "[       OK ] name (N ms)", "[  FAILED  ] name (N ms)", "[  SKIPPED ] ...".
results=$(grep -E '^\[ +(OK|FAILED|SKIPPED) +\] .*\([0-9]+ ms\)$' "$work/gtest.log")
sed -E 's/^\[ +OK +\]/ok  /; s/^\[ +(FAILED|SKIPPED) +\]/FAIL/; s/, where GetParam.*//; s/ \([0-9]+ ms\)$//' <<<"$results"
gtest_ok=$(grep -cE '^\[ +OK' <<<"$results")
gtest_failed=$(grep -cE '^\[ +(FAILED|SKIPPED)' <<<"$results")
grep -E '^figure:' "$work/gtest.log"
if [ "$repeat" -gt 1 ]; then
  grep -E '^figure: ReadApkInfo' "$work/gtest.log" | awk '{ print $NF }' | sort -n |
    awk '{ r[NR] = $1 }
         END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
               printf "figure: ReadApkInfo to aapt alone, median ratio %.2f of %d\n", m, NR }'
fi
passed=$((passed + gtest_ok))
failed=$((failed + gtest_failed))
if [ "$rc" != 0 ] || [ "$gtest_ok" = 0 ]; then
  [ "$gtest_failed" = 0 ] && failed=$((failed + 1))
  grep -E -B2 -A12 'Failure$|FAILED|error' "$work/gtest.log" | head -n 150
  [ "$rc" = 124 ] && echo "FAIL the Windows tests did not end within 900 s"
fi

# The screenshots of the real program.
shot() {  # shot CASE ICON_FILE
  local png=$work/out/$1.png icon=-
  [ -s "$2" ] && icon=$2
  if [ ! -f "$png" ] || [ ! -f "$work/out/$1.origin" ]; then
    echo "FAIL $1: no screenshot"
    failed=$((failed + 1))
    return
  fi
  local out
  out=$(python3 "$here/check_shot.py" "$png" "$work/out/$1.origin" "$root/assets/background.jpg" \
        "$root/assets/tile.bmp" "$icon" "$1")
  echo "$out"
  passed=$((passed + $(grep -c '^ok' <<<"$out")))
  failed=$((failed + $(grep -c '^FAIL' <<<"$out")))
}
if [ "$repeat" = 1 ] && [ "$filter" = '*E2E*' ]; then
  shot demo "$data/demo.icon"
  shot chinese-folders "$data/chinese.icon"
  shot korean-package "$data/demo.icon"
  shot korean-tool "$data/demo.icon"
fi
t2=$(date +%s.%N)

awk -v a="$t0" -v b="$t1" -v c="$t2" \
  'BEGIN { printf "times: setup %.1f s, tests %.1f s\n", b - a, c - b }'
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
