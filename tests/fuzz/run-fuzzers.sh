#!/usr/bin/env bash
# Builds the fuzz configuration with clang in BUILD_DIR and runs each fuzzer (or only NAME)
# for SECONDS, starting from its seed corpus tests/fuzz/corpus/<name>/ when there is one.
# Exit status 0 when no fuzzer found a fault.
set -euo pipefail
build=${1:?build dir}; seconds=${2:-5}; only=${3:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v clang++ >/dev/null; then echo "clang++ missing: fuzzers not run"; exit 0; fi
# The fuzz preset of CMakePresets.json, in BUILD_DIR.
(cd "$src" && cmake --preset fuzz -B "$build" >/dev/null)
cmake --build "$build" -j"$(nproc)" --target fuzzers >/dev/null
# An undefined-behaviour report stops a fuzzer like a crash does.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
status=0
for bin in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  [ -z "$only" ] || [ "$name" = "$only" ] || continue
  work="$build/fuzz-work/$name"; mkdir -p "$work"
  seeds=()
  [ -d "$src/tests/fuzz/corpus/$name" ] && seeds=("$src/tests/fuzz/corpus/$name")
  echo "== $name for ${seconds}s"
  if ! (cd "$work" && "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 "$work" "${seeds[@]}" \
        > "$work/log.txt" 2>&1); then
    echo "$name found a fault:"; tail -40 "$work/log.txt"; status=1
  else
    grep -E '^#[0-9]+.*DONE' "$work/log.txt" | tail -1 || true
  fi
done
exit $status
