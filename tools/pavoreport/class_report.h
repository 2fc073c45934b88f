// The class report's figures: the classes (course directories), the courses of all of them
// merged (a course is the same in two classes when its menu line and title are), the students
// with their kept attempts of each course, and the records in the order a spreadsheet lists
// them. Texts stay Shift-JIS here; the HTML and CSV writers convert them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "lesson/grade_record.h"
#include "lesson/lesson_context.h"
#include "tools/pavoreport/course_directory.h"
#include "tools/pavoreport/grade_source.h"

namespace report {

// Which records the report looks at.
struct RecordFilter {
  int fromDate = 0;                   // yyyymmdd, 0 = no lower bound
  int toDate = 0;                     // yyyymmdd, 0 = no upper bound
  std::vector<std::string> students;  // Shift-JIS names; empty = every student
  bool Accepts(const cai::GradeRecord& record) const;
};

// One record as the report reads it.
struct Attempt {
  int date = 0;    // yyyymmdd, 0 when the record's date is unreadable
  int start = -1;  // seconds after midnight, -1 when unreadable
  int end = -1;
  int asked = 0;    // 'o' and 'x' bytes
  int correct = 0;  // 'o' bytes
  int percent = 0;  // the drill program's percentage of the record
  // Seconds from start to end (over midnight when the end is earlier); -1 when unknown.
  int Duration() const;
};

struct ClassInfo {
  std::string path;
  std::string label;  // Shift-JIS: the directory's menu title (with the path when two are equal)
  int passMark = 80;
  int records = 0;                 // records of the class that the filter let through
  int deleted = 0;                 // records marked deleted in the table, left out
  std::vector<std::string> notes;  // what the engine found wrong with the table (English)
  std::vector<int> courses;  // the class's courses (indexes into ClassReport::courses), in order
};

struct ReportCourse {
  int number = 0;           // menu line in its classes (0 for an id that is no number)
  std::string id;           // the id of its records: "%02d" of the menu line
  std::string title;        // Shift-JIS
  bool inTitleFile = true;  // false: records of a course number the title file no longer has
  std::vector<std::string> questions;  // Shift-JIS, question n at n - 1 (may be empty)
  std::string problemNote;             // UTF-8: why the question texts are missing
};

struct StudentCourse {
  int course = 0;             // index into ClassReport::courses
  std::vector<Attempt> kept;  // the latest five attempts in range, oldest first
  int allAttempts = 0;        // attempts in range (more than five: written by other means)
  cai::CourseScores scores;   // percentages and mark as the main menu shows them
  std::string latestResults;  // the latest attempt's 100 result bytes
  const Attempt& Latest() const { return kept.back(); }
};

struct Student {
  std::string name;  // Shift-JIS, without the padding
  int classIndex = 0;
  std::vector<StudentCourse> courses;  // in course order
  const StudentCourse* Course(int course) const;
};

struct ClassReport {
  std::vector<ClassInfo> classes;
  std::vector<ReportCourse> courses;  // by menu line, then title
  std::vector<Student> students;      // by class, then name
  int records = 0;
  int firstDate = 0, lastDate = 0;  // of the records in range (yyyymmdd)
  RecordFilter filter;
  std::vector<std::string> studentsNotFound;  // names of the filter that no table holds
};

// One record for the spreadsheet, with what the report made of it.
struct RecordRow {
  const cai::GradeRecord& record;
  const std::string& classLabel;   // Shift-JIS
  const std::string& courseTitle;  // Shift-JIS ("" for a course the title file lacks)
  const Attempt& attempt;
  bool passed;
};
using RecordSink = std::function<void(const RecordRow& row)>;

class ReportBuilder {
 public:
  // The directories' courses are merged at once, so every class knows the report's courses.
  ReportBuilder(const std::vector<CourseDirectory>& directories, RecordFilter filter);

  // The grade table of directory k.
  void AddTable(size_t k, const GradeTableContents& table);

  // Class k's label; fixed from construction on (other threads may read it until Finish).
  const std::string& ClassLabel(size_t k) const { return report_.classes[k].label; }

  ClassReport Finish();

 private:
  int CourseIndex(size_t k, const std::string& id);
  int FindOrAddCourse(size_t k, const std::string& id);
  void NoteFilteredStudents(const GradeTableContents& table);
  void AddGroup(size_t k, const std::vector<const cai::GradeRecord*>& group);

  const std::vector<CourseDirectory>& directories_;
  ClassReport report_;
  std::vector<bool> studentFound_;  // per name of the filter: a table holds it (in any range)
};

// The rows of one directory's records (sorted by key) that the filter lets through, in key
// order, for the class labelled classLabel.
void EmitRecordRows(const CourseDirectory& directory, const std::string& classLabel,
    const RecordFilter& filter, const std::vector<cai::GradeRecord>& records,
    const RecordSink& sink);

// What the report reads from one record.
Attempt AttemptOf(const cai::GradeRecord& record);

}  // namespace report
