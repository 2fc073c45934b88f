#include "tools/pavoreport/class_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "lesson/grade_history.h"
#include "platform/sjis.h"
#include "tools/pavoreport/report_text.h"

namespace report {
namespace {

constexpr int kSecondsPerDay = 24 * 3600;

std::string CourseId(int number) {
  char id[8];
  std::snprintf(id, sizeof id, "%02d", number);
  return id;
}

// Two-digit ids are menu lines; anything else is no number.
int NumberOfId(const std::string& id) {
  // "07" gives 7, while "7" and "7a" give 0. CourseId is the reverse for 1 to 99.
  if (id.size() != 2 || id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') return 0;
  return (id[0] - '0') * 10 + (id[1] - '0');
}

bool CourseOrder(const ReportCourse& a, const ReportCourse& b) {
  // false sorts before true, so !inTitleFile puts a course of the title file ahead of a leftover
  // one with the same number and id.
  return std::make_tuple(a.number, a.id, !a.inTitleFile, a.title) <
         std::make_tuple(b.number, b.id, !b.inTitleFile, b.title);
}

// Class labels: the menu titles, with the directory added where two classes share one.
void LabelClasses(
    std::vector<ClassInfo>& classes, const std::vector<CourseDirectory>& directories) {
  for (size_t k = 0; k < directories.size(); ++k) {
    bool shared = false;
    for (size_t j = 0; j < directories.size(); ++j)
      shared = shared || (j != k && directories[j].menuTitle == directories[k].menuTitle);
    classes[k].label = directories[k].menuTitle;
    if (shared || classes[k].label.empty()) {
      std::string path;
      pf::Utf8ToSjis(directories[k].path, path);
      classes[k].label += (classes[k].label.empty() ? "" : " ") + std::string("(") + path + ")";
    }
  }
}

}  // namespace

bool RecordFilter::Accepts(const cai::GradeRecord& record) const {
  if (fromDate != 0 || toDate != 0) {
    int date = DateNumber(record.Date());
    if (date == 0 || (fromDate != 0 && date < fromDate) || (toDate != 0 && date > toDate))
      return false;
  }
  if (students.empty()) return true;
  return std::find(students.begin(), students.end(), TrimmedSjis(record.Name())) != students.end();
}

int Attempt::Duration() const {
  if (start < 0 || end < 0) return -1;
  // From 85800 (23:50) to 600 (00:10) is 600 + 86400 - 85800 = 1200 seconds.
  return end >= start ? end - start : end + kSecondsPerDay - start;
}

Attempt AttemptOf(const cai::GradeRecord& record) {
  Attempt attempt;
  std::string_view results = record.ResultBytes();
  attempt.date = DateNumber(record.Date());
  attempt.start = SecondsOfTime(record.StartTime());
  attempt.end = SecondsOfTime(record.EndTime());
  for (char result : results) {
    // Each comparison adds 0 or 1; a byte other than 'o' and 'x' counts in neither sum.
    attempt.asked += result == 'o' || result == 'x';
    attempt.correct += result == 'o';
  }
  attempt.percent = cai::ResultPercentage(results);
  return attempt;
}

void EmitRecordRows(const CourseDirectory& directory, const std::string& classLabel,
    const RecordFilter& filter, const std::vector<cai::GradeRecord>& records,
    const RecordSink& sink) {
  static const std::string kNoTitle;
  for (const cai::GradeRecord& record : records) {
    if (!filter.Accepts(record)) continue;
    const CourseInfo* course = directory.Course(NumberOfId(record.Id()));
    Attempt attempt = AttemptOf(record);
    sink(RecordRow{record, classLabel, course ? course->title : kNoTitle, attempt,
        attempt.percent >= directory.passMark});
  }
}

const StudentCourse* Student::Course(int course) const {
  for (const StudentCourse& c : courses)
    if (c.course == course) return &c;
  return nullptr;
}

ReportBuilder::ReportBuilder(const std::vector<CourseDirectory>& directories, RecordFilter filter)
    : directories_(directories) {
  report_.filter = std::move(filter);
  studentFound_.assign(report_.filter.students.size(), false);
  report_.classes.resize(directories.size());
  LabelClasses(report_.classes, directories);
  for (size_t k = 0; k < directories.size(); ++k) {
    report_.classes[k].path = directories[k].path;
    report_.classes[k].passMark = directories[k].passMark;
    for (const CourseInfo& info : directories[k].courses) {
      if (!info.recorded) continue;  // such a course leaves no records (lectures, practice)
      CourseIndex(k, CourseId(info.number));
    }
  }
}

// The report's course for a record id of class k, added when it is new.
int ReportBuilder::CourseIndex(size_t k, const std::string& id) {
  int index = FindOrAddCourse(k, id);
  std::vector<int>& own = report_.classes[k].courses;
  if (std::find(own.begin(), own.end(), index) == own.end()) own.push_back(index);
  return index;
}

int ReportBuilder::FindOrAddCourse(size_t k, const std::string& id) {
  const CourseInfo* info = directories_[k].Course(NumberOfId(id));
  ReportCourse course;
  course.number = NumberOfId(id);
  course.id = id;
  course.inTitleFile = info != nullptr;
  if (info) course.title = info->title;
  for (size_t i = 0; i < report_.courses.size(); ++i) {
    const ReportCourse& c = report_.courses[i];
    if (c.id == course.id && c.title == course.title && c.inTitleFile == course.inTitleFile)
      return static_cast<int>(i);
  }
  if (info) {
    course.questions = info->questions;
    course.problemNote = info->problemNote;
  }
  report_.courses.push_back(std::move(course));
  return static_cast<int>(report_.courses.size() - 1);
}

void ReportBuilder::AddTable(size_t k, const GradeTableContents& table) {
  report_.classes[k].notes = table.notes;
  report_.classes[k].deleted = table.deleted;
  NoteFilteredStudents(table);
  std::vector<const cai::GradeRecord*> group;
  auto sameGroup = [](const cai::GradeRecord& a, const cai::GradeRecord& b) {
    return std::equal(a.Bytes().begin(), a.Bytes().begin() + cai::GradeRecord::kCourseKeyBytes,
        b.Bytes().begin());
  };
  for (const cai::GradeRecord& record : table.records) {
    if (!report_.filter.Accepts(record)) continue;
    if (!group.empty() && !sameGroup(*group.front(), record)) {
      AddGroup(k, group);
      group.clear();
    }
    group.push_back(&record);
  }
  if (!group.empty()) AddGroup(k, group);
}

// The records of one student and course in class k, oldest first.
void ReportBuilder::AddGroup(size_t k, const std::vector<const cai::GradeRecord*>& group) {
  const cai::GradeRecord& latest = *group.back();
  std::string name = TrimmedSjis(latest.Name());
  if (report_.students.empty() || report_.students.back().classIndex != static_cast<int>(k) ||
      report_.students.back().name != name) {
    Student student;
    student.name = name;
    student.classIndex = static_cast<int>(k);
    report_.students.push_back(std::move(student));
  }
  ClassInfo& info = report_.classes[k];
  StudentCourse course;
  course.course = CourseIndex(k, latest.Id());
  course.allAttempts = static_cast<int>(group.size());
  size_t firstKept = group.size() > cai::CourseScores::kMaxScores
                         ? group.size() - cai::CourseScores::kMaxScores
                         : 0;
  std::vector<cai::GradeRecord> kept;
  for (size_t i = 0; i < group.size(); ++i) {
    Attempt attempt = AttemptOf(*group[i]);
    if (attempt.date != 0) {
      report_.firstDate =
          report_.firstDate == 0 ? attempt.date : std::min(report_.firstDate, attempt.date);
      report_.lastDate = std::max(report_.lastDate, attempt.date);
    }
    if (i >= firstKept) {
      course.kept.push_back(attempt);
      kept.push_back(*group[i]);
    }
  }
  course.scores = cai::CourseScoresOf(kept, info.passMark);
  course.latestResults = latest.Results();
  info.records += static_cast<int>(group.size());
  report_.records += static_cast<int>(group.size());
  report_.students.back().courses.push_back(std::move(course));
}

// Which of the filter's names the table holds, whatever the dates (records in key order).
void ReportBuilder::NoteFilteredStudents(const GradeTableContents& table) {
  const std::vector<std::string>& names = report_.filter.students;
  for (size_t i = 0; i < names.size(); ++i) {
    if (studentFound_[i]) continue;
    auto holds = [&](const cai::GradeRecord& record) {
      return TrimmedSjis(record.Name()) == names[i];
    };
    studentFound_[i] = std::any_of(table.records.begin(), table.records.end(), holds);
  }
}

ClassReport ReportBuilder::Finish() {
  for (size_t i = 0; i < studentFound_.size(); ++i)
    if (!studentFound_[i]) report_.studentsNotFound.push_back(report_.filter.students[i]);
  std::vector<size_t> order(report_.courses.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
      [&](size_t a, size_t b) { return CourseOrder(report_.courses[a], report_.courses[b]); });
  std::vector<int> newIndex(order.size());
  std::vector<ReportCourse> sorted;
  for (size_t i = 0; i < order.size(); ++i) {
    newIndex[order[i]] = static_cast<int>(i);
    sorted.push_back(std::move(report_.courses[order[i]]));
  }
  report_.courses = std::move(sorted);
  for (ClassInfo& c : report_.classes) {
    for (int& course : c.courses) course = newIndex[static_cast<size_t>(course)];
    std::sort(c.courses.begin(), c.courses.end());
  }
  for (Student& student : report_.students) {
    for (StudentCourse& c : student.courses) c.course = newIndex[static_cast<size_t>(c.course)];
    std::sort(student.courses.begin(), student.courses.end(),
        [](const StudentCourse& a, const StudentCourse& b) { return a.course < b.course; });
  }
  return std::move(report_);
}

}  // namespace report
