#!/usr/bin/env bash
# Quick self-check of the end-to-end support under Wine (no display needed): a tool folder from
# scripts/install-tools.sh runs Debian's aapt, adb and apktool the way the tool calls them, through
# cmd.exe, on packages from make_apks.sh, with adb talking to fake_adb_server.py.
# usage: check_tools.sh [BUILDDIR]    (a Windows x86_64 build with the target bridge built;
#                                      default $QVAPK_BUILD_DIR)
# It uses its own Wine prefix ($QVAPK_CHECK_WINEPREFIX, default ~/.cache/qvapk-wine-check) and
# stops that prefix's wineserver and the fake servers it started when it ends. QVAPK_CHECK_KEEP=1
# keeps its work folder for a look afterwards.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-${QVAPK_BUILD_DIR:-}}
[ -n "$build" ] || { echo "usage: check_tools.sh BUILDDIR (or set QVAPK_BUILD_DIR)" >&2; exit 2; }
build=$(cd "$build" && pwd) || exit 2

# Wine turns Unix names into Windows ones by the locale's character set; the paths below hold
# Chinese characters.
export LC_ALL=C.UTF-8
export WINEPREFIX=${QVAPK_CHECK_WINEPREFIX:-$HOME/.cache/qvapk-wine-check}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  "$wineserver" -k 2>/dev/null
  if [ -n "${QVAPK_CHECK_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() {
  failed=$((failed + 1)); echo "FAIL $1"
  shift
  for f in "$@"; do [ -f "$f" ] && sed 's/^/     | /' "$f" | head -20; done
  return 0
}
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# A port nobody listens on, for each fake server.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# start_server NAME PORT ARGS...: starts a fake adb server and waits until it listens.
start_server() {
  local name=$1 port=$2; shift 2
  python3 "$here/fake_adb_server.py" --port "$port" --log "$work/$name.log" \
    --pidfile "$work/$name.pid" --timeout 300 "$@" >/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -f "$work/$name.pid" ] && return 0; sleep 0.05; done
  echo "fake adb server $name did not start" >&2
  exit 1
}

# run NAME LINES...: runs the lines as a batch file through Wine's cmd.exe in $work/run, with
# stdout and stderr kept in NAME.out and NAME.err. Paths go in through the environment
# (%TOOL%, %PKG%, ...): a batch file is read in the console code page, the environment is not.
run() {
  local name=$1; shift
  { echo '@echo off'; printf '%s\n' "$@"; } | sed 's/$/\r/' > "$work/$name.bat"
  (cd "$work/run" && "$wine" cmd.exe /c "$(winpath "$work/$name.bat")" \
     >"$work/$name.out" 2>"$work/$name.err")
}

t0=$(date +%s.%N)
mkdir -p "$work/run" "$work/apks"
"$here/make_apks.sh" "$work/apks" || { echo "make_apks.sh failed"; exit 1; }
# The tool and a package in folders whose names have a blank and Chinese characters.
tool="$work/工具 folder"
"$root/scripts/install-tools.sh" "$tool" "$build" 2>"$work/install.err" ||
  { cat "$work/install.err"; exit 1; }
mkdir -p "$work/中文 包"
cp "$work/apks/chinese.apk" "$work/中文 包/演示 程序.apk"
export TOOL PKG QVAPK_TOOLS_HOME=$work/home
TOOL=$(winpath "$tool")
PKG=$(winpath "$work/中文 包/演示 程序.apk")
t1=$(date +%s.%N)

# A running wineserver keeps the prefix warm; wineboot's helpers must not hold our pipes.
"$wineserver" -p >/dev/null 2>&1 </dev/null
"$wine" wineboot >/dev/null 2>&1 </dev/null

