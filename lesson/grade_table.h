// The grade table: the dBASE III table SEITODB.DBF with its index SEITODB.NDX on
// "name+id+date+stime", in the problem directory. These are the only operations the drill
// program makes on it. An engine failure other than a missing file (which the operations
// handle themselves) ends the operation with GradeDatabaseError once the engine has run its own
// failure path; the drill program reports it at its edge and ends. Several drill programs may
// share the table: each read holds the table's shared lock, each change its exclusive lock,
// and a change is on disk before it returns (dbengine/table_sharing.h).
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbengine/dbengine.h"

#include "lesson/grade_layout.h"
#include "lesson/grade_record.h"

struct DbArea;

namespace cai {

inline constexpr int kMaxRecordsPerCourse = 5;

// The engine failure that ended a grade table operation (the first one other than a missing
// file).
class GradeDatabaseError : public std::runtime_error {
 public:
  explicit GradeDatabaseError(DbError code);
  DbError Code() const { return code_; }

 private:
  DbError code_;
};

// Opens the table with its index, or creates both when the table cannot be opened (as one pair
// that appears complete). What a crash or another program left behind is repaired on the way
// without a word: an index that is missing, unreadable or does not match gets built again from
// the records. A table of another program is used through its layout (GradeLayout). None when
// the table can be neither opened nor created, or cannot hold grade records: it is then closed
// unchanged, and `refused` (when given) says why.
DbArea* GradeOpenTable(const std::string& tablePath, const std::string& indexPath,
    GradeLayoutProblem* refused = nullptr);

// Whether an open table can hold grade records (see GradeLayout).
bool GradeHasLayout(DbArea* area);

// Records are matched to a student and course by their names and numbers with the padding
// trimmed (spaces or zero bytes), however the table's program padded them.

// Every record of one student and course, oldest first.
std::vector<GradeRecord> GradeOfCourse(
    DbArea* area, const std::string& name, const std::string& id);

// The latest records of one student and course, at most five, oldest first.
std::vector<GradeRecord> GradeLatestOfCourse(
    DbArea* area, const std::string& name, const std::string& id);

// Appends the record; when its student and course then have six or more records, the oldest
// is removed (one removal per call).
void GradeAppend(DbArea* area, const GradeRecord& record);

// Removes every record of the student; returns how many there were.
int GradeRemoveStudent(DbArea* area, const std::string& name);

// Every record in index order (student, course, date, start time).
void GradeForEach(DbArea* area, const std::function<void(const GradeRecord&)>& visit);

}  // namespace cai
