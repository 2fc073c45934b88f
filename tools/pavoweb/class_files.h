// What the teacher downloads from the console: the class report page of the course directory
// and its spreadsheet, both made fresh by the report library from the grade table as it is now,
// and the grade table's file pair (grade_admin.h).
#pragma once
#include <string>

#include "tools/pavoweb/class_state.h"

namespace pavoweb {

// Throw GradeTableError with the report's sentence when the report cannot be made.
std::string ClassReportPage(const ClassSettings& settings);
std::string ClassReportCsv(const ClassSettings& settings);

}  // namespace pavoweb
