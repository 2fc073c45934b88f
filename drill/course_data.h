// The course data file pavo.dat (in the problem directory when one was given): line 1 is the
// main menu's title, every further line a line of the course description window (F9), at
// most 20. The file must exist and hold line 1.
#pragma once

namespace cai {

inline constexpr int kMaxDescriptionLines = 20;

void Cai_ReadCourseData();

}  // namespace cai
