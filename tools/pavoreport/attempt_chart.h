// The small chart of one student's kept attempts of a course: one bar per attempt, oldest on
// the left, its height the percentage, green when it reaches the pass mark and red below it,
// with the pass mark as a dashed line. Inline SVG, readable without scripts and in print.
#pragma once
#include <string>
#include <vector>

#include "tools/pavoreport/class_report.h"

namespace report {

std::string AttemptChartSvg(const std::vector<Attempt>& attempts, int passMark);

}  // namespace report
