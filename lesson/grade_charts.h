// The grade charts (F8 in the main menu): bar charts of one student's results on the graphics
// plane, with the function-key line hidden.
//
// Phase 1, latest results: up to six courses a page, each a bar that grows from 0 to the latest
// percentage (25 ms a step) in yellow, ending blue when it reaches the pass mark and red when it
// does not, with its value counting up under it; the pass line across; after the page the
// sentence that sums up all courses. Phase 2, past results: a grid of three by two boxes, each
// with the course's recent percentages as small bars against the pass line. Every page waits for
// a key. Only courses that have been tried are drawn.
#pragma once
#include <array>
#include <string>

#include "lesson/lesson_context.h"

namespace cai {

inline constexpr int kChartCourses = 20;

struct ChartCourse {
  std::string title;  // Shift-JIS; bytes 1-6 and 7-12 are its two label lines
  CourseScores scores;
};

struct GradeChartInput {
  std::string studentName;  // Shift-JIS, trailing spaces allowed
  std::array<ChartCourse, kChartCourses> courses;
  int passMark = 80;
  std::string summary;  // the summary sentence (Shift-JIS)
};

void ShowGradeCharts(const GradeChartInput& input);

}  // namespace cai
