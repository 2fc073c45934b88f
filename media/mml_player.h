// The music macro language player: one melody string on the one-voice beeper.
//
//   C D E F G A B  (or the half-width katakana ﾄ ﾚ ﾐ ﾌ ｿ ﾗ ｼ)  a note of the current length
//   +note  -note   sharp (C D F G A) or flat (D E G A B), written before the note
//   R              a rest          Ln  Tn   length (1 whole, 4 quarter ...) and tempo
//   O1 .. O6       octave          ^  V     octave up, down
//   blank, tab, line feed, vertical tab, form feed, carriage return: ignored
//
// Letters are case-insensitive. A note of length l at tempo t lasts g = (3,840,000 / t x 4) / l
// units of 1/200 ms: 1/8 of it silence, 7/8 the tone; a rest is silence for all of it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace media {

inline constexpr int kBeeperClockHz = 2457600;  // a beeper count c sounds 2,457,600 / c Hz

struct MmlPlayer {
  // Beeper counts of the lowest octave: C D E F G A B, then C# D# F# G# A#.
  std::array<uint16_t, 12> counts{};
  uint16_t current = 0;  // the byte being interpreted
  int16_t octave = 0;    // 0-5
  uint16_t factor = 1;   // 2 to the power of octave
  uint16_t tempo = 60;
  int32_t timeBase = 64000;
  uint16_t length = 4;
  std::string message;  // Shift-JIS text of the error that stopped the last melody
};

// Resets the player: the counts, octave (0-5), tempo and length (both at least 1).
void MmlInit(MmlPlayer& player, int octave, int tempo, int length);

// Plays the melody; 0 at its end, 1 when it stopped at an error (player.message says which).
int MmlPlay(MmlPlayer& player, std::string_view melody);

// Sounds the beeper with a count for durationMs, then silences it.
void MmlTone(MmlPlayer& player, uint16_t count, int durationMs);

}  // namespace media
