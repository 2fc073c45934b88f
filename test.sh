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
cd "$here"  # the builds are the presets plain and sanitize of CMakePresets.json
for variant in plain sanitize; do
  echo "== $variant build"
  cmake --preset "$variant" >/dev/null
  cmake --build --preset "$variant" -j"$jobs"
  echo "== $variant tests"
  ctest --preset "$variant" -j"$jobs"
done
"$here/scripts/check_style.sh" "$here/build-test-plain"  # the style of the changed files
