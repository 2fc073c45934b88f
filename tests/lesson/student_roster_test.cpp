// The student roster in-process on grade tables of 48, 49 and 50 students: every student is
// listed and can be chosen (the last one after scrolling), the guide counts them all, and
// registering is refused only from 50 students on.
#include "lesson/student_roster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dbengine/work_area.h"
#include "lesson/grade_table.h"
#include "tests/drill/drill_run.h"
#include "tests/lesson/lesson_session.h"

namespace {

using lesson_test::LessonSession;

std::string StudentName(int k) { return "Student " + std::to_string(100 + k).substr(1); }
std::string Padded(const std::string& name) { return name + std::string(30 - name.size(), ' '); }

// A grade table in dir with one record for each of `count` students.
DbArea* TableOf(const drill_test::TempDir& dir, int count) {
  DbArea* area = cai::GradeOpenTable(dir / "SEITODB.DBF", dir / "SEITODB.NDX");
  for (int k = 1; area && k <= count; ++k) {
    cai::GradeRecord r;
    r.SetName(StudentName(k));
    r.SetId("01");
    r.SetDate("2026.04.01");
    r.SetStartTime("09:00:00");
    r.SetEndTime("09:10:00");
    r.SetResults("o");
    cai::GradeAppend(area, r);
  }
  return area;
}

// The roster run on the table with the script; the chosen name, the dumps in dir/dumps.
struct RosterRun {
  RosterRun(int students, const std::string& script) {
    dumps.dumpDir = dir / "dumps";
    std::filesystem::create_directories(dumps.dumpDir);
    pf::HeadlessOptions options;
    options.dumpDir = dumps.dumpDir;
    DbArea* table = TableOf(dir, students);
    EXPECT_NE(table, nullptr);
    LessonSession session(script, {}, options);
    session.Context().grades = table;
    chosen = cai::StudentRoster(session.Context()).Choose();
    DbClose(table);
  }
  bool Shows(const std::string& dump, const std::string& text) const {
    return drill_test::FindRow(dumps.Dump(dump), text) >= 0;
  }
  drill_test::TempDir dir;
  drill_test::RunResult dumps;
  std::string chosen;
};

std::string Downs(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "DOWN\n";
  return keys;
}

TEST(StudentRoster, EveryStudentIsListedAndTheLastCanBeChosen) {
  for (int students : {48, 49, 50}) {
    SCOPED_TRACE(std::to_string(students) + " students");
    // Line 1 and 2 are the commands; the last student is line students + 2.
    RosterRun run(students, "dump top\n" + Downs(students + 1) + "dump bottom\nRET\n");
    EXPECT_EQ(run.chosen, Padded(StudentName(students)));
    EXPECT_TRUE(run.Shows("top", std::to_string(students) + " 名登録されています"));
    EXPECT_TRUE(run.Shows("top", Padded(StudentName(1)) + " 2026.04.01 09:00:00"));
    EXPECT_TRUE(run.Shows("bottom", StudentName(students) + " "));
    EXPECT_TRUE(run.Shows("bottom", StudentName(students - 1) + " "));
    EXPECT_FALSE(run.Shows("bottom", StudentName(1) + " ")) << "the list has scrolled";
  }
}

TEST(StudentRoster, RegisteringIsRefusedOnlyFromFiftyStudentsOn) {
  const std::string registerNew = "RET\ndump register\n\"New\"\nRET\n";
  // Refused: a key closes the message, and the first student is chosen instead.
  const std::string chooseFirst = "RET\ndump register\nESC\n" + Downs(2) + "RET\n";
  struct Case {
    int students;
    bool refused;
  } cases[] = {{48, false}, {49, false}, {50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.students) + " students");
    RosterRun run(c.students, c.refused ? chooseFirst : registerNew);
    EXPECT_EQ(run.Shows("register", "誰か削除してから登録して下さい"), c.refused);
    EXPECT_EQ(run.Shows("register", "氏名を入力して下さい"), !c.refused);
    EXPECT_EQ(run.chosen, Padded(c.refused ? StudentName(1) : "New"));
  }
}

}  // namespace
