#!/usr/bin/env bash
# What the drill program costs while it waits in its main menu for a key: CPU time and the
# number of times it woke up, read from /proc over SECONDS (default 60), in the terminal (tmux)
# and in the window (under Xvfb, without a sound device).
#
#   bench/idle/idle_wakeups.sh BUILD_DIR [SECONDS] [tty|window]...
#
# The example courses are copied with grade recording off and a course description of only
# its title line, so the program goes straight to the main menu without a key.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [SECONDS] [tty|window]...}" && pwd)
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
displays=("$@")
[ ${#displays[@]} -gt 0 ] || displays=(tty window)
drill="$build/drill/pavocai"
course_tool="$build/tools/pavocourse/pavocourse"
courses="$build/examples/courses"
for f in "$drill" "$course_tool" "$courses/PAVO.TIT"; do
  [ -e "$f" ] || { echo "missing $f: build the programs and the examples first" >&2; exit 2; }
done

work=$(mktemp -d)
cleanup() {
  tmux -L idle-bench kill-server 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${window_pid:-}" ] && kill "$window_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$courses"/* "$work/"
here=$(cd "$(dirname "$0")" && pwd)
source_dir="$here/../../examples/courses-src"
sed 's/^成績記録＝する/成績記録＝しない/' "$source_dir/PAVOCAI1.CFG" > "$work/cfg.txt"
head -n 1 "$source_dir/pavo.dat" > "$work/dat.txt"
"$course_tool" text "$work/cfg.txt" "$work/PAVOCAI1.CFG" >/dev/null
"$course_tool" text "$work/dat.txt" "$work/pavo.dat" >/dev/null

clock_ticks=$(getconf CLK_TCK)
# utime + stime in clock ticks, and voluntary + involuntary context switches, of every thread.
sample() {
  local pid=$1 ticks=0 switches=0
  for task in /proc/"$pid"/task/*; do
    read -r -a stat < <(sed 's/^.*) //' "$task/stat")
    ticks=$(( ticks + stat[11] + stat[12] ))
    local v n
    v=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")
    n=$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$task/status")
    switches=$(( switches + v + n ))
  done
  echo "$ticks $switches"
}

measure() {
  local name=$1 pid=$2
  sleep 3  # start-up done, the main menu drawn
  read -r t0 s0 < <(sample "$pid")
  sleep "$seconds"
  read -r t1 s1 < <(sample "$pid")
  local threads
  threads=$(ls /proc/"$pid"/task | wc -l)
  awk -v n="$name" -v t=$(( t1 - t0 )) -v s=$(( s1 - s0 )) -v sec="$seconds" \
      -v hz="$clock_ticks" -v th="$threads" 'BEGIN {
    printf "%-7s %3d s idle: CPU %.2f s (%.3f%% of a core), %d wake-ups (%.2f a second), %d threads\n",
           n, sec, t / hz, 100 * t / hz / sec, s, s / sec, th }'
}

for display in "${displays[@]}"; do
  case "$display" in
    tty)
      tmux -L idle-bench kill-server 2>/dev/null || true
      tmux -L idle-bench new-session -d -x 80 -y 25 -e TERM=tmux-256color \
        "cd '$work' && exec '$drill' ."
      sleep 0.5
      measure tty "$(tmux -L idle-bench display -p '#{pane_pid}')"
      tmux -L idle-bench kill-server
      ;;
    window)
      command -v Xvfb >/dev/null || { echo "window: Xvfb is not installed (scripts/deps.sh)" >&2; continue; }
      Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      sleep 1
      (cd "$work" && DISPLAY=:77 PAVO_DISPLAY=window exec "$drill" . >/dev/null 2>"$work/window.err") &
      window_pid=$!
      measure window "$window_pid"
      kill "$window_pid" 2>/dev/null; wait "$window_pid" 2>/dev/null || true
      kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
      window_pid="" xvfb_pid=""
      ;;
    *) echo "unknown display $display (tty or window)" >&2; exit 2 ;;
  esac
done
