// Until the lesson subsystem is linked in, a course cannot start: choosing one returns to the
// main menu as a course whose files are missing does. The lesson subsystem replaces this file
// with its own definitions of these two functions.
#include "drill/lesson_entry.h"

namespace cai {

LessonOutcome Cai_Lesson(const std::string&, CourseFiles&) { return LessonOutcome::kNotStarted; }

void Cai_LectureViewer() {}

}  // namespace cai
