#!/usr/bin/env bash
# Builds every program (drill program, selector, tools) and the example courses, then starts the
# drill program on the example courses in this terminal.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAVO_TESTS=OFF -DPAVO_BENCH=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)"
# The configuration file is read from the current directory, the courses from the same place.
cd "$here/build/examples/courses"
exec "$here/build/drill/pavocai" "$@"
