#!/usr/bin/env bash
# How long the drill program in its window takes to end when its X server goes away: Xvfb is
# killed (SIGKILL, as a crashed server) at a random moment while the program waits in the name
# field or in the main menu of a copy of the example courses, RUNS times (default 20). Prints
# each run's time from the kill to the program's end, its exit status (129 expected) and what
# dbftool check says of the grade table, then the minimum, median and maximum.
#
#   bench/window/display_loss.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [RUNS]}" && pwd)
runs=${2:-20}
drill="$build/drill/pavocai"
dbftool="$build/tools/dbftool/dbftool"
for f in "$drill" "$dbftool" "$build/examples/courses/PAVO.TIT"; do
  [ -e "$f" ] || { echo "missing $f: build the programs and the examples first" >&2; exit 2; }
done
command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
  { echo "needs Xvfb and xdotool (scripts/deps.sh --tests)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
times=()
for run in $(seq "$runs"); do
  dir="$work/run$run"
  cp -r "$build/examples/courses" "$dir"
  # Started from a subshell, so that this shell does not report the server's death.
  xvfb=$(Xvfb :78 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & echo $!)
  sleep 1
  (cd "$dir" && DISPLAY=:78 PAVO_DISPLAY=window exec "$drill" . >/dev/null 2>"$dir/err") &
  drill_pid=$!
  sleep 1.5
  # Odd runs go on to the name field of a new student, even ones wait in the course description.
  if (( run % 2 )); then
    DISPLAY=:78 xdotool search --sync --name PAVO windowfocus --sync key Return >/dev/null 2>&1
    sleep 0.5
    DISPLAY=:78 xdotool key Return >/dev/null 2>&1
  fi
  sleep "0.$(( RANDOM % 10 ))"
  start=$(date +%s%N)
  kill -KILL "$xvfb"
  status=0
  wait "$drill_pid" || status=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  while kill -0 "$xvfb" 2>/dev/null; do sleep 0.1; done
  check="no grade table"
  [ -f "$dir/SEITODB.DBF" ] && check=$("$dbftool" check "$dir/SEITODB.DBF" "$dir/SEITODB.NDX" >/dev/null 2>&1 && echo consistent || echo INCONSISTENT)
  echo "run $run: ended after $ms ms, status $status, grade table $check"
  times+=("$ms")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
  printf "%d runs: min %d ms, median %d ms, max %d ms\n", NR, t[1], t[int((NR + 1) / 2)], t[NR] }'
