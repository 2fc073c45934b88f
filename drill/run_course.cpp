#include "drill/run_course.h"

#include <cstdio>

#include "drill/lesson_entry.h"
#include "drill/palette.h"
#include "drill/program_state.h"
#include "platform/graphics.h"

namespace cai {
namespace {

// Takes the pointer by reference so that it is null after closing; a null pointer is accepted.
void CloseFile(std::FILE*& file) {
  if (file) std::fclose(file);
  file = nullptr;
}

}  // namespace

void CaiRunCourse(int line) {
  ProgramState& s = State();
  const CourseEntry& course = s.courses.Line(line);
  char number[12];
  std::snprintf(number, sizeof number, "%02d", line);
  s.currentCourseNumber = number;
  s.currentCourseType = course.type;
  s.currentCourseRecords = course.recordFlag;

  CourseFiles files;
  LessonOutcome outcome = CaiLesson(course.FileBaseName(), files);
  if (outcome == LessonOutcome::kNotStarted) {
    CloseFile(files.problem);  // a lesson that opened one file but not the other
    CloseFile(files.index);
    return;
  }
  CaiSetPalette();
  gfx::ClearDevice();
  CloseFile(files.problem);
  CloseFile(files.index);
}

}  // namespace cai
