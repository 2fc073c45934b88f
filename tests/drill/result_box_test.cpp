// The result box of a finished lesson: the lesson's record is on disk before the box is shown,
// so a student who leaves while it is on the screen (the program killed, told to end, its
// terminal closed) keeps the lesson, and the key that closes the box changes nothing on disk.
// Headless drill programs are driven through a pipe up to the box and ended there.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "dbengine/work_area.h"
#include "lesson/grade_table.h"
#include "tests/drill/drill_run.h"
#include "tests/drill/grade_runs.h"

namespace {
namespace fs = std::filesystem;
using grade_runs::RecordKey;
using testing_support::FileBytes;

std::string CourseId(int c) { return "0" + std::to_string(c); }

// How the program ends while the box is shown, and the exit status that shows it ended so.
struct Leaving {
  const char* what;
  int signal;  // 0: the script ends (the keyboard goes away)
  int exitStatus;
};

class ResultBox : public ::testing::Test {
 protected:
  void SetUp() override { grade_runs::WriteCourseDirectory(dir_.Path()); }
  std::string Table() const { return dir_ / "SEITODB.DBF"; }
  std::string Index() const { return dir_ / "SEITODB.NDX"; }
  std::string Dumps() const { return dir_ / "dumps"; }

  // Starts a drill program and drives it up to course c's result box (courses 1 .. c finished).
  drill_test::PipedDrill StartAtResultBox(const std::string& student, int c) {
    drill_test::PipedDrill drill =
        drill_test::StartPipedDrill(dir_.Path(), {}, Dumps(), grade_runs::RunClock(0).c_str());
    drill.Send(grade_runs::FinishCourses(student, "done", c));
    EXPECT_TRUE(drill.DumpAndWait(Dumps(), "box")) << "the box was reached";
    return drill;
  }

  // The box's dump shows the score line over the lesson's screen.
  void ExpectBoxShown(const std::string& what) {
    drill_test::RunResult shown;
    shown.dumpDir = Dumps();
    std::vector<std::string> rows = shown.Dump("box");
    std::string screen;
    for (const std::string& row : rows) screen += row + "\n";
    EXPECT_GE(drill_test::FindRow(rows, "問正解です。"), 0) << what << ", the screen:\n" << screen;
  }

  // Courses 1 .. c of the student each have exactly one record, of run 0's date.
  void ExpectRecordsOfCourses(const std::string& student, int c, const std::string& what) {
    std::vector<RecordKey> records = grade_runs::ReadRecords(Table());
    EXPECT_EQ(records.size(), static_cast<size_t>(c)) << what;
    for (int course = 1; course <= c; ++course) {
      RecordKey expected{student, CourseId(course), grade_runs::RunDate(0)};
      EXPECT_EQ(std::count(records.begin(), records.end(), expected), 1)
          << what << ": the record of course " << course;
    }
    std::string output;
    EXPECT_EQ(grade_runs::DbftoolCheck(Table(), Index(), &output), 0) << what << ": " << output;
  }

  static void Leave(drill_test::PipedDrill& drill, const Leaving& leaving) {
    if (leaving.signal)
      kill(drill.pid, leaving.signal);
    else
      drill.EndScript();
    EXPECT_EQ(drill_test::WaitForDrill(drill.pid), leaving.exitStatus) << leaving.what;
  }

  drill_test::TempDir dir_;
};

constexpr Leaving kKill{"kill -9", SIGKILL, 128 + SIGKILL};

TEST_F(ResultBox, EveryWayOfLeavingTheBoxKeepsTheLesson) {
  const Leaving ways[] = {
      kKill,
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP (a closed terminal)", SIGHUP, 128 + SIGHUP},
      {"the keyboard's end", 0, 3},
  };
  int run = 0;
  for (const Leaving& way : ways) {
    std::string student = "Walker" + std::to_string(run++);
    fs::remove(Table());
    fs::remove(Index());
    fs::remove_all(Dumps());
    drill_test::PipedDrill drill = StartAtResultBox(student, grade_runs::kCourses);
    ExpectBoxShown(way.what);
    Leave(drill, way);
    ExpectRecordsOfCourses(student, grade_runs::kCourses, way.what);
  }
}

TEST_F(ResultBox, AKillAtTheBoxOfEveryQuestionTypeKeepsItsLesson) {
  for (int c = 1; c <= grade_runs::kCourses; ++c) {
    std::string what = "killed at the box of course " + std::to_string(c);
    fs::remove(Table());
    fs::remove(Index());
    fs::remove_all(Dumps());
    drill_test::PipedDrill drill = StartAtResultBox("Typist", c);
    ExpectBoxShown(what);
    Leave(drill, kKill);
    ExpectRecordsOfCourses("Typist", c, what);
  }
}

TEST_F(ResultBox, TheKeyThatClosesTheBoxChangesNothingOnDisk) {
  drill_test::PipedDrill drill = StartAtResultBox("Closer", 1);
  std::string table = FileBytes(Table()), index = FileBytes(Index());
  ASSERT_FALSE(table.empty());
  drill.Send(grade_runs::kCloseResultBox);
  ASSERT_TRUE(drill.DumpAndWait(Dumps(), "menu"));
  EXPECT_EQ(FileBytes(Table()), table) << "the table after the box's key";
  EXPECT_EQ(FileBytes(Index()), index) << "the index after the box's key";
  Leave(drill, {"the keyboard's end", 0, 3});
  EXPECT_EQ(FileBytes(Table()), table) << "the table after the program's end";
  EXPECT_EQ(FileBytes(Index()), index) << "the index after the program's end";
}

// The sixth record of a course removes the oldest in the same write: both are done when the
// box is shown.
TEST_F(ResultBox, AKillAtTheBoxKeepsTheLatestFiveWithTheNewRecord) {
  DbArea* area = cai::GradeOpenTable(Table(), Index());
  ASSERT_NE(area, nullptr);
  std::vector<std::string> dates;
  for (int day = 1; day <= 5; ++day) {
    cai::GradeRecord r;
    r.SetName("Keeper");
    r.SetId(CourseId(1));
    dates.push_back("2025.12.0" + std::to_string(day));
    r.SetDate(dates.back());
    r.SetResults("oo");
    cai::GradeAppend(area, r);
  }
  DbClose(area);
  drill_test::PipedDrill drill = StartAtResultBox("Keeper", 1);
  Leave(drill, kKill);
  std::vector<std::string> found;
  for (const RecordKey& r : grade_runs::ReadRecords(Table())) {
    EXPECT_EQ(r.name, "Keeper");
    found.push_back(r.date);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected(dates.begin() + 1, dates.end());
  expected.push_back(grade_runs::RunDate(0));
  EXPECT_EQ(found, expected);
}

}  // namespace
