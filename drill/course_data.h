// The course data file pavo.dat (in the problem directory when one was given): line 1 is the
// main menu's title, every further line a line of the course description window (F9), at
// most 20. The file must exist and hold line 1.
#pragma once
#include "drill/refusal.h"

namespace cai {

inline constexpr int kMaxDescriptionLines = 20;

// A missing file or a file without line 1 is refused; nothing is read then.
void CaiReadCourseData(const CaiRefusal& refuse = CaiError);

}  // namespace cai
