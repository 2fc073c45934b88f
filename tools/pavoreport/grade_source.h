// The grade records of one course directory, read through the engine without ever writing the
// table or its index: SEITODB.DBF with SEITODB.NDX (under the names they have in the directory),
// opened read-only and read under the table's shared lock, so that a drill program writing at
// the same time is waited for and never seen half done.
#pragma once
#include <string>
#include <vector>

#include "lesson/grade_record.h"

namespace report {

struct GradeTableContents {
  // Every record, sorted as the index sorts them: by student, course, date and start time.
  std::vector<cai::GradeRecord> records;
  // The index was missing or did not hold every record once: the records were read in table
  // order and sorted here.
  bool withoutIndex = false;
  // What the engine found wrong and left as it was (the drill program repairs it at its next
  // start), one English sentence each.
  std::vector<std::string> notes;
};

// A missing table, a table of another layout, an index that cannot be read and an engine error
// while reading throw ReportError.
GradeTableContents ReadGradeTable(const std::string& dir);

}  // namespace report
