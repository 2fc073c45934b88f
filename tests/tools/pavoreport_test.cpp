// The class report against grade tables written by the drill program itself: students of two
// classes (copies of the example course directory) work through the grammar and spelling
// courses headless with planned right and wrong answers; the report's figures are compared
// with figures worked out here from the same plan. The page is then read in a browser and the
// spreadsheet with python3 (scripts beside this file). Bad input: missing and damaged tables,
// unknown directories, missing problem files, records of courses the title file lacks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
#include "lesson/grade_table.h"
#include "lesson/trailing_spaces.h"
#include "platform/sjis.h"
#include "tests/drill/drill_run.h"
#include "tools/pavoreport/class_report.h"
#include "tools/pavoreport/item_analysis.h"
#include "tools/pavoreport/report_error.h"
#include "tools/pavoreport/report_options.h"
#include "tools/pavoreport/report_run.h"
#include "tools/pavoreport/report_text.h"

#if defined(PAVO_EXAMPLE_COURSES) && defined(PAVO_TOOL_PAVOREPORT)

namespace {
namespace fs = std::filesystem;
using drill_test::TempDir;

// ---------------------------------------------------------------------------------------------
// The plan: who answers what, when.

struct PlannedCourse {
  // Counted from 1: Take presses DOWN menuLine - 1 times to reach the course.
  int menuLine;
  std::string id;
  // The number of entries fixes the length of the patterns: 13 characters for the grammar course
  // and 12 for the spelling course. The inner list has more than one entry when a question wants
  // several lines.
  std::vector<std::vector<std::string>> answers;  // per question its answer lines
};

const PlannedCourse kGrammar{1, "01",
    {{"went"}, {"studies"}, {"made"}, {"finished"}, {"been"}, {"bigger"}, {"highest"}, {"loved"},
        {"swimming"}, {"doesn't"}, {"in", "on"}, {"Where"}, {"playing"}}};
const PlannedCourse kSpelling{4, "04",
    {{"library"}, {"Wednesday"}, {"February"}, {"beautiful"}, {"necessary"}, {"dictionary"},
        {"breakfast"}, {"science"}, {"Nice to meet you."}, {"Thank you for helping me."},
        {"I'm looking forward to seeing you."}, {"Could you tell me the way to the station?"}}};

// One lesson: '1' a right answer, '0' a wrong one, per question. (Question 11 of the grammar
// course, two answer lines, is always answered right.)
struct PlannedLesson {
  std::string student;
  const PlannedCourse* course;
  std::string clock;  // PAVO_CLOCK at the start
  std::string pattern;
  int restSeconds;  // spent over the last question: the lesson's length grows by it
};

struct PlannedClass {
  std::string menuTitle;               // line 1 of pavo.dat
  std::vector<PlannedLesson> lessons;  // in time order
};

// Goes into the configuration of each class directory and also into the expected marks, so the
// drill program, the report and the plan judge by the same limit.
const int kPassMark = 60;

const std::vector<PlannedClass>& Plan() {
  static const std::vector<PlannedClass> plan = {
      {"二年Ａ組", {{"Aoi", &kGrammar, "2026-05-06 16:00:00", "1111111111111", 300},
                       {"Daiki", &kGrammar, "2026-05-06 16:10:00", "1010101010101", 420},
                       {"Emi", &kGrammar, "2026-05-06 16:20:00", "1111111110110", 200},
                       {"Haruto", &kGrammar, "2026-05-06 16:30:00", "0000000000100", 90},
                       {"Kenta", &kGrammar, "2026-05-06 16:40:00", "1100110011101", 610},
                       {"Mio", &kGrammar, "2026-05-06 16:50:00", "0000011111111", 30},
                       {"Aoi", &kSpelling, "2026-05-07 16:00:00", "111111111111", 120},
                       {"Daiki", &kSpelling, "2026-05-07 16:10:00", "111100001111", 180},
                       {"Emi", &kSpelling, "2026-05-07 16:20:00", "000011110000", 240},
                       {"Haruto", &kSpelling, "2026-05-07 16:30:00", "101010101010", 60},
                       {"Mio", &kSpelling, "2026-05-07 16:40:00", "110011001100", 75},
                       {"Aoi", &kGrammar, "2026-05-08 16:00:00", "1111011111111", 150},
                       {"Mio", &kGrammar, "2026-05-08 16:10:00", "1111111111111", 45},
                       {"Haruto", &kSpelling, "2026-05-09 16:00:00", "111111000000", 500}}},
      {"二年Ｂ組", {{"Aoi", &kGrammar, "2026-05-08 17:00:00", "0111111111111", 100},
                       {"Sora", &kGrammar, "2026-05-08 17:10:00", "0000111100111", 80}}},
  };
  return plan;
}

// ---------------------------------------------------------------------------------------------
// Running the drill program as the students.

std::string Keys(const std::string& text) { return "\"" + text + "\"\n"; }
std::string Repeat(const std::string& key, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key;
  return keys;
}

int RightCount(const std::string& pattern) {
  return static_cast<int>(std::count(pattern.begin(), pattern.end(), '1'));
}
// Whole-number division rounds down: 12 right out of 13 is 92, and 7 out of 13 is 53, below the
// pass mark.
int Percent(const std::string& pattern) {
  return 100 * RightCount(pattern) / static_cast<int>(pattern.size());
}

// The students of one class directory, registered in the roster as they first come.
class ClassRun {
 public:
  explicit ClassRun(const std::string& dir) : dir_(dir) {}

  void Take(const PlannedLesson& lesson) {
    std::string script =
        "RET\n" + Roster(lesson.student) + Repeat("DOWN\n", lesson.course->menuLine - 1) + "RET\n";
    auto key = std::make_pair(lesson.student, lesson.course->id);
    if (lastHadWrong_[key]) script += "RET\nESC\n";  // the mode menu (all questions), the review
    for (size_t q = 0; q < lesson.pattern.size(); ++q) {
      if (q + 1 == lesson.pattern.size())
        script += "sleep " + std::to_string(lesson.restSeconds * 1000) + "\n";
      if (lesson.pattern[q] == '1') {
        for (const std::string& line : lesson.course->answers[q]) script += Keys(line) + "RET\n";
        script += "RET\n";
      } else {
        script += Keys("no") + "RET\nRET\nRET\n";  // wrong, its window, the answer window
      }
    }
    script += "dump result\nRET\ndump menu\n";
    setenv("PAVO_CLOCK", lesson.clock.c_str(), 1);
    drill_test::RunResult r = drill_test::RunDrill(dir_, {}, script);
    ASSERT_EQ(r.exitStatus, 3) << lesson.student << " " << lesson.clock;
    int n = static_cast<int>(lesson.pattern.size());
    std::string result = " " + std::to_string(n) + "問中" +
                         std::to_string(RightCount(lesson.pattern)) + "問正解です";
    ASSERT_GE(drill_test::FindRow(r.Dump("result"), result), 0)
        << lesson.student << " " << lesson.clock << ": the lesson went otherwise than planned";
    lastHadWrong_[key] = lesson.pattern.find('0') != std::string::npos;
    registered_.insert(lesson.student);
  }

