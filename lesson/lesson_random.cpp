/*
 * Seeds the generator from the clock and draws numbers from it; equal seeds give equal sequences.
 */
#include "lesson/lesson_random.h"

#include <ctime>

#include "platform/dos.h"

namespace cai {

void LessonRandom::SeedFromClock() {
  dos::DateTime now = dos::Now();
  std::tm local{};
  local.tm_year = now.year - 1900;
  local.tm_mon = now.month - 1;
  local.tm_mday = now.day;
  local.tm_hour = now.hour;
  local.tm_min = now.minute;
  local.tm_sec = now.second;
  local.tm_isdst = -1;
  Seed(SeedOfTime(static_cast<long long>(std::mktime(&local))));
}

int LessonRandom::Next() {
  state_ = state_ * 22695477u + 1u;
  return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

// Multiplies before dividing: n = 5 with a result of 20000 gives 100000 / 32768 = 3.
int LessonRandom::Below(int n) { return static_cast<int>(static_cast<long>(n) * Next() / 32768); }

}  // namespace cai
