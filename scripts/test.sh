#!/usr/bin/env bash
# Builds the three configurations and runs every test: the portable code natively (with
# sanitizers), the Windows code under Wine with a virtual display, and the fuzzer for a minute.
# Installs what it needs first when run as root on Debian.
#   scripts/test.sh
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
export HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
FUZZ_SECONDS=${QVAPK_FUZZ_SECONDS:-60}
logs=$ROOT/build/logs
mkdir -p "$logs"
summary=()
failed=0
total_passed=0
total_failed=0

step() {  # step NAME LOG COMMAND...: runs quietly, shows the log's tail when it fails
  local name=$1 log=$2; shift 2
  echo "== $name"
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "== $name FAILED (log: $log)"
    return 1
  fi
}

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  step "setup" "$logs/setup.log" scripts/setup-debian.sh || exit 1
fi
step "MinGW dependencies" "$logs/deps.log" scripts/build-mingw-deps.sh || exit 1

check() {  # check NAME COMMAND...: one pass or failure; its last line goes to the summary
  local name=$1; shift
  if step "$name" "$logs/$name.log" "$@"; then
    total_passed=$((total_passed + 1))
  else
    total_failed=$((total_failed + 1))
    failed=1
  fi
  summary+=("$(tail -n 1 "$logs/$name.log")")
}

check layers scripts/check-layers.sh
check format scripts/check-format.sh

for preset in host win64 win32 fuzz; do
  step "configure $preset" "$logs/configure-$preset.log" cmake --preset "$preset" || exit 1
  step "build $preset" "$logs/build-$preset.log" cmake --build --preset "$preset" -j "$(nproc)" || exit 1
done
check shipped scripts/check-shipped.sh build/win32

failed_output() {  # failed_output LOG: what each failed test printed, lines cut short
  awk '/\*\*\*(Failed|Exception|Timeout)|Not Run/ { keep = 1; print substr($0, 1, 200); next }
       /^ *[0-9]+\/[0-9]+ Test|^[0-9]+% tests passed/ { keep = 0 }
       keep { print substr($0, 1, 300) }' "$1" | head -n 120
}

# True when every failed test of the log ended without a verdict of its own: the program gave no
# "[  FAILED  ]" line and was not cut off at its time limit. Under Wine a program now and then
# ends so, by the emulator and not by the test.
failed_without_verdict() {  # failed_without_verdict LOG
  awk '/\*\*\*(Failed|Exception)/ { keep = 1; blocks++; next }
       /\*\*\*Timeout|Not Run/ { verdict = 1 }
       /^ *[0-9]+\/[0-9]+ Test|^[0-9]+% tests passed/ { keep = 0 }
       keep && /\[  FAILED  \]/ { verdict = 1 }
       END { exit !(blocks > 0 && !verdict) }' "$1"
}

summary_line() {  # summary_line LOG: ctest's "N% tests passed, ..." line, empty without one
  grep -E '^[0-9]+% tests passed' "$1" | tail -n 1
}

ctest_counts() {  # ctest_counts LOG: "PASSED FAILED" from ctest's summary line; false without one
  local line
  line=$(summary_line "$1")
  [ -n "$line" ] || return 1
  sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2 \1/' <<<"$line" |
    awk '{ print $1 - $2, $2 }'
}

# Runs a ctest command into LOG and shows its test lines and summary; returns ctest's status.
run_shown() {  # run_shown LOG COMMAND...
  local log=$1; shift
  # No "|| true" here: under pipefail it would run after a failed ctest and leave PIPESTATUS at 0.
  "$@" 2>&1 | tee "$log" | grep -E '^(\s*[0-9]+/[0-9]+ Test|[0-9]+% tests passed|The following|\s+[0-9]+ - )'
  return "${PIPESTATUS[0]}"
}

run_ctest() {  # run_ctest NAME RETRY COMMAND...: runs ctest, keeps its summary line
  # RETRY=retry: failed tests that ended without a verdict of their own run once more, and the
  # run says so; a test that failed an assertion or its time limit is never run again.
  local name=$1 retry=$2; shift 2
  echo "== tests: $name"
  local out=$logs/ctest-$name.log
  run_shown "$out" "$@"
  local rc=$?
  local counts passed fails
  if ! counts=$(ctest_counts "$out"); then
    summary+=("$name: no test summary (exit $rc)")
    total_failed=$((total_failed + 1))
    [ "$rc" = 0 ] || { failed_output "$out"; failed=1; }
    return
  fi
  read -r passed fails <<<"$counts"
  summary+=("$(summary_line "$out")")
  if [ "$rc" != 0 ]; then
    failed_output "$out"
    if [ "$retry" = retry ] && failed_without_verdict "$out"; then
      echo "== tests: $name, once more: $fails failed without a verdict of their own"
      local again=$logs/ctest-$name-again.log
      run_shown "$again" "$@" --rerun-failed
      rc=$?
      local again_passed again_fails
      if counts=$(ctest_counts "$again"); then
        read -r again_passed again_fails <<<"$counts"
        summary+=("$name, once more: $(summary_line "$again")")
        passed=$((passed + again_passed))
        fails=$again_fails
      else
        summary+=("$name, once more: no test summary (exit $rc)")
        rc=1
      fi
      [ "$rc" = 0 ] || failed_output "$again"
    fi
    [ "$rc" = 0 ] || failed=1
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + fails))
}

run_ctest host once ctest --preset host -j "$(nproc)" --timeout 300
run_ctest wine retry scripts/wine-session.sh ctest --preset win64 -j 4 --timeout 300

echo "== tests: end to end (real aapt, adb and apktool)"
tests/e2e/e2e_test.sh build/win64 >"$logs/e2e.log" 2>&1
e2e_rc=$?
grep -E '^(FAIL|figure:|times:)' "$logs/e2e.log"
line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$logs/e2e.log" | tail -n 1)
if [ -n "$line" ]; then
  summary+=("e2e: $line")
  read -r e2e_passed _ e2e_failed _ <<<"$line"
  total_passed=$((total_passed + e2e_passed))
  total_failed=$((total_failed + e2e_failed))
else
  summary+=("e2e: no summary (exit $e2e_rc)")
  total_failed=$((total_failed + 1))
fi
if [ "$e2e_rc" != 0 ]; then
  grep -E -A12 'Failure$' "$logs/e2e.log" | head -n 60
  tail -n 20 "$logs/e2e.log"
  failed=1
fi

echo "== fuzzing the ZIP reader for ${FUZZ_SECONDS}s"
fuzzer=$ROOT/build/fuzz/fuzz/zip_reader/fuzz_zip_reader
if [ -x "$fuzzer" ]; then
  corpus=$(mktemp -d)
  cp "$ROOT"/fuzz/zip_reader/corpus/* "$corpus"/ 2>/dev/null || true
  if "$fuzzer" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$corpus" >"$logs/fuzz.log" 2>&1; then
    runs=$(grep -E 'stat::number_of_executed_units' "$logs/fuzz.log" | awk '{print $2}')
    echo "fuzz: ${runs:-?} inputs, no crash"
    total_passed=$((total_passed + 1))
  else
    tail -n 40 "$logs/fuzz.log"
    echo "fuzz: CRASH (log: $logs/fuzz.log)"
    total_failed=$((total_failed + 1))
    failed=1
  fi
  rm -rf "$corpus"
else
  echo "fuzz: no fuzz target built"
fi

echo
echo "== summary"
for s in "${summary[@]}"; do echo "$s"; done
echo "total: $total_passed passed, $total_failed failed"
exit $failed
