// The plain text files of the drill program are closed when their reader is left by an
// exception (the line reader's fatal handler of a tool or fuzzer throws for a line of more than
// 1000 bytes): the file is closed and the error report no longer names it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "drill/config_reader.h"
#include "drill/course_data.h"
#include "drill/course_titles.h"
#include "drill/program_state.h"
#include "tests/drill/drill_run.h"
#include "textfile/fread.h"

namespace {

struct LineTooLong : std::runtime_error {
  LineTooLong() : std::runtime_error("line too long") {}
};

class TextFileLeftByAnException : public ::testing::Test {
 protected:
  void SetUp() override {
    cai::Fread::SetFatalHandler([](const std::string&) { throw LineTooLong(); });
    UseDirectory(dir_.Path(), dir_ / "PAVOCAI1.CFG");
  }
  void TearDown() override { UseDirectory("", "PAVOCAI1.CFG"); }
  static void UseDirectory(const std::string& problemDirectory, const std::string& config) {
    cai::ProgramState& s = cai::State();
    s.config = cai::CaiConfig{};
    s.courses = cai::CourseTable{};
    s.problemDirectory = problemDirectory;
    s.problemDirectoryGiven = !problemDirectory.empty();
    s.configFileName = config;
  }
  drill_test::TempDir dir_;
};

TEST_F(TextFileLeftByAnException, IsClosedAndNoLongerNamed) {
  const std::string tooLong(cai::Fread::kMaxLineBytes + 1, 'x');
  const auto ignore = [](const std::string&, cai::ErrorMode) {};
  struct Case {
    const char* file;
    std::function<void()> read;
  } cases[] = {
      {"PAVOCAI1.CFG", [&] { cai::CaiReadConfig(ignore); }},
      {"PAVO.TIT", [&] { cai::CaiReadTitles(ignore); }},
      {"pavo.dat", [&] { cai::CaiReadCourseData(ignore); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    drill_test::WriteBytes(dir_ / c.file, "; first\n" + tooLong + "\n");
    EXPECT_THROW(c.read(), LineTooLong);
    EXPECT_EQ(cai::State().currentLineNumber, 2);
    EXPECT_TRUE(cai::State().currentTextFile.empty());
  }
}

}  // namespace