 private:
  // Registers a new student (line 1), or picks a known one: the students follow the two
  // command lines in name order.
  std::string Roster(const std::string& student) {
    if (!registered_.count(student)) return "RET\n" + Keys(student) + "RET\n";
    // The set is sorted by name like the roster on the screen. With all six students of the first
    // class registered, Haruto is at position 3 and is reached with 2 + 3 = 5 DOWN keys.
    int position = static_cast<int>(std::distance(registered_.begin(), registered_.find(student)));
    return Repeat("DOWN\n", 2 + position) + "RET\n";
  }

  std::string dir_;
  // Has to stay a sorted container, because Roster derives the screen position from the iteration
  // order.
  std::set<std::string> registered_;
  // Keyed by student and course id: whether the latest lesson of that pair had a wrong answer.
  std::map<std::pair<std::string, std::string>, bool> lastHadWrong_;
};

// A copy of the example course directory with the class's menu title, pass mark 60 (no
// difficulty menu) and the answer shown after one miss.
void PrepareClassDirectory(const std::string& dir, const std::string& menuTitle) {
  fs::copy(PAVO_EXAMPLE_COURSES, dir, fs::copy_options::recursive);
  std::ifstream in(dir + "/pavo.dat", std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // Replaces the first line only; the kept part begins with its CR LF. The old text was read in
  // full and the stream closed before the same file is written again.
  drill_test::WriteBytes(dir + "/pavo.dat", pf::Sjis(menuTitle) + data.substr(data.find("\r\n")));
  // Opened for appending, so the settings of the example configuration stay and these two lines
  // are added in its own encoding, Shift-JIS with CR LF.
  std::ofstream(dir + "/PAVOCAI1.CFG", std::ios::app | std::ios::binary)
      << pf::Sjis("合格点＝" + std::to_string(kPassMark) + "\r\n入力最大回数＝1\r\n");
}

// The classes are recorded once for all tests, also across the test processes that ctest starts
// side by side: under a lock, into the build folder, again whenever the drill program was built
// anew. The tests only read them.
class ClassRecords {
 public:
  // The function-local static runs the constructor once per process, at the first call, and that
  // constructor does the recording.
  static ClassRecords& Get() {
    static ClassRecords records;
    return records;
  }
  std::string ClassDir(size_t k) const { return root_ + "/class" + std::to_string(k); }
  std::string Config() const { return ClassDir(0) + "/PAVOCAI1.CFG"; }
  // Stays false when a lesson failed; SetUp of the fixture then skips its tests.
  bool ok = false;

 private:
  ClassRecords() {
    int lock = open((root_ + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    flock(lock, LOCK_EX);
    const std::string marker = root_ + "/recorded", stamp = DrillProgramStamp();
    std::ifstream in(marker);
    std::string recorded;
    std::getline(in, recorded);
    if (recorded == stamp) {
      ok = true;
    } else {
      fs::remove_all(root_);
      fs::create_directories(root_);
      ok = Record();
      if (ok) std::ofstream(marker) << stamp << "\n";
    }
    flock(lock, LOCK_UN);
    close(lock);
  }
  bool Record() {
    for (size_t k = 0; k < Plan().size(); ++k) {
      PrepareClassDirectory(ClassDir(k), Plan()[k].menuTitle);
      ClassRun run(ClassDir(k));
      for (const PlannedLesson& lesson : Plan()[k].lessons) {
        run.Take(lesson);
        if (::testing::Test::HasFatalFailure()) return false;
      }
    }
    return true;
  }
  // The drill program as built: its size and time.
  static std::string DrillProgramStamp() {
    struct stat s {};
    stat(PAVOCAI_BINARY, &s);
    return std::to_string(s.st_size) + " " + std::to_string(s.st_mtim.tv_sec) + "." +
           std::to_string(s.st_mtim.tv_nsec);
  }
  std::string root_ = std::string(PAVO_TOOLS_TEST_OUTPUT) + "/pavoreport-classes";
};

// ---------------------------------------------------------------------------------------------
// The figures the report must show, worked out from the plan.

struct ExpectedCell {
  size_t classIndex;
  std::string student;
  std::string course;
  int percent;
  int attempts;
  std::string mark;
};

// Facility is the share of takers who answered right, discrimination the share in the upper third
// minus the share in the lower third. With fewer than three takers a third is empty and there is
// no discrimination.
struct ExpectedItem {
  int question;
  int asked;
  double facility;
  bool hasDiscrimination;
  double discrimination;
};

struct ExpectedCourse {
  std::string id;
  int passed = 0, tried = 0;
  double average = 0;
  std::vector<ExpectedItem> items;
  std::vector<int> mostMissed;
};

struct Taker {
  size_t classIndex;
  std::string student;
  std::string pattern;  // of the latest lesson
};

std::vector<ExpectedCell> ExpectedCells() {
  std::vector<ExpectedCell> cells;
  for (size_t k = 0; k < Plan().size(); ++k) {
    std::map<std::pair<std::string, std::string>, std::vector<const PlannedLesson*>> lessons;
    for (const PlannedLesson& l : Plan()[k].lessons)
      lessons[{l.student, l.course->id}].push_back(&l);
    for (const auto& [key, list] : lessons) {
      int latest = Percent(list.back()->pattern);
      std::string mark = latest == 100 ? "◎" : latest >= kPassMark ? "○" : "×";
      cells.push_back({k, key.first, key.second, latest, static_cast<int>(list.size()), mark});
    }
  }
  return cells;
}

std::vector<Taker> Takers(const PlannedCourse& course) {
  std::map<std::pair<size_t, std::string>, std::string> latest;
  for (size_t k = 0; k < Plan().size(); ++k)
    for (const PlannedLesson& l : Plan()[k].lessons)
      if (l.course == &course) latest[{k, l.student}] = l.pattern;
  std::vector<Taker> takers;
  for (const auto& [key, pattern] : latest) takers.push_back({key.first, key.second, pattern});
  // Ranked by the course score, highest first (the order of equal scores must not matter).
  std::stable_sort(takers.begin(), takers.end(),
      [](const Taker& a, const Taker& b) { return Percent(a.pattern) > Percent(b.pattern); });
  return takers;
}

// The group must not be empty, as its size is the divisor. Expected compares the groups only when
// a third has at least one taker.
double ShareRight(const std::vector<Taker>& group, size_t q) {
  int right = 0;
  for (const Taker& t : group) right += t.pattern[q] == '1';
  return static_cast<double>(right) / static_cast<double>(group.size());
}

// The share right in the places [begin, end) of the ranking, each place held in equal parts by
// every student of the score ranked there (so students tied across the edge share it).
double ShareRightInPlaces(const std::vector<Taker>& ranked, size_t begin, size_t end, size_t q) {
  double asked = 0, right = 0;
  for (size_t place = begin; place < end; ++place) {
    std::vector<Taker> holders;
    for (const Taker& t : ranked)
      if (Percent(t.pattern) == Percent(ranked[place].pattern)) holders.push_back(t);
    asked += 1;
    right += ShareRight(holders, q);
  }
  return right / asked;
}

ExpectedCourse Expected(const PlannedCourse& course) {
  ExpectedCourse e;
  e.id = course.id;
  std::vector<Taker> takers = Takers(course);
  int sum = 0;
  for (const Taker& t : takers) {
    e.tried++;
    e.passed += Percent(t.pattern) >= kPassMark;
    sum += Percent(t.pattern);
  }
  e.average = static_cast<double>(sum) / e.tried;
  size_t third = takers.size() / 3;
  std::vector<std::pair<int, int>> missed;  // (missed, question)
  for (size_t q = 0; q < course.answers.size(); ++q) {
    ExpectedItem item{static_cast<int>(q + 1), e.tried, ShareRight(takers, q), third > 0, 0};
    if (third > 0)
      item.discrimination = ShareRightInPlaces(takers, 0, third, q) -
                            ShareRightInPlaces(takers, takers.size() - third, takers.size(), q);
    e.items.push_back(item);
    int wrong = static_cast<int>(std::lround((1 - item.facility) * e.tried));
    if (wrong > 0) missed.push_back({-wrong, item.question});
  }
  // Every question was asked of everyone: most missed first, then in question order.
  std::sort(missed.begin(), missed.end());
  for (size_t i = 0; i < missed.size() && i < 10; ++i) e.mostMissed.push_back(missed[i].second);
  return e;
}

// ---------------------------------------------------------------------------------------------

report::ReportOptions Options(std::vector<std::string> args) {
  return report::ParseReportOptions(args);
}

// The program refuses a call that names no output, so a page name is given although these tests
// only read the figures.
report::ReportOptions ClassOptions() {
  ClassRecords& c = ClassRecords::Get();
  return Options({c.ClassDir(0), c.ClassDir(1), "--config", c.Config(), "-o", "unused.html"});
}

class ReportOfRecordedClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ClassRecords::Get().ok)
      GTEST_SKIP() << "the drill program runs failed (see the first test)";
  }
};

// Passes over courses that are known from records alone. The result is -1 when nothing matches, so
// a caller that uses it as an index relies on the course being in the title file.
int CourseIndexOf(const report::ClassReport& r, const std::string& id) {
  for (size_t i = 0; i < r.courses.size(); ++i)
    if (r.courses[i].id == id && r.courses[i].inTitleFile) return static_cast<int>(i);
  return -1;
}

const report::Student* StudentOf(
    const report::ClassReport& r, size_t classIndex, const std::string& name) {
  for (const report::Student& s : r.students)
    if (s.classIndex == static_cast<int>(classIndex) && s.name == name) return &s;
  return nullptr;
}

TEST_F(ReportOfRecordedClasses, DrillProgramRunsFilledBothTables) {
  // Fourteen and two lessons: every one left its record.
  for (size_t k = 0; k < Plan().size(); ++k) {
    DbArea* area = DbOpen(ClassRecords::Get().ClassDir(k) + "/SEITODB.DBF", DbOpenMode::kReadOnly);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(DbRecCount(area), Plan()[k].lessons.size());
    DbClose(area);
  }
}

TEST_F(ReportOfRecordedClasses, ClassTableHasEveryStudentsLatestPercentageMarkAndAttempts) {
  report::ClassReport r = report::ReadClassReport(ClassOptions());
  ASSERT_EQ(r.classes.size(), 2u);
  EXPECT_EQ(r.classes[0].label, pf::Sjis("二年Ａ組"));
  EXPECT_EQ(r.classes[1].label, pf::Sjis("二年Ｂ組"));
  EXPECT_EQ(r.records, 16);
  EXPECT_EQ(r.firstDate, 20260506);
  EXPECT_EQ(r.lastDate, 20260509);
  std::vector<ExpectedCell> cells = ExpectedCells();
  size_t studentCourses = 0;
  for (const report::Student& s : r.students) studentCourses += s.courses.size();
  EXPECT_EQ(studentCourses, cells.size());
  for (const ExpectedCell& cell : cells) {
    SCOPED_TRACE(cell.student + " " + cell.course);
    const report::Student* s = StudentOf(r, cell.classIndex, cell.student);
    ASSERT_NE(s, nullptr);
    const report::StudentCourse* c = s->Course(CourseIndexOf(r, cell.course));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Latest().percent, cell.percent);
    EXPECT_EQ(static_cast<int>(c->kept.size()), cell.attempts);
    EXPECT_EQ(
        c->scores.mark == cai::CourseScores::kPassed ? (cell.percent == 100 ? "◎" : "○") : "×",
        cell.mark);
  }
}

