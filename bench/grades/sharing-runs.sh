#!/usr/bin/env bash
# Four headless drill programs on one problem directory beside a dbftool dump loop, in many
# repetitions, and two dbftool appends of 5,000 rows each at once; prints the figures.
#   bench/grades/sharing-runs.sh [BUILD_DIR] [REPETITIONS]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-test-plain}
tests="$build/tests/drill/drill_tests"
[ -x "$tests" ] || { echo "build the tests first: $tests is missing" >&2; exit 1; }
PAVO_SHARING_REPEATS=${2:-20} PAVO_SHARING_APPEND_ROWS=${ROWS:-5000} \
  "$tests" --gtest_filter='GradeSharing.FourDrill*:GradeSharing.TwoAppends*' 2>&1 |
  grep -E "sharing figures|Failure|FAILED|PASSED"
