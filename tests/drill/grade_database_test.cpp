// The drill program's grade database: the header's date of the last update comes from the
// program's clock, as the records' dates do; a start waits while another program holds the
// table's lock, and then goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"

#include "tests/drill/drill_run.h"
#include "tests/drill/grade_runs.h"

namespace {

TEST(GradeDatabase, TheHeaderDateIsTheClocksDate) {
  testing_support::TempDir dir;
  grade_runs::WriteCourseDirectory(dir.Path());
  for (const char* clock : {"2031-07-09 10:00:00", "1999-12-31 23:59:00"}) {
    setenv("PAVO_CLOCK", clock, 1);
    auto run = drill_test::RunDrill(dir.Path(), {}, grade_runs::FinishEveryCourse("Mori", "m"));
    EXPECT_EQ(run.exitStatus, 3) << clock;
    std::ifstream in(dir / "SEITODB.DBF", std::ios::binary);
    std::vector<unsigned char> header(std::istreambuf_iterator<char>(in), {});
    ASSERT_GE(header.size(), 4u);
    std::string date = std::to_string(1900 + header[1]) + "-" + (header[2] < 10 ? "0" : "") +
                       std::to_string(header[2]) + "-" + (header[3] < 10 ? "0" : "") +
                       std::to_string(header[3]);
    EXPECT_EQ(date, std::string(clock).substr(0, 10));
  }
  unsetenv("PAVO_CLOCK");
}

TEST(GradeDatabase, AStartWaitsWhileAnotherProgramHoldsTheTable) {
  testing_support::TempDir dir;
  grade_runs::WriteCourseDirectory(dir.Path());
  ASSERT_EQ(drill_test::RunDrill(dir.Path(), {}, grade_runs::StartOnly()).exitStatus, 3);
  DbArea* other = DbUse(dir / "SEITODB.DBF");
  ASSERT_NE(other, nullptr);
  auto started = std::chrono::steady_clock::now();
  int pid;
  {
    DbLock holding(other, DbLockMode::kExclusive);
    ASSERT_TRUE(holding.Held());
    pid = drill_test::StartDrill(
        dir.Path(), {}, grade_runs::FinishEveryCourse("Abe", "w"), dir / "dumps-w");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  }
  EXPECT_EQ(drill_test::WaitForDrill(pid), 3) << "it waited, then went on";
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
  EXPECT_EQ(grade_runs::FinishedCourses(dir / "dumps-w", "w").size(), 5u);
  EXPECT_EQ(grade_runs::ReadRecords(dir / "SEITODB.DBF").size(), 5u);
  DbClose(other);
}

}  // namespace