TEST_F(ReportOfRecordedClasses, AttemptTimesAreThoseOfTheRecords) {
  report::ClassReport r = report::ReadClassReport(ClassOptions());
  const report::Student* haruto = StudentOf(r, 0, "Haruto");
  ASSERT_NE(haruto, nullptr);
  const report::StudentCourse* spelling = haruto->Course(CourseIndexOf(r, "04"));
  ASSERT_NE(spelling, nullptr);
  ASSERT_EQ(spelling->kept.size(), 2u);
  // The records' own start and end times, read with the engine.
  DbArea* area = DbOpen(ClassRecords::Get().ClassDir(0) + "/SEITODB.DBF", DbOpenMode::kReadOnly);
  ASSERT_NE(area, nullptr);
  ASSERT_NE(DbSetIndex(area, ClassRecords::Get().ClassDir(0) + "/SEITODB.NDX"), 0);
  std::vector<cai::GradeRecord> records = cai::GradeOfCourse(area, "Haruto", "04");
  DbClose(area);
  ASSERT_EQ(records.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    int start = report::SecondsOfTime(records[i].StartTime()),
        end = report::SecondsOfTime(records[i].EndTime());
    EXPECT_EQ(spelling->kept[i].Duration(), end - start);
    // The time spent over the last question is part of it.
    EXPECT_GE(spelling->kept[i].Duration(), i == 0 ? 60 : 500);
  }
  EXPECT_EQ(spelling->kept[0].date, 20260507);
  EXPECT_EQ(spelling->kept[1].date, 20260509);
}

TEST_F(ReportOfRecordedClasses, ItemAnalysisMatchesFiguresWorkedOutFromTheAnswers) {
  report::ClassReport r = report::ReadClassReport(ClassOptions());
  for (const PlannedCourse* course : {&kGrammar, &kSpelling}) {
    SCOPED_TRACE("course " + course->id);
    ExpectedCourse e = Expected(*course);
    report::CourseAnalysis a = report::AnalyseCourse(r, CourseIndexOf(r, course->id));
    EXPECT_EQ(a.students, e.tried);
    ASSERT_EQ(a.items.size(), e.items.size());
    for (size_t q = 0; q < e.items.size(); ++q) {
      SCOPED_TRACE("question " + std::to_string(q + 1));
      EXPECT_EQ(a.items[q].asked, e.items[q].asked);
      ASSERT_TRUE(a.items[q].facility.has_value());
      EXPECT_NEAR(*a.items[q].facility, e.items[q].facility, 1e-9);
      // Checks whether there is a value before the value itself is read; reading an empty optional
      // would be undefined.
      ASSERT_EQ(a.items[q].discrimination.has_value(), e.items[q].hasDiscrimination);
      if (e.items[q].hasDiscrimination) {
        EXPECT_NEAR(*a.items[q].discrimination, e.items[q].discrimination, 1e-9);
      }
    }
    EXPECT_EQ(a.mostMissed, e.mostMissed);
  }
}

