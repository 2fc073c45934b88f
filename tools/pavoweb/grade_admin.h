// The teacher's changes to a course directory's grade table, each through the grade engine
// under the table's exclusive lock (a drill program writing at the same time is waited for, at
// most a few seconds), and the copies she downloads, read under its shared lock.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "lesson/grade_record.h"

namespace pavoweb {

// Thrown with a sentence for the console when the table cannot be read or changed.
struct GradeTableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The records of one student (UTF-8 name), in index order; none when the table does not exist.
std::vector<cai::GradeRecord> StudentRecords(const std::string& dir, const std::string& name);
// The names (UTF-8, trailing spaces cut) that the grade table holds, in its order.
std::vector<std::string> GradeTableStudents(const std::string& dir);

// Removes every record of the student; returns how many there were.
int RemoveStudentRecords(const std::string& dir, const std::string& name);
// Gives the student's records the new name (which must hold no record): copies first, then the
// old ones removed, so that a crash half way loses nothing. Returns how many were renamed.
int RenameStudentRecords(const std::string& dir, const std::string& from, const std::string& to);

// SEITODB.DBF and SEITODB.NDX as a tar archive (tar_archive.h), both read under one shared
// lock, so the pair is one moment of the table.
std::string GradeTableArchive(const std::string& dir);

}  // namespace pavoweb