# aapt: badging output into a file exactly as aapt prints it on Linux, exit code kept.
lines=()
names=()
for apk in "$work"/apks/*.apk "$work/中文 包/演示 程序.apk"; do
  n=${#names[@]}
  names+=("$apk")
  aapt dump badging "$apk" > "$work/expect$n.txt" 2>/dev/null
  export "APK$n=$(winpath "$apk")"
  lines+=("cmd.exe /c \"\"%TOOL%\\apk\\aapt.exe\" dump badging \"%APK$n%\">badging$n.txt\""
          "echo %errorlevel%>badging$n.rc")
done
run aapt "${lines[@]}"
for n in "${!names[@]}"; do
  label="aapt dump badging $(basename "${names[$n]}")"
  if [ "$(tr -d '\r' <"$work/run/badging$n.rc" 2>/dev/null)" = 0 ] && [ -s "$work/expect$n.txt" ] &&
     cmp -s "$work/expect$n.txt" "$work/run/badging$n.txt"; then
    pass "$label"
  else
    diff "$work/expect$n.txt" "$work/run/badging$n.txt" > "$work/badging$n.diff" 2>&1
    fail "$label" "$work/badging$n.diff" "$work/aapt.err"
  fi
done

run aapt-missing "cmd.exe /c \"\"%TOOL%\\apk\\aapt.exe\" dump badging \"%TOOL%\\none.apk\">missing.txt\""
rc=$?
if [ $rc != 0 ] && grep -q 'none.apk' "$work/aapt-missing.err"; then
  pass "aapt on a missing package: its exit code ($rc) and its stderr come through"
else
  fail "aapt on a missing package: exit code $rc" "$work/aapt-missing.err"
fi

run aapt-pipe "\"%TOOL%\\apk\\aapt.exe\" dump badging \"%PKG%\" | find \"application-label\""
if grep -q "^application-label:'演示程序'" "$work/aapt-pipe.out"; then
  pass "aapt output through a pipe"
else
  fail "aapt output through a pipe" "$work/aapt-pipe.out" "$work/aapt-pipe.err"
fi

# adb against fake servers: device AB12 that accepts installs, AB12 that refuses them, and two
# devices of which one is unauthorized.
good=$(free_port) bad=$(free_port) two=$(free_port)
start_server good "$good" --device AB12:device --install-result Success
start_server bad "$bad" --device AB12:device \
  --install-result 'Failure [INSTALL_FAILED_VERSION_DOWNGRADE]'
start_server two "$two" --device AB12:device --device CD34:unauthorized
export ANDROID_ADB_SERVER_PORT=$good

run devices 'cmd.exe /c ""%TOOL%\adb\adb.exe" devices>list_1.txt"' \
  "set ANDROID_ADB_SERVER_PORT=$two" \
  'cmd.exe /c ""%TOOL%\adb\adb.exe" devices>list_2.txt"'
if [ "$(cat "$work/run/list_1.txt" 2>/dev/null)" = "$(printf 'List of devices attached\nAB12\tdevice')" ]; then
  pass "adb devices lists AB12"
else
  fail "adb devices lists AB12" "$work/run/list_1.txt" "$work/devices.err"
fi
if grep -q "^CD34	unauthorized$" "$work/run/list_2.txt" 2>/dev/null; then
  pass "adb devices follows ANDROID_ADB_SERVER_PORT set under Windows"
else
  fail "adb devices follows ANDROID_ADB_SERVER_PORT set under Windows" "$work/run/list_2.txt"
fi

size=$(stat -c %s "$work/中文 包/演示 程序.apk")
run install-ok 'cmd.exe /c ""%TOOL%\adb\adb.exe" install "%PKG%""'
rc=$?
if [ $rc = 0 ] && grep -q Success "$work/install-ok.out" &&
   grep -q "install received $size of $size bytes" "$work/good.log"; then
  pass "adb install sends the package and reports Success"
else
  fail "adb install: exit code $rc" "$work/install-ok.out" "$work/install-ok.err" "$work/good.log"
fi
run install-bad "set ANDROID_ADB_SERVER_PORT=$bad" 'cmd.exe /c ""%TOOL%\adb\adb.exe" install "%PKG%""'
rc=$?
if [ $rc != 0 ] && grep -q 'INSTALL_FAILED_VERSION_DOWNGRADE' "$work/install-bad.err"; then
  pass "adb install failure: exit code $rc and adb's message"
else
  fail "adb install failure: exit code $rc" "$work/install-bad.out" "$work/install-bad.err"
fi

run reboot 'cmd.exe /c ""%TOOL%\adb\adb.exe" reboot"' \
  'cmd.exe /c ""%TOOL%\adb\adb.exe" reboot recovery"' \
  'cmd.exe /c ""%TOOL%\adb\adb.exe" reboot bootloader"'
if [ "$(grep '^reboot:' "$work/good.log" | tr '\n' ' ')" = "reboot: reboot:recovery reboot:bootloader " ]; then
  pass "adb reboot, reboot recovery, reboot bootloader reach the server"
else
  fail "adb reboot" "$work/good.log" "$work/reboot.err"
fi

# apktool through its batch file, into a folder that does not exist yet.
run apktool 'cmd.exe /c ""%TOOL%\apk\apktool.bat" d -f "%PKG%" "%TOOL%\FBY""'
rc=$?
if [ $rc = 0 ] && [ -f "$tool/FBY/AndroidManifest.xml" ] &&
   grep -q '演示程序' "$tool/FBY/res/values/strings.xml" 2>/dev/null; then
  pass "apktool d -f decodes the package into FBY"
else
  fail "apktool d -f: exit code $rc" "$work/apktool.out" "$work/apktool.err"
fi
if [ -e "$QVAPK_TOOLS_HOME/.local/share/apktool/framework/1.apk" ]; then
  pass "apktool keeps its files in QVAPK_TOOLS_HOME"
else
  fail "apktool's files are not in QVAPK_TOOLS_HOME"
fi
t2=$(date +%s.%N)

awk -v a="$t0" -v b="$t1" -v c="$t2" \
  'BEGIN { printf "times: packages and tool folder %.1f s, checks under Wine %.1f s\n", b - a, c - b }'
echo "$passed passed, $failed failed"
[ $failed = 0 ]