TEST_F(ReportOfRecordedClasses, QuestionTextsComeFromTheProblemFilesWithoutMarkup) {
  report::ClassReport r = report::ReadClassReport(ClassOptions());
  const report::ReportCourse& grammar = r.courses[static_cast<size_t>(CourseIndexOf(r, "01"))];
  ASSERT_EQ(grammar.questions.size(), 13u);
  EXPECT_EQ(pf::SjisToUtf8(grammar.questions[0]),
      "【過去形】（　）内の動詞を正しい形にして、その語だけを答えなさい。 "
      "Yesterday I (go) to the library with my sister.");
  const report::ReportCourse& spelling = r.courses[static_cast<size_t>(CourseIndexOf(r, "04"))];
  ASSERT_EQ(spelling.questions.size(), 12u);
  EXPECT_EQ(pf::SjisToUtf8(spelling.questions[1]), "水曜日");
}

TEST_F(ReportOfRecordedClasses, FiltersNarrowTheRecords) {
  ClassRecords& c = ClassRecords::Get();
  report::ClassReport r =
      report::ReadClassReport(Options({c.ClassDir(0), "--config", c.Config(), "-o", "x.html",
          "--from", "2026-05-07", "--to", "2026-05-08", "--student", "Aoi", "--student", "Mio"}));
  // Aoi: spelling 05.07, grammar 05.08; Mio: spelling 05.07, grammar 05.08.
  EXPECT_EQ(r.records, 4);
  ASSERT_EQ(r.students.size(), 2u);
  const report::StudentCourse* grammar = StudentOf(r, 0, "Aoi")->Course(CourseIndexOf(r, "01"));
  ASSERT_NE(grammar, nullptr);
  EXPECT_EQ(grammar->kept.size(), 1u) << "the record of 05.06 is outside the range";
  EXPECT_EQ(grammar->Latest().percent, Percent("1111011111111"));
}

// ---------------------------------------------------------------------------------------------
// The program itself: its files, read by a browser and by python3.

struct ToolRun {
  int status;
  std::string err;
};

// Inside single quotes the shell has no escape, so a quote in the text closes the string, adds an
// escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// Gives exit status and error text, or -1 when the command did not exit normally. The standard
// output is left to the caller, who may redirect it within the command.
ToolRun RunCommand(const std::string& command, const std::string& errPath) {
  int status = std::system((command + " 2>" + Quoted(errPath)).c_str());
  std::ifstream in(errPath);
  std::stringstream err;
  err << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str()};
}

