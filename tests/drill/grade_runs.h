// Headless drill runs that record grades, for the crash and sharing tests: a course directory
// with one course of every question type, the keys that finish them one after another, the
// records read back, and the pair checked by dbftool and by other dBASE software.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace grade_runs {

inline constexpr int kCourses = 5;  // typed answer, choice, translation, spelling, missing letter

// Writes the configuration (grades recorded, pass mark 60, no music), the title file, the
// course data and the five courses into dir.
void WriteCourseDirectory(const std::string& dir);

// Keys that register (or choose) the student and finish every course once, in order, each
// right answer given; after course c's result box is closed and the main menu is back, the
// dump "<tag>-<c>" is written. The script then ends in the main menu.
std::string FinishEveryCourse(const std::string& student, const std::string& tag);
// The same keys for courses 1 .. c, but the last of them ends with course c's result box on
// the screen (its record written, the box's key not yet pressed).
std::string FinishCourses(const std::string& student, const std::string& tag, int c);
// The key that closes a result box.
inline constexpr const char* kCloseResultBox = "RET\n";
// Keys of a start that only comes as far as the main menu ("menu" dumped).
std::string StartOnly();
// The dumps "<tag>-<c>" that a run wrote: the courses whose records it had finished.
std::set<int> FinishedCourses(const std::string& dumpDir, const std::string& tag);
// PAVO_CLOCK for run n: each run on a day of its own (from 2026-01-01 on), at 10:00.
std::string RunClock(int n);
// The date field of run n's records.
std::string RunDate(int n);

// One record: student (trailing blanks dropped), course "01".."05", date.
struct RecordKey {
  std::string name, id, date;
  auto operator<=>(const RecordKey&) const = default;
};
// The table's live records in record order, read without an index (none after an error).
std::vector<RecordKey> ReadRecords(const std::string& table);
// The records the table's header counts, those marked deleted included.
int CountedRecords(const std::string& table);

// Starts a program (a path and its arguments) in dir with standard input from inputPath (or
// /dev/null) and standard output and error to /dev/null; returns its process id.
int StartProgram(const std::vector<std::string>& argv, const std::string& dir,
    const std::string& inputPath = "");

// What dbftool check says of the pair (exit status 0 when consistent), with its output.
int DbftoolCheck(const std::string& table, const std::string& index, std::string* output = nullptr);
// How many records python3-dbf reads from the table, and how many entries XBase::Index walks
// in the index; -1 when the peer failed.
int PythonDbfRecords(const std::string& table);
int XBaseIndexEntries(const std::string& index);

}  // namespace grade_runs
