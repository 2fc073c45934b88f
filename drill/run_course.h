// CaiRunCourse: runs the course of a main menu line (of type 1, 2, 3, 5 or 6) through the
// lesson, and afterwards puts back the standard palette, clears the graphics plane and closes
// the course's files.
#pragma once

namespace cai {

void CaiRunCourse(int line);

}  // namespace cai