ToolRun Report(const std::vector<std::string>& args, const std::string& scratch) {
  std::string command = PAVO_TOOL_PAVOREPORT;
  for (const std::string& a : args) command += " " + Quoted(a);
  return RunCommand(command + " >/dev/null", scratch + "/report.err");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Escapes quotes and backslashes only. That is enough for the names, ids and marks of the plan; a
// control character would need more.
std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

// What the browser must find in the page, worked out from the plan.
std::string ExpectedJson() {
  std::ostringstream j;
  j << "{\"cells\": [";
  std::vector<ExpectedCell> cells = ExpectedCells();
  for (size_t i = 0; i < cells.size(); ++i)
    j << (i ? "," : "") << "{\"class\": " << cells[i].classIndex
      << ", \"student\": " << Json(cells[i].student) << ", \"course\": " << Json(cells[i].course)
      << ", \"percent\": " << cells[i].percent << ", \"attempts\": " << cells[i].attempts
      << ", \"mark\": " << Json(cells[i].mark) << "}";
  j << "], \"courses\": [";
  bool first = true;
  for (const PlannedCourse* course : {&kGrammar, &kSpelling}) {
    ExpectedCourse e = Expected(*course);
    j << (first ? "" : ",") << "{\"id\": " << Json(e.id) << ", \"passed\": " << e.passed
      << ", \"tried\": " << e.tried << ", \"average\": " << e.average << ", \"mostMissed\": [";
    for (size_t i = 0; i < e.mostMissed.size(); ++i) j << (i ? "," : "") << e.mostMissed[i];
    j << "], \"items\": [";
    for (size_t i = 0; i < e.items.size(); ++i) {
      j << (i ? "," : "") << "{\"question\": " << e.items[i].question
        << ", \"asked\": " << e.items[i].asked << ", \"facility\": " << e.items[i].facility
        << ", \"discrimination\": ";
      if (e.items[i].hasDiscrimination)
        j << e.items[i].discrimination;
      else
        j << "null";
      j << "}";
    }
    j << "]}";
    first = false;
  }
  j << "]}";
  return j.str();
}

class ReportFiles : public ReportOfRecordedClasses {
 protected:
  std::vector<std::string> Dirs() const {
    return {ClassRecords::Get().ClassDir(0), ClassRecords::Get().ClassDir(1)};
  }
  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> args = Dirs();
    args.push_back("--config");
    args.push_back(ClassRecords::Get().Config());
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  TempDir out_;
};

TEST_F(ReportFiles, PageInTheBrowserShowsTheFiguresAndFetchesNothing) {
  ToolRun run = Report(Args({"-o", out_ / "report.html"}), out_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::string page = ReadAll(out_ / "report.html");
  for (const char* outside : {"<script", "http:", "https:", "<link", "<img", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  drill_test::WriteBytes(out_ / "expected.json", ExpectedJson());
  std::string screenshot = std::string(PAVO_TOOLS_TEST_OUTPUT) + "/pavoreport-class-table.png";
  ToolRun check =
      RunCommand("/usr/bin/python3 " +
                     Quoted(std::string(PAVO_TOOLS_TEST_SCRIPTS) + "/pavoreport_browser_check.py") +
                     " " + Quoted(out_ / "report.html") + " " + Quoted(out_ / "expected.json") +
                     " " + Quoted(screenshot) + " >" + Quoted(out_ / "browser.out"),
          out_ / "browser.err");
  EXPECT_EQ(check.status, 0) << ReadAll(out_ / "browser.out") << check.err;
  struct stat shot {};
  ASSERT_EQ(stat(screenshot.c_str(), &shot), 0);
  EXPECT_GT(shot.st_size, 10000) << "a screenshot with something on it";
}

// A report as a folder: an index with each class's figures, links and the item analysis, and a
// page per class with its table and students; class pages of an earlier, larger report go.
TEST_F(ReportFiles, AFolderHasAnIndexAndAPagePerClass) {
  const fs::path folder = out_ / "pages";
  fs::create_directories(folder);
  drill_test::WriteBytes(folder / "class-03.html", "from an earlier report of three classes");
  drill_test::WriteBytes(folder / "notes.txt", "the teacher's own file");
  ToolRun run = Report(Args({"-o", folder.string()}), out_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(folder / "class-03.html"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  const std::string index = ReadAll(folder / "index.html");
  EXPECT_NE(index.find("<a href=\"class-01.html\">二年Ａ組</a>"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"class-02.html\">二年Ｂ組</a>"), std::string::npos);
  EXPECT_NE(index.find("id=\"courses\""), std::string::npos);
  EXPECT_EQ(index.find("student-row"), std::string::npos);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE("class " + std::to_string(k + 1));
    const std::string page = ReadAll(folder / ("class-0" + std::to_string(k + 1) + ".html"));
    EXPECT_NE(page.find("<a href=\"index.html\">"), std::string::npos);
    EXPECT_EQ(page.find("id=\"courses\""), std::string::npos);
    for (const ExpectedCell& cell : ExpectedCells()) {
      const std::string row = "class=\"student-row\" data-student=\"" + cell.student +
                              "\" data-class=\"" + std::to_string(cell.classIndex) + "\"";
      EXPECT_EQ(page.find(row) != std::string::npos, cell.classIndex == k) << cell.student;
    }
  }
  drill_test::WriteBytes(out_ / "expected.json", ExpectedJson());
  ToolRun check =
      RunCommand("/usr/bin/python3 " +
                     Quoted(std::string(PAVO_TOOLS_TEST_SCRIPTS) + "/pavoreport_browser_check.py") +
                     " --folder " + Quoted(folder) + " " + Quoted(out_ / "expected.json") + " " +
                     Quoted(out_ / "index.png") + " >" + Quoted(out_ / "browser.out"),
          out_ / "browser.err");
  EXPECT_EQ(check.status, 0) << ReadAll(out_ / "browser.out") << check.err;
}

TEST_F(ReportFiles, ASummaryLeavesTheStudentsSectionsOut) {
  ASSERT_EQ(Report(Args({"-o", out_ / "summary.html", "--summary"}), out_.Path()).status, 0);
  const std::string page = ReadAll(out_ / "summary.html");
  EXPECT_NE(page.find("id=\"class-table\""), std::string::npos);
  EXPECT_NE(page.find("id=\"courses\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"students\""), std::string::npos);
}

TEST_F(ReportFiles, SpreadsheetReadsBackAsTheTablesRecords) {
  ASSERT_EQ(Report(Args({"--csv", out_ / "utf8.csv"}), out_.Path()).status, 0);
  ASSERT_EQ(Report(Args({"--csv", out_ / "sjis.csv", "--sjis"}), out_.Path()).status, 0);
  const std::string header =
      "生徒,クラス,コース番号,コース名,日付,開始,終了,所要秒数,出題数,正解数,正解率,合格,結果\r\n";
  std::string utf8 = ReadAll(out_ / "utf8.csv"), sjis = ReadAll(out_ / "sjis.csv");
  EXPECT_EQ(utf8.substr(0, 3 + header.size()), "\xEF\xBB\xBF" + header) << "BOM, header, CR LF";
  EXPECT_EQ(sjis.substr(0, pf::Sjis(header).size()), pf::Sjis(header))
      << "no BOM, Shift-JIS, CR LF";
  EXPECT_EQ(pf::SjisToUtf8(sjis), utf8.substr(3)) << "the same rows in either encoding";
  ToolRun check =
      RunCommand("/usr/bin/python3 " +
                     Quoted(std::string(PAVO_TOOLS_TEST_SCRIPTS) + "/pavoreport_csv_check.py") +
                     " " + Quoted(out_ / "utf8.csv") + " " + Quoted(out_ / "sjis.csv") + " " +
                     std::to_string(kPassMark) + " " + Quoted(Dirs()[0]) + " " +
                     Quoted(pf::SjisToUtf8(pf::Sjis("二年Ａ組"))) + " " + Quoted(Dirs()[1]) + " " +
                     Quoted("二年Ｂ組") + " >" + Quoted(out_ / "csv.out"),
          out_ / "csv.err");
  EXPECT_EQ(check.status, 0) << ReadAll(out_ / "csv.out") << check.err;
}

TEST_F(ReportFiles, GradeTablesAreNotWritten) {
  std::string dir = ClassRecords::Get().ClassDir(0);
  std::string table = ReadAll(dir + "/SEITODB.DBF"), index = ReadAll(dir + "/SEITODB.NDX");
  struct stat before {};
  stat((dir + "/SEITODB.DBF").c_str(), &before);
  ASSERT_EQ(Report(Args({"-o", out_ / "r.html", "--csv", out_ / "r.csv"}), out_.Path()).status, 0);
  struct stat after {};
  stat((dir + "/SEITODB.DBF").c_str(), &after);
  EXPECT_EQ(ReadAll(dir + "/SEITODB.DBF"), table);
  EXPECT_EQ(ReadAll(dir + "/SEITODB.NDX"), index);
  EXPECT_EQ(before.st_mtime, after.st_mtime);
}

// ---------------------------------------------------------------------------------------------
// Bad input: a message and exit status 1, or a marked row; never a crash or a silent figure.

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareClassDirectory(dir_ / "class", "三年Ｃ組");
    Append("Aoi", "01", "2026.05.01", "ooxxo");
  }
  std::string Dir() const { return dir_ / "class"; }
  void Append(const std::string& name, const std::string& id, const std::string& date,
      const std::string& results) {
    AppendTo(Dir(), name, id, date, results);
  }
  static void AppendTo(const std::string& dir, const std::string& name, const std::string& id,
      const std::string& date, const std::string& results) {
    DbArea* area = cai::GradeOpenTable(dir + "/SEITODB.DBF", dir + "/SEITODB.NDX");
    ASSERT_NE(area, nullptr);
    cai::GradeRecord r;
    r.SetName(name);
    r.SetId(id);
    r.SetDate(date);
    r.SetStartTime("10:00:00");
    r.SetEndTime("10:02:00");
    r.SetResults(results);
    cai::GradeAppend(area, r);
    DbClose(area);
  }
  ToolRun Run(std::vector<std::string> args) {
    args.push_back("-o");
    args.push_back(dir_ / "out.html");
    args.push_back("--csv");
    args.push_back(dir_ / "out.csv");
    return Report(args, dir_.Path());
  }
  report::ClassReport Read() {
    return report::ReadClassReport(
        Options({Dir(), "--config", Dir() + "/PAVOCAI1.CFG", "-o", "x.html"}));
  }
  // No output file, nor one in the making beside it (".out.html.<process>.<n>.tmp").
  bool NothingWritten() const {
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("out.", 0) == 0 || name.rfind(".out.", 0) == 0) return false;
    }
    return true;
  }
  TempDir dir_;
};

TEST_F(BadInput, RefusalsNameTheirCauseAndWriteNothing) {
  fs::create_directories(dir_ / "empty");
  PrepareClassDirectory(dir_ / "fresh", "新しいクラス");
  PrepareClassDirectory(dir_ / "broken", "壊れた表");
  drill_test::WriteBytes(dir_ / "broken/SEITODB.DBF", std::string("\x03\x7e\x05\x06garbage", 11));
  PrepareClassDirectory(dir_ / "foreign", "他の表");
  const DbFieldSpec foreignFields[] = {{"namae", 'C', 31, 0}, {"id", 'C', 3, 0},
      {"date", 'C', 11, 0}, {"stime", 'C', 9, 0}, {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}};
  DbClose(DbCreate(dir_ / "foreign/SEITODB.DBF", foreignFields, 6));
  PrepareClassDirectory(dir_ / "badtitles", "壊れた題");
  drill_test::WriteSjisLines(
      dir_ / "badtitles/PAVO.TIT", {"タイトル＝英文法,1,GRAMMAR,記録するかも"});
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{dir_ / "nowhere"}, "nowhere: no such course directory"},
      {{dir_ / "empty"}, "ＣＦＧまたは、ＴＩＴにタイトルの指定がありません"},
      {{dir_ / "fresh"}, "no grade table SEITODB.DBF"},
      {{dir_ / "broken"}, "the grade table cannot be opened (engine error 11 DBE_READ)"},
      {{dir_ / "badtitles"}, "指定できるのは、「記録する」「記録しない」だけです"},
      {{dir_ / "foreign"},
          "成績ファイルの形式が違う（name フィールドがない） (not a grade table: its name field is "
          "missing)"},
      {{Dir(), "--from", "2026-02-30"}, "--from 2026-02-30: not a date"},
      {{Dir(), "--from", "2026-05-02", "--to", "2026-05-01"}, "--from is after --to"},
      {{Dir(), Dir()}, "directory given twice"},
      {{Dir(), "--bogus"}, "unknown option --bogus"},
      {{Dir(), "--student", ""}, "--student needs a name"},
      {{Dir(), "-c"}, "-c takes exactly one character, as in -c2, not \"-c\""},
      {{Dir(), "--student", "Aio"}, "--student Aio: no such student in the grade tables"},
      {{Dir(), "--config", dir_ / "nowhere.cfg"}, "nowhere.cfg: no such configuration file"},
      {{Dir(), "-c7"}, "PAVOCAI7.CFG: no such configuration file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(NothingWritten());
  }
}

