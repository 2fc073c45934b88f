// Item analysis of one course over the students' latest attempts (within the report's range):
//
//   facility        correct / asked: the share of the students asked the question who
//                   answered it correctly (a question a student was not asked, a space in the
//                   result string, counts for neither).
//   discrimination  facility in the upper third minus facility in the lower third, the thirds
//                   taken from the students ranked by their latest percentage of the course.
//                   Each third has floor(n / 3) places, so with fewer than three students, or
//                   when a third holds nobody asked the question, it has no value. Students
//                   with equal percentages across the edge of a third share its places there:
//                   each of g students tied for m places counts m / g in the third's tallies
//                   (two tied for its last place count half each), so the figure never depends
//                   on the order of equals. Ranges from -1 to +1: a
//                   question that the stronger students get right and the weaker ones miss
//                   scores high, one that the weaker ones get right more often scores below 0.
#pragma once
#include <optional>
#include <vector>

#include "tools/pavoreport/class_report.h"

namespace report {

struct ItemFigures {
  int question = 0;  // 1-based
  int asked = 0;
  int correct = 0;
  int Missed() const { return asked - correct; }
  std::optional<double> facility;
  std::optional<double> discrimination;
};

struct CourseAnalysis {
  int students = 0;                // students with an attempt of the course
  int thirdSize = 0;               // students in the upper and in the lower third
  std::vector<ItemFigures> items;  // every question, in number order
  std::vector<int> mostMissed;     // up to ten question numbers, most missed first
};

inline constexpr int kMostMissedShown = 10;

CourseAnalysis AnalyseCourse(const ClassReport& report, int course);

}  // namespace report
