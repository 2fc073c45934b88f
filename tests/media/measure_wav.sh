#!/usr/bin/env bash
# Records the test melody (C D E F G A B, O6 A, the correct chime, the wrong buzz) headless into
# a WAV file and measures each tone with sox: where the sound starts and stops
# and its frequency (sign changes of the samples over the sounding time), both from sox's text
# dump of the samples. With "octaves", records every note of O1 to O6 instead and sets each
# measured frequency (a straight line fitted through the times of the sign changes) beside
# 2,457,600 Hz divided by the note's count.
# Usage: measure_wav.sh BUILD_DIR [octaves]
set -euo pipefail
build=${1:?build dir}
command -v sox >/dev/null || { echo "sox missing"; exit 1; }
wav=$(mktemp --suffix=.wav)
trap 'rm -f "$wav"' EXIT
if [ "${2:-}" = octaves ]; then
  PAVO_MEDIA_KEEP_WAV="$wav" "$build/tests/media/media_tests" \
    --gtest_filter='RecordedMusic.EveryNoteOfTheSixOctavesSoundsAtItsCountsFrequency' >/dev/null
  printf '%-5s %6s %12s %12s %9s\n' note count expected_hz measured_hz diff_hz
  k=0
  for octave in 1 2 3 4 5 6; do
    for note in C:37574 +C:35465 D:33474 +D:31596 E:29822 F:28149 +F:26569 G:25077 +G:23670 \
                A:22341 +A:21088 B:19904; do
      IFS=: read -r name lowest <<<"$note"
      count=$((lowest >> (octave - 1)))
      # Each note: 40 ms pause, then 280 ms of tone; the window stays 5 ms inside the tone.
      from=$(echo "(40 + 320 * $k + 5) / 1000" | bc -l)
      sox "$wav" -t dat - trim "$from" 0.270 2>/dev/null | awk -v name="O$octave$name" \
        -v count="$count" '
        BEGIN { n = 0 }
        /^;/ { next }
        { t = $1; v = $2
          if (prev != "" && (v > 0) != (prev > 0)) { x[n] = n; y[n] = t; n++ }
          prev = v }
        END { for (i = 0; i < n; i++) { sx += x[i]; sy += y[i] }
              mx = sx / n; my = sy / n
              for (i = 0; i < n; i++) { sxy += (x[i] - mx) * (y[i] - my); sxx += (x[i] - mx) ^ 2 }
              hz = 1 / (2 * sxy / sxx); want = 2457600 / count
              printf "%-5s %6d %12.3f %12.3f %9.3f\n", name, count, want, hz, hz - want }'
      k=$((k + 1))
    done
  done
  exit 0
fi
PAVO_MEDIA_KEEP_WAV="$wav" "$build/tests/media/media_tests" \
  --gtest_filter='FixedSounds.RecordedMelodyHasTheRightFrequenciesAndLengths' >/dev/null
echo "$(soxi -D "$wav") s, $(soxi -r "$wav") Hz"
# name, start ms, length ms (the schedule the melody should follow); the chime's two tones
# follow each other without a pause, so no window reaches past a neighbouring tone.
tones="C:40:280 D:360:280 E:680:280 F:1000:280 G:1320:280 A:1640:280 B:1960:280 O6A:2280:280
       correct1:2660:200 correct2:2860:300 wrong:3260:500"
printf '%-9s %9s %9s %12s %12s %10s\n' tone start_ms length_ms measured_start measured_len hz
for t in $tones; do
  IFS=: read -r name start length <<<"$t"
  # The window: 10 ms of silence either side where there is a pause, none at the chime's join.
  before=10; after=10
  [ "$name" = correct2 ] && before=0
  [ "$name" = correct1 ] && after=0
  from=$(echo "($start - $before) / 1000" | bc -l)
  span=$(echo "($length + $before + $after) / 1000" | bc -l)
  sox "$wav" -t dat - trim "$from" "$span" 2>/dev/null | awk -v from="$from" -v name="$name" \
    -v start="$start" -v duration="$length" '
    /^;/ { next }
    { t = $1; v = $2
      if (v != 0) { if (first == "") first = t; last = t
                    if (prev != "" && (v > 0) != (prev > 0)) changes++; prev = v } }
    END { len = last - first + 1 / 44100
          printf "%-9s %9s %9s %12.1f %12.1f %10.1f\n", name, start, duration,
                 (from + first) * 1000, len * 1000, (changes + 1) / (2 * len) }'
done