// Another dBASE program's DELETE marks a record and leaves it in the table until the table is
// packed: such a record is no grade.
TEST_F(BadInput, RecordsMarkedDeletedAreLeftOutAndCounted) {
  Append("Ken", "01", "2026.05.03", "xoooo");
  std::string table = ReadAll(Dir() + "/SEITODB.DBF");
  const size_t ken = table.find("Ken");
  ASSERT_NE(ken, std::string::npos);
  table[ken - 1] = '*';  // the deletion byte before the record's first field
  drill_test::WriteBytes(Dir() + "/SEITODB.DBF", table);

  report::ClassReport r = Read();
  EXPECT_EQ(r.records, 1);
  ASSERT_EQ(r.students.size(), 1u);
  EXPECT_EQ(r.students[0].name, "Aoi");
  EXPECT_EQ(r.classes[0].deleted, 1);
  ASSERT_EQ(Run({Dir()}).status, 0);
  const std::string page = ReadAll(dir_ / "out.html");
  EXPECT_NE(page.find("data-deleted=\"1\">削除の印のある記録 1 件は成績に数えていません"),
      std::string::npos);
  EXPECT_EQ(page.find("data-student=\"Ken\""), std::string::npos);
  EXPECT_EQ(ReadAll(dir_ / "out.csv").find("Ken,"), std::string::npos);
  EXPECT_EQ(ReadAll(Dir() + "/SEITODB.DBF"), table) << "a report packs nothing";
}

// Students with equal scores across the edge of a third share its places, whatever order their
// names put them in: here Ben and Cho, both 20 %, share the single place of the lower third.
TEST_F(BadInput, DiscriminationDoesNotDependOnTheOrderOfEqualScores) {
  const std::vector<std::pair<std::string, std::string>> namings = {{"Ben", "Cho"}, {"Cho", "Ben"}};
  for (size_t n = 0; n < namings.size(); ++n) {
    SCOPED_TRACE(namings[n].first + " answers question 1 right");
    const std::string dir = dir_ / ("ties" + std::to_string(n));
    PrepareClassDirectory(dir, "同点");
    AppendTo(dir, "Ami", "01", "2026.05.01", "ooooo");
    AppendTo(dir, namings[n].first, "01", "2026.05.01", "oxxxx");
    AppendTo(dir, namings[n].second, "01", "2026.05.01", "xoxxx");
    report::ClassReport r =
        report::ReadClassReport(Options({dir, "--config", dir + "/PAVOCAI1.CFG", "-o", "x.html"}));
    report::CourseAnalysis a = report::AnalyseCourse(r, CourseIndexOf(r, "01"));
    ASSERT_EQ(a.thirdSize, 1);
    const double expected[] = {0.5, 0.5, 1.0, 1.0, 1.0};  // upper: Ami; lower: half Ben, half Cho
    for (size_t q = 0; q < std::size(expected); ++q) {
      ASSERT_TRUE(a.items[q].discrimination.has_value());
      EXPECT_DOUBLE_EQ(*a.items[q].discrimination, expected[q]) << "question " << q + 1;
    }
  }
}

// Two classes whose courses differ, one number standing for two courses: a table each, and every
// column known by its title as well as its number.
TEST_F(BadInput, ClassesWithOtherCoursesGetTablesOfTheirOwn) {
  const std::string other = dir_ / "other";
  PrepareClassDirectory(other, "三年Ｄ組");
  drill_test::WriteSjisLines(other + "/PAVO.TIT", {"タイトル＝長文読解,1,GRAMMAR,記録する"});
  AppendTo(other, "Ken", "01", "2026.05.02", "ooooo");
  ASSERT_EQ(Run({Dir(), other}).status, 0);
  const std::string page = ReadAll(dir_ / "out.html");
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<table class=\"grid\">"), 2u);
  EXPECT_EQ(count("<h3 class=\"grid-classes\">"), 2u);
  EXPECT_NE(page.find("01<span class=\"course-title\">英文法：動詞…</span>"), std::string::npos);
  EXPECT_NE(page.find("01<span class=\"course-title\">長文読解</span>"), std::string::npos);
  const size_t secondTable = page.find("<h3 class=\"grid-classes\">三年Ｄ組");
  ASSERT_NE(secondTable, std::string::npos);
  EXPECT_LT(page.find("data-student=\"Aoi\""), secondTable);
  EXPECT_GT(page.find("data-student=\"Ken\""), secondTable);
}

TEST_F(BadInput, AFolderThatCannotBeFilledIsNotLeftBehind) {
  ToolRun run = Report({dir_ / "nowhere", "-o", dir_ / "pages/"}, dir_.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("nowhere: no such course directory"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "pages"));
  run = Report({Dir(), "-o", dir_ / "pages/", "--summary"}, dir_.Path());
  EXPECT_NE(run.err.find("--summary is for a single page"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "pages"));
}

