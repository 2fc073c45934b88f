// pictool's command line: --8 before or after the pictures, and a mistake named with the usage
// and exit status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_output.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileBytes;
using testing_support::RunProgram;
using testing_support::TempDir;

// An 8-colour picture of the media tests.
const std::string kEightColours =
    (std::filesystem::path(__FILE__).parent_path() / "../media/pictures/colours8.krc").string();

int Pictool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{PAVO_TOOL_PICTOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto run = RunProgram(argv);
  EXPECT_EQ(run.err, "");
  return run.exitStatus;
}

TEST(PictoolCommandLine, EightColoursWhereverTheOptionStands) {
  TempDir dir;
  ASSERT_EQ(Pictool({kEightColours, dir / "p.png"}), 0);
  ASSERT_EQ(Pictool({dir / "p.png", dir / "after.krc", "--8"}), 0);
  ASSERT_EQ(Pictool({"--8", dir / "p.png", dir / "before.krc"}), 0);
  ASSERT_EQ(Pictool({dir / "p.png", dir / "sixteen.krc"}), 0);
  EXPECT_EQ(FileBytes(dir / "after.krc"), FileBytes(kEightColours));
  EXPECT_EQ(FileBytes(dir / "before.krc"), FileBytes(kEightColours));
  EXPECT_NE(FileBytes(dir / "sixteen.krc"), FileBytes(kEightColours));
}

TEST(PictoolCommandLine, MistakesShowTheUsageWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {{"--bogus", "a.png", "b.krc"}, "pictool: unknown option --bogus\n"},
      {{"--8=yes", "a.png", "b.krc"}, "pictool: option --8 takes no value\n"},
      {{"a.png"}, ""},
      {{"a.png", "b.krc", "c.krc"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{PAVO_TOOL_PICTOOL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = RunProgram(argv);
    EXPECT_EQ(run.exitStatus, 2) << c.args[0];
    EXPECT_EQ(run.err.rfind(c.firstLine + "usage: pictool [--8] INPUT OUTPUT\n", 0), 0u) << run.err;
  }
}

}  // namespace
