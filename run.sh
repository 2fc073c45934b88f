#!/usr/bin/env bash
# Builds the programs and starts the drill program on the example courses in this terminal.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAVO_TESTS=OFF -DPAVO_BENCH=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target pavocai pavocourse examples
# The configuration file is read from the current directory, the courses from the same place.
cd "$here/build/examples/courses"
exec "$here/build/drill/pavocai" "$@"
