// The lesson's random numbers: a linear congruential generator with a 32-bit state,
//   state := state * 22695477 + 1 (mod 2^32),  result := (state >> 16) AND 0x7FFF,
// seeded at the start of every lesson with the low 16 bits of the clock's time in seconds.
#pragma once
#include <cstdint>

namespace cai {

class LessonRandom {
 public:
  void Seed(uint32_t seed) { state_ = seed; }
  // Seeds from the platform clock: the low 16 bits of its time in seconds since the epoch.
  void SeedFromClock();
  // The next result, 0..32767.
  int Next();
  // A random index below n: n * result div 32768.
  int Below(int n);

  // The seed SeedFromClock uses for a time in seconds since the epoch.
  static uint32_t SeedOfTime(long long secondsSinceEpoch) {
    return static_cast<uint32_t>(secondsSinceEpoch) & 0xFFFFu;
  }

 private:
  uint32_t state_ = 0;
};

}  // namespace cai
