#!/usr/bin/env bash
# Kills headless drill programs (at random moments, and while a result box is shown), first
# starts, dbftool pack and a 100,000-row dbftool append with SIGKILL, each kind in a process of
# its own, and prints the figures of each kind: runs, records expected, records found (the
# records lost are the difference), pairs consistent.
#   bench/grades/crash-runs.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-test-plain}
runs=${2:-200}
tests="$build/tests/drill/drill_tests"
[ -x "$tests" ] || { echo "build the tests first: $tests is missing" >&2; exit 1; }
out=$(mktemp -d)
run() {  # NAME FILTER VARIABLES...
  local name=$1 filter=$2
  shift 2
  env "$@" "$tests" --gtest_filter="$filter" >"$out/$name.log" 2>&1 || echo "$name: FAILED (see $out/$name.log)"
}
run lessons 'GradeCrash.AKilledLessonLosesNoRecordOfAFinishedCourse' PAVO_CRASH_RUNS="$runs" PAVO_CRASH_PEERS_EVERY=10 &
run box 'GradeCrash.AKillAtTheResultBoxLosesNoRecord' PAVO_CRASH_RUNS="$runs" PAVO_CRASH_PEERS_EVERY=10 &
run first 'GradeCrash.AKilledFirstStartLeavesNothingOrAPairTheNextStartUses' PAVO_CRASH_RUNS="$runs" &
run pack 'GradeCrash.AKilledPackKeepsEveryLiveRecordOnce' PAVO_CRASH_RUNS="$runs" PAVO_CRASH_PACK_RECORDS=30000 &
run append 'GradeCrash.AKilledAppendLeavesAPrefixOfItsRows' PAVO_CRASH_RUNS="${APPEND_RUNS:-20}" \
    PAVO_CRASH_APPEND_ROWS=100000 PAVO_CRASH_APPEND_LONGEST_MS="${APPEND_LONGEST_MS:-20000}" &
wait
grep -h "crash figures" "$out"/*.log
grep -h "FAILED\|Failure" "$out"/*.log | head -20 || true
echo "logs: $out"
