#include "lesson/lesson_random.h"

#include "platform/dos.h"

namespace cai {

void LessonRandom::SeedFromClock() { Seed(SeedOfTime(dos::EpochSecondsOf(dos::Now()))); }

int LessonRandom::Next() {
  state_ = state_ * 22695477u + 1u;
  return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

// Multiplies before dividing: n = 5 with a result of 20000 gives 100000 / 32768 = 3.
int LessonRandom::Below(int n) { return static_cast<int>(static_cast<long>(n) * Next() / 32768); }

}  // namespace cai
