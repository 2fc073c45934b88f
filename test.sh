#!/usr/bin/env bash
# Checks the include graph against the layers (scripts/check_layers.py), then builds and runs
# the whole test suite twice: a plain build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer. A compiler warning fails the build; the plain build is optimised
# so that the warnings only the optimiser finds show as well.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh" --tests
echo "== include layers"
python3 "$here/scripts/check_layers.py" "$here"
jobs=$(nproc)
for variant in plain sanitize; do
  dir="$here/build-test-$variant"
  flag=OFF bench=ON optimise=-O2  # the plain build also compiles the benchmarks (not run)
  [ "$variant" = sanitize ] && flag=ON bench=OFF optimise=""
  echo "== $variant build"
  cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$optimise" -DPAVO_WERROR=ON \
        -DPAVO_SANITIZE=$flag -DPAVO_BENCH=$bench >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $variant tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
done
"$here/scripts/check_style.sh" "$here/build-test-plain"  # the style of the changed files
