// The grade records of one course directory, read through the engine without ever writing the
// table or its index: SEITODB.DBF with SEITODB.NDX (under the names they have in the directory).
#pragma once
#include <string>
#include <vector>

#include "lesson/grade_record.h"

namespace report {

struct GradeTableContents {
  // Every record, sorted as the index sorts them: by student, course, date and start time.
  std::vector<cai::GradeRecord> records;
  // The index was missing: the records were read in table order and sorted here.
  bool withoutIndex = false;
};

// A missing table, a table of another layout, an engine error while reading and an index that
// does not hold every record once throw ReportError.
GradeTableContents ReadGradeTable(const std::string& dir);

}  // namespace report
