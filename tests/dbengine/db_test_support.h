// Helpers shared by the engine's tests: a private directory per test, an error recorder,
// the grade schema and its record images, and whole-file reads.
#pragma once
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "dbengine/error_codes.h"
#include "dbengine/work_area.h"

// Records every engine error raised while it lives.
class ErrorRecorder {
 public:
  ErrorRecorder();
  const std::vector<DbError>& Codes();
  const std::vector<DbFailure>& Failures();
  void Clear();

 private:
  void TakeRecorded();
  DbErrorScope recorded_;
  std::vector<DbFailure> failures_;
  std::vector<DbError> codes_;
};

// Failure messages name a code as the tools do ("11 DBE_READ").
inline void PrintTo(DbError code, std::ostream* out) {
  *out << DbErrorNumber(code) << ' ' << DbErrorName(code);
}

// A fresh directory for one test's files, removed afterwards with every area closed.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::string> FilesInDir() const;
  // Copies a file of the reference fixtures into the test's directory, writable.
  std::string CopyFixture(const std::string& name) const;

  testing_support::TempDir tempDir_;
  const std::string dir_ = tempDir_.Path();
  ErrorRecorder errors_;
};

// The grade table: name C31, id C3, date C11, stime C9, etime C9, kekka C101.
const std::vector<DbFieldSpec>& GradeSchema();
constexpr size_t kGradeDataLength = 164;
constexpr size_t kGradeKeyLength = 54;

// A grade record image as the drill program stores it: every field's text, blanks up to its
// length minus one, then a zero byte.
std::vector<uint8_t> GradeRecord(const std::string& name, int course, const std::string& date,
    const std::string& start, const std::string& result = "o");
// The first 31 (student) or 34 (student and course) bytes of a grade key.
std::vector<uint8_t> StudentPrefix(const std::string& name);
std::vector<uint8_t> StudentCoursePrefix(const std::string& name, int course);

// Creates the grade table with its index on name+id+date+stime.
DbArea* CreateGradeDatabase(const std::string& table, const std::string& index);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
uint64_t FileSize(const std::string& path);
// The current record's data (record length - 1 bytes) through DbGet.
std::vector<uint8_t> CurrentData(DbArea* area);
// Every record's deletion mark and data from the top in the controlling order (record order
// without one), under a shared lock; at most `most`, so that a damaged index cannot loop.
std::vector<std::string> EveryRecord(DbArea* area, size_t most = 100000);
// Runs a shell command, returning its exit status and its standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);