TEST_F(BadInput, AnEarlierReportStaysWhenANewOneFails) {
  ASSERT_EQ(Run({Dir()}).status, 0);
  std::string page = ReadAll(dir_ / "out.html");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(Run({Dir(), dir_ / "nowhere"}).status, 1);
  EXPECT_EQ(ReadAll(dir_ / "out.html"), page);
  for (const auto& entry : fs::directory_iterator(dir_.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A page or spreadsheet that cannot be put on disk (its fsync or its rename fails, through the
// storage fault library) is refused with the system's reason; the earlier report stays whole.
TEST_F(BadInput, AReportThatCannotBePutOnDiskLeavesTheEarlierOne) {
  fs::create_directories(dir_ / "report");
  const std::string arguments = " " + Quoted(Dir()) + " -o " + Quoted(dir_ / "report/out.html") +
                                " --csv " + Quoted(dir_ / "report/out.csv") + " >/dev/null";
  ASSERT_EQ(RunCommand(PAVO_TOOL_PAVOREPORT + arguments, dir_ / "report.err").status, 0);
  const std::string page = ReadAll(dir_ / "report/out.html"),
                    sheet = ReadAll(dir_ / "report/out.csv");
  for (const char* call : {"fsync", "rename"}) {
    SCOPED_TRACE(call);
    const std::string faults = "LD_PRELOAD=" + Quoted(FAULT_SHIM_PATH) +
                               " PAVO_FAULT_DIR=" + Quoted(dir_ / "report") +
                               " PAVO_FAULT_CALL=" + call +
                               " PAVO_FAULT_AT=1 PAVO_FAULT_ACTION=EIO"
                               " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 ";
    ToolRun run = RunCommand(faults + PAVO_TOOL_PAVOREPORT + arguments, dir_ / "report.err");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": cannot be written (Input/output error)"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadAll(dir_ / "report/out.html"), page);
    EXPECT_EQ(ReadAll(dir_ / "report/out.csv"), sheet);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "report"))
      names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"out.html", "out.csv"}));
  }
}

TEST_F(BadInput, NothingToWriteAndSjisWithoutSpreadsheetAreRefused) {
  EXPECT_NE(Report({Dir()}, dir_.Path()).err.find("nothing to write"), std::string::npos);
  EXPECT_NE(
      Report({Dir(), "-o", dir_ / "a.html", "--sjis"}, dir_.Path()).err.find("--sjis needs --csv"),
      std::string::npos);
  EXPECT_EQ(Report({"--help"}, dir_.Path()).status, 0);
}

TEST_F(BadInput, MissingProblemFileListsItsQuestionsByNumber) {
  fs::remove(Dir() + "/GRAMMAR.PV2");
  report::ClassReport r = Read();
  const report::ReportCourse& grammar = r.courses[static_cast<size_t>(CourseIndexOf(r, "01"))];
  EXPECT_TRUE(grammar.questions.empty());
  EXPECT_NE(grammar.problemNote.find("GRAMMAR.PV2"), std::string::npos) << grammar.problemNote;
  report::CourseAnalysis a = report::AnalyseCourse(r, CourseIndexOf(r, "01"));
  // With no problem file the number of questions comes from the record: "ooxxo" has five results.
  // Questions 3 and 4 were missed once each and so stand in question order.
  ASSERT_EQ(a.items.size(), 5u) << "as far as the results reach";
  EXPECT_EQ(a.mostMissed, (std::vector<int>{3, 4}));
  // A missing problem file is no reason to refuse; the report is written with numbers in place of
  // the texts and a note.
  ASSERT_EQ(Run({Dir()}).status, 0);
  std::string page = ReadAll(dir_ / "out.html");
  EXPECT_NE(page.find("問題 3</td>"), std::string::npos);
  EXPECT_NE(page.find("問題文を読めません"), std::string::npos);
}

TEST_F(BadInput, RecordsOfACourseTheTitleFileLacksAreMarked) {
  Append("Aoi", "17", "2026.05.02", "oo");
  report::ClassReport r = Read();
  auto unknown = std::find_if(r.courses.begin(), r.courses.end(),
      [](const report::ReportCourse& c) { return !c.inTitleFile; });
  ASSERT_NE(unknown, r.courses.end());
  EXPECT_EQ(unknown->id, "17");
  ASSERT_EQ(Run({Dir()}).status, 0);
  EXPECT_NE(ReadAll(dir_ / "out.html").find("タイトルファイルにないコース 17"), std::string::npos);
  std::string csv = ReadAll(dir_ / "out.csv");
  EXPECT_NE(csv.find("Aoi,三年Ｃ組,17,,2026-05-02,10:00:00,10:02:00,120,2,2,100,合格,oo\r\n"),
      std::string::npos)
      << csv;
}

