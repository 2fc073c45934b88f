// An engine failure in a grade table operation comes back as GradeDatabaseError with the
// engine's code, after the engine has run its own failure path: the files are left as they
// were, and a table that is there but cannot be read is never made anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
#include "lesson/grade_table.h"
#include "tests/support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using testing_support::FileBytes;

cai::GradeRecord Lesson(const std::string& name) {
  cai::GradeRecord r;
  r.SetName(name);
  r.SetId("01");
  r.SetDate("2027.01.02");
  r.SetStartTime("10:11:12");
  r.SetEndTime("10:20:30");
  r.SetResults("oxo");
  return r;
}

class GradeTableFailure : public ::testing::Test {
 protected:
  void TearDown() override { DbCloseAll(); }
  std::string Table() const { return dir_ / "SEITODB.DBF"; }
  std::string Index() const { return dir_ / "SEITODB.NDX"; }

  // The code of the GradeDatabaseError that `operation` ends with (None when it ends without).
  template <typename Operation>
  static DbError FailureOf(Operation operation) {
    try {
      operation();
    } catch (const cai::GradeDatabaseError& failure) {
      return failure.Code();
    }
    return DbError::kNone;
  }

  testing_support::TempDir dir_;
};

TEST_F(GradeTableFailure, ATableThatCannotBeReadIsReportedAndKept) {
  const std::string damaged("\x03\x7e\x05\x06garbage", 11);
  {
    std::FILE* f = std::fopen(Table().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(damaged.data(), 1, damaged.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(FailureOf([&] { cai::GradeOpenTable(Table(), Index()); }), DbError::kRead);
  EXPECT_EQ(FileBytes(Table()), damaged) << "the damaged table is not replaced by a new one";
  EXPECT_FALSE(fs::exists(Index()));
}

TEST_F(GradeTableFailure, AMissingTableIsNoFailure) {
  DbArea* area = nullptr;
  EXPECT_EQ(FailureOf([&] { area = cai::GradeOpenTable(Table(), Index()); }), DbError::kNone);
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(fs::exists(Table()));
  EXPECT_TRUE(fs::exists(Index()));
}

// Each change on a table that may not be written: the engine refuses the write, the operation
// ends with its code, and neither file changes.
TEST_F(GradeTableFailure, AChangeThatCannotBeWrittenEndsWithTheEnginesCode) {
  DbArea* area = cai::GradeOpenTable(Table(), Index());
  ASSERT_NE(area, nullptr);
  cai::GradeAppend(area, Lesson("Taro"));
  DbClose(area);
  const std::string tableBefore = FileBytes(Table()), indexBefore = FileBytes(Index());

  struct Case {
    const char* what;
    void (*change)(DbArea*);
  };
  const Case cases[] = {
      {"append", [](DbArea* a) { cai::GradeAppend(a, Lesson("Hanako")); }},
      {"remove", [](DbArea* a) { cai::GradeRemoveStudent(a, "Taro"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbArea* readOnly = DbOpen(Table(), DbOpenMode::kReadOnly);
    ASSERT_NE(readOnly, nullptr);
    ASSERT_GT(DbSetIndex(readOnly, Index()), 0);
    EXPECT_EQ(FailureOf([&] { c.change(readOnly); }), DbError::kWrite);
    DbClose(readOnly);
    EXPECT_EQ(FileBytes(Table()), tableBefore);
    EXPECT_EQ(FileBytes(Index()), indexBefore);
  }
  // Reading the same area ends without a failure.
  DbArea* readOnly = DbOpen(Table(), DbOpenMode::kReadOnly);
  ASSERT_GT(DbSetIndex(readOnly, Index()), 0);
  size_t records = 0;
  EXPECT_EQ(
      FailureOf([&] { cai::GradeForEach(readOnly, [&](const cai::GradeRecord&) { ++records; }); }),
      DbError::kNone);
  EXPECT_EQ(records, 1u);
}

}  // namespace
