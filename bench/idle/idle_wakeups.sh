#!/usr/bin/env bash
# What the drill program costs while it waits for a key: CPU time and the number of times it
# woke up, read from /proc over SECONDS (default 60), in the terminal (tmux) and in the window
# (under Xvfb, without a sound device; xdotool types its keys).
#
#   bench/idle/idle_wakeups.sh BUILD_DIR [SECONDS] [tty|window|tty-name|window-name]...
#
# tty and window wait in the main menu: the example courses are copied with grade recording
# off and a course description of only its title line, so the program goes straight to the
# main menu without a key. tty-name and window-name wait in the name field of a new student,
# the cursor blinking: the example courses as they are, two Returns after the start.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [SECONDS] [tty|window]...}" && pwd)
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
displays=("$@")
[ ${#displays[@]} -gt 0 ] || displays=(tty window tty-name window-name)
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
mkdir "$work/name"
cp "$courses"/* "$work/name/"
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
  sleep 3  # start-up done, the screen drawn
  read -r t0 s0 < <(sample "$pid")
  sleep "$seconds"
  read -r t1 s1 < <(sample "$pid")
  local threads
  threads=$(ls /proc/"$pid"/task | wc -l)
  awk -v n="$name" -v t=$(( t1 - t0 )) -v s=$(( s1 - s0 )) -v sec="$seconds" \
      -v hz="$clock_ticks" -v th="$threads" 'BEGIN {
    printf "%-11s %3d s idle: CPU %.2f s (%.3f%% of a core), %d wake-ups (%.2f a second), %d threads\n",
           n, sec, t / hz, 100 * t / hz / sec, s, s / sec, th }'
}

# The name field: past the course description and the list of names to a new name.
to_name_field() {
  local send_return=$1
  sleep 2
  $send_return
  sleep 1
  $send_return
}

for display in "${displays[@]}"; do
  dir=$work
  case "$display" in
    *-name) dir=$work/name ;;
  esac
  case "$display" in
    tty|tty-name)
      tmux -L idle-bench kill-server 2>/dev/null || true
      tmux -L idle-bench new-session -d -x 80 -y 25 -e TERM=tmux-256color \
        "cd '$dir' && exec '$drill' ."
      sleep 0.5
      [ "$display" = tty-name ] && to_name_field "tmux -L idle-bench send-keys Enter"
      measure "$display" "$(tmux -L idle-bench display -p '#{pane_pid}')"
      tmux -L idle-bench kill-server
      ;;
    window|window-name)
      command -v Xvfb >/dev/null || { echo "window: Xvfb is not installed (scripts/deps.sh --tests)" >&2; continue; }
      Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      sleep 1
      (cd "$dir" && DISPLAY=:77 PAVO_DISPLAY=window exec "$drill" . >/dev/null 2>"$work/window.err") &
      window_pid=$!
      [ "$display" = window-name ] && to_name_field "env DISPLAY=:77 xdotool search --name PAVO windowfocus --sync key Return"
      measure "$display" "$window_pid"
      kill "$window_pid" 2>/dev/null; wait "$window_pid" 2>/dev/null || true
      kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
      window_pid="" xvfb_pid=""
      ;;
    *) echo "unknown display $display (tty, window, tty-name or window-name)" >&2; exit 2 ;;
  esac
done