// The report reads every record of the table itself: whatever state the index is in, the
// figures are the table's, and the index is left for the drill program to rebuild.
TEST_F(BadInput, MissingOrStaleIndexChangesNothing) {
  const std::string index = ReadAll(Dir() + "/SEITODB.NDX");  // of the first record alone
  Append("Ken", "01", "2026.05.03", "xoooo");
  Append("Ami", "01", "2026.05.02", "ooooo");
  struct Case {
    const char* what;
    std::function<void()> damage;
    bool indexRemains;
  };
  const std::vector<Case> cases = {
      {"missing", [&] { fs::remove(Dir() + "/SEITODB.NDX"); }, false},
      {"of one record", [&] { drill_test::WriteBytes(Dir() + "/SEITODB.NDX", index); }, true},
      {"garbage", [&] { drill_test::WriteBytes(Dir() + "/SEITODB.NDX", std::string(1024, 'x')); },
          true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    std::string before = ReadAll(Dir() + "/SEITODB.NDX");
    report::ClassReport r = Read();
    EXPECT_EQ(r.records, 3);
    ASSERT_EQ(r.students.size(), 3u);
    EXPECT_EQ(r.students[0].name, "Ami") << "sorted as the index sorts";
    EXPECT_EQ(r.students[2].name, "Ken");
    EXPECT_EQ(fs::exists(Dir() + "/SEITODB.NDX"), c.indexRemains) << "no index written";
    EXPECT_EQ(ReadAll(Dir() + "/SEITODB.NDX"), before) << "a report repairs nothing";
  }
}

TEST_F(BadInput, TableOfAWriteCutShortIsReadAsItIsAndNoted) {
  // The incomplete-write flag (header byte 14) and half a record at the end, as a kill leaves them.
  std::string table = ReadAll(Dir() + "/SEITODB.DBF");
  table[14] = 1;
  // The record count in the header is left alone, so these 40 bytes lie behind the last counted
  // record and must not be read as another one.
  table += std::string(40, 'o');
  drill_test::WriteBytes(Dir() + "/SEITODB.DBF", table);
  ToolRun run = Run({Dir()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: SEITODB.DBF"), std::string::npos) << run.err;
  EXPECT_NE(ReadAll(dir_ / "out.html").find("成績表の注意"), std::string::npos);
  EXPECT_EQ(ReadAll(Dir() + "/SEITODB.DBF"), table) << "a report repairs nothing";
  EXPECT_EQ(Read().records, 1);
}

TEST_F(BadInput, ALessonWhoseHeaderUpdateWasCutShortIsReportedAsTheNextStartKeepsIt) {
  Append("Ken", "02", "2026.05.02", "oooxx");
  // The second record is whole on disk; the header still counts one and has the flag set.
  std::string table = ReadAll(Dir() + "/SEITODB.DBF");
  table[4] = 1;
  table[14] = 1;
  drill_test::WriteBytes(Dir() + "/SEITODB.DBF", table);
  ToolRun run = Run({Dir()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadAll(Dir() + "/SEITODB.DBF"), table) << "a report repairs nothing";
  report::ClassReport before = Read();
  DbArea* next = cai::GradeOpenTable(Dir() + "/SEITODB.DBF", Dir() + "/SEITODB.NDX");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(DbRecCount(next), 2u);
  DbClose(next);
  EXPECT_EQ(before.records, 2);
  EXPECT_EQ(Read().records, before.records);
  ASSERT_EQ(before.students.size(), 2u);
  EXPECT_EQ(before.students[1].name, "Ken");
}

// Starts the report (page and spreadsheet into dir) while this process holds the table's
// exclusive lock, as a drill program writing a record does; its standard error goes to wait.err.
pid_t StartReportWhileLocked(const std::string& dir, const std::string& classDir) {
  pid_t pid = fork();
  if (pid == 0) {
    int err = open((dir + "/wait.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    std::string html = dir + "/out.html", csv = dir + "/out.csv";
    execl(PAVO_TOOL_PAVOREPORT, PAVO_TOOL_PAVOREPORT, classDir.c_str(), "-o", html.c_str(), "--csv",
        csv.c_str(), nullptr);
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));
  return pid;
}

TEST_F(BadInput, ReportWaitsWhileAProgramWritesTheTable) {
  DbArea* writer = cai::GradeOpenTable(Dir() + "/SEITODB.DBF", Dir() + "/SEITODB.NDX");
  ASSERT_NE(writer, nullptr);
  auto lock = std::make_unique<DbLock>(writer, DbLockMode::kExclusive);
  ASSERT_TRUE(lock->Held());
  pid_t pid = StartReportWhileLocked(dir_.Path(), Dir());
  EXPECT_FALSE(fs::exists(dir_ / "out.html")) << "no report while the table is being written";
  EXPECT_FALSE(NothingWritten()) << "the files are in the making under other names";
  lock.reset();
  int status = 0;
  waitpid(pid, &status, 0);
  DbClose(writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(dir_ / "out.html"));
  EXPECT_TRUE(fs::exists(dir_ / "out.csv"));
  EXPECT_NE(ReadAll(dir_ / "wait.err").find("waiting for a program that is writing a grade table"),
      std::string::npos);
}

TEST_F(BadInput, ToldToEndWhileWaitingItLeavesNothing) {
  DbArea* writer = cai::GradeOpenTable(Dir() + "/SEITODB.DBF", Dir() + "/SEITODB.NDX");
  ASSERT_NE(writer, nullptr);
  auto lock = std::make_unique<DbLock>(writer, DbLockMode::kExclusive);
  ASSERT_TRUE(lock->Held());
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    pid_t pid = StartReportWhileLocked(dir_.Path(), Dir());
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_TRUE(NothingWritten()) << "neither the files nor their temporaries";
  }
  lock.reset();
  DbClose(writer);
}

TEST_F(BadInput, NamesTypedAsAFormulaOrWithCommaAndQuoteStayOneTextField) {
  Append("=SUM(A1)", "01", "2026.05.02", "o");
  Append("Sato, \"Ken\"", "01", "2026.05.02", "x");
  ASSERT_EQ(Run({Dir()}).status, 0);
  std::string csv = ReadAll(dir_ / "out.csv");
  // A leading apostrophe makes spreadsheet programs take the cell as text, so the name is not
  // worked out as a formula.
  EXPECT_NE(csv.find("\r\n'=SUM(A1),"), std::string::npos) << csv;
  // The comma forces quotes around the field and the quotes in the name are doubled, so the name
  // reads back as one field.
  EXPECT_NE(csv.find("\r\n\"Sato, \"\"Ken\"\"\","), std::string::npos) << csv;
}

// A name with a character of the machine's own rows (85 60 is row 9's half-width 'A', shown as
// "Aoi") reads the same in the class report and in dbftool's dump, and a dump that is edited and
// appended again keeps the name's bytes: the student's records stay together.
TEST_F(BadInput, ANameWithTheMachinesOwnCharactersReadsAlikeAndSurvivesADumpAndAppend) {
  const std::string name = "\x85\x60oi";
  Append(name, "01", "2026.05.02", "o");
  ASSERT_EQ(Run({Dir()}).status, 0);
  const std::string report = ReadAll(dir_ / "out.csv");
  EXPECT_EQ(report.find("?`oi"), std::string::npos) << report;

  const std::string table = Dir() + "/SEITODB.DBF", index = Dir() + "/SEITODB.NDX";
  const std::string dumped = dir_ / "dump.csv";
  ASSERT_EQ(RunCommand(std::string(PAVO_TOOL_DBFTOOL) + " dump " + Quoted(table) + " --csv >" +
                           Quoted(dumped),
                dir_ / "dump.err")
                .status,
      0);
  std::string row;  // the dumped row of the new record, by its date
  std::istringstream lines(ReadAll(dumped));
  for (std::string line; std::getline(lines, line);)
    if (line.find(",2026.05.02,") != std::string::npos) row = line;
  ASSERT_FALSE(row.empty()) << ReadAll(dumped);
  // The name as the dump shows it: the report's "Aoi", the row-9 'A' marked to read back.
  EXPECT_EQ(row.substr(0, row.find(',')), "A\xEF\xB8\x80oi");
  EXPECT_NE(report.find("\r\n" + pf::SjisToUtf8(name) + ","), std::string::npos) << report;

  // Edited: another result, the dump's last column (deleted or not) left out.
  std::string edited = row.substr(0, row.rfind(','));
  edited.replace(edited.rfind(",o"), 2, ",ox");
  const std::string input = dir_ / "edited.csv";
  std::ofstream(input, std::ios::binary) << edited << "\n";
  ASSERT_EQ(RunCommand(std::string(PAVO_TOOL_DBFTOOL) + " append " + Quoted(table) + " --index " +
                           Quoted(index) + " --zero-end <" + Quoted(input) + " >/dev/null",
                dir_ / "append.err")
                .status,
      0)
      << ReadAll(dir_ / "append.err");
  DbArea* area = cai::GradeOpenTable(table, index);
  ASSERT_NE(area, nullptr);
  std::vector<std::string> results;
  cai::GradeForEach(area, [&](const cai::GradeRecord& r) {
    if (cai::WithoutPadding(r.Name()) == name) results.push_back(cai::WithoutPadding(r.Results()));
  });
  DbClose(area);
  EXPECT_EQ(results, (std::vector<std::string>{"o", "ox"}));
}

}  // namespace

#endif
