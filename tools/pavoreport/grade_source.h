// The grade records of one course directory, read through the engine without ever writing:
// SEITODB.DBF (under the name it has in the directory), opened read-only and read whole in its
// own order under the table's shared lock, so that a drill program writing at the same time is
// waited for and never seen half done. The report needs every record, not a search, so the
// index SEITODB.NDX is not read: a missing or damaged index (which the drill program rebuilds at
// its next start) changes nothing here. Records marked deleted (another dBASE program's DELETE,
// not yet packed away) are no grades: they are left out and counted.
#pragma once
#include <string>
#include <vector>

#include "lesson/grade_record.h"

namespace report {

struct GradeTableContents {
  // Every record, sorted as the index sorts them: by student, course, date and start time.
  std::vector<cai::GradeRecord> records;
  // What the engine found wrong and left as it was (the drill program repairs it at its next
  // start), one English sentence each.
  std::vector<std::string> notes;
  int deleted = 0;  // records marked deleted, left out
};

// A missing table, a table of another layout and an engine error while reading throw
// ReportError.
GradeTableContents ReadGradeTable(const std::string& dir);

}  // namespace report
