// -cN on the command line of every program that takes it, by the drill program's rule: "-c" or
// "-C" followed by exactly one character, whatever it is, names the configuration file
// "PAVOCAI" N ".CFG" of the current directory; any other length is refused, naming the argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drill/command_line.h"
#include "drill/program_state.h"
#include "platform/sjis.h"
#include "tests/support/program_output.h"
#include "tests/support/temp_dir.h"
#include "tools/pavoweb/options.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TempDir;

struct Case {
  std::string arg;
  std::string file;  // the configuration file read; empty: the argument is refused
};

const Case kCases[] = {
    {"-c2", "PAVOCAI2.CFG"},
    {"-C2", "PAVOCAI2.CFG"},
    {"-c0", "PAVOCAI0.CFG"},
    {"-cx", "PAVOCAIx.CFG"},
    {"-CX", "PAVOCAIX.CFG"},
    {"-c/", "PAVOCAI/.CFG"},
    {"-c-", "PAVOCAI-.CFG"},
    {"-c", ""},
    {"-C", ""},
    {"-c99", ""},
    {"-C12", ""},
    {"-cあ", ""},
};

// What the tools say to a -c of another length.
std::string ToolRefusal(const std::string& arg) {
  return "-c takes exactly one character, as in -c2, not \"" + arg + "\"";
}

// A course directory "courses" in dir, and, for an argument that is taken, a configuration that
// the drill program stops on, so that a tool reading it names it.
void PrepareDirectory(const TempDir& dir, const Case& c) {
  fs::create_directory(dir / "courses");
  if (c.file.empty()) return;
  const fs::path config = dir / c.file;
  fs::create_directories(config.parent_path());
  std::ofstream(config, std::ios::binary) << pf::Sjis("画面＝ 白黒\r\n");
}

TEST(ConfigOption, DrillProgram) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arg);
    cai::ProgramState state;
    const auto error = cai::CaiParseCommandLine({c.arg, "courses"}, state);
    if (c.file.empty()) {
      ASSERT_TRUE(error);
      EXPECT_EQ(*error, "[" + c.arg + "]" + pf::Sjis("<--１桁だけ指定して下さい\n"));
    } else {
      EXPECT_FALSE(error) << pf::SjisToUtf8(*error);
      EXPECT_EQ(state.configFileName, c.file);
    }
  }
}

// The web server hands -cN on to every drill program it starts.
TEST(ConfigOption, WebServer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arg);
    pavoweb::Options options;
    bool help = false;
    std::string error;
    const bool taken = pavoweb::ParseOptions({c.arg, "courses"}, options, help, error);
    EXPECT_EQ(taken, !c.file.empty()) << error;
    if (taken)
      EXPECT_EQ("PAVOCAI" + options.configNumber + ".CFG", c.file);
    else
      EXPECT_EQ(error, ToolRefusal(c.arg));
  }
}

TEST(ConfigOption, ClassReport) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arg);
    TempDir dir;
    PrepareDirectory(dir, c);
    const auto run =
        RunProgram({PAVO_TOOL_PAVOREPORT, c.arg, "courses", "-o", "r.html"}, {}, dir.Path());
    EXPECT_EQ(run.exitStatus, 1);
    if (c.file.empty())
      EXPECT_EQ(run.err, "pavoreport: " + ToolRefusal(c.arg) + " (see pavoreport --help)\n");
    else
      EXPECT_NE(run.err.find("(" + c.file + ", line 1: 画面＝ 白黒)"), std::string::npos)
          << run.err;
  }
}

TEST(ConfigOption, CourseCheck) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arg);
    TempDir dir;
    PrepareDirectory(dir, c);
    const auto run = RunProgram({PAVO_TOOL_PAVOCOURSE, "check", c.arg, "courses"}, {}, dir.Path());
    EXPECT_EQ(run.exitStatus, 1);
    if (c.file.empty())
      EXPECT_EQ(run.err, "pavocourse: " + ToolRefusal(c.arg) + "\nTry 'pavocourse --help'.\n");
    else
      EXPECT_EQ(run.out.rfind(c.file + ":1: カラー、白黒 のどちらかを指定して下さい\n", 0), 0u)
          << run.out;
  }
}

}  // namespace
