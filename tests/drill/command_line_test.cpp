// The drill program's command line, run end to end: every error shows its message on the error
// screen, waits for a key and ends with status 1; valid arguments choose the configuration file
// and the problem directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/drill/drill_run.h"
#include "tests/support/program_output.h"

namespace {

using drill_test::HasRow;
using drill_test::RunDrill;
using drill_test::TempDir;

const std::string kErrorTitle = "[ ＰＡＶＯドリル Ver 4.03 ]";

TEST(DrillCommandLine, EveryErrorShowsItsMessageAndExitsWithOne) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-c"}, "[-c]<--１桁だけ指定して下さい"}, {{"-c12"}, "[-c12]<--１桁だけ指定して下さい"},
      {{"-C"}, "[-C]<--１桁だけ指定して下さい"},
      {{"-x"}, "[-x]<--このオプションは Ver3.00 以降は使用できません"},
      {{"-N5"}, "[-N5]<--このオプションは Ver3.00 以降は使用できません"},
      {{"-nothing"}, "[-nothing]<--このオプションは Ver3.00 以降は使用できません"},
      {{"-q"}, "[-q]<--無効なオプションが指定してあります"},
      {{"-"}, "[-]<--無効なオプションが指定してあります"},
      {{"dirA", "dirB"}, "[dirB]<--問題ディレクトリーが複数指定してあります"},
      {{"-c3", "-z"}, "[-z]<--無効なオプションが指定してあります"},
      {{"-q", "-x"}, "[-q]<--無効なオプションが指定してあります"},  // the first bad one
      {{"-c1", "dir", "x"}, "オプション・パラメーターの数が多すぎます"},
      {{"-q", "-x", "-c"}, "オプション・パラメーターの数が多すぎます"},
      {{"dir", "--help"}, "[--help]<--無効なオプションが指定してあります"},  // only alone
      {{"--helpme"}, "[--helpme]<--無効なオプションが指定してあります"},
      {{"--version", "-c3"}, "[--version]<--無効なオプションが指定してあります"},
      {{"no-such-dir"}, "[no-such-dir]<--問題ディレクトリーが見つかりません"},
      {{"-c1", "/no/such/courses"}, "[/no/such/courses]<--問題ディレクトリーが見つかりません"},
      {{"/dev/null"}, "[/dev/null]<--問題ディレクトリーが見つかりません"},  // not a directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " ... (" + std::to_string(c.args.size()) + " arguments)");
    TempDir dir;
    auto run = RunDrill(dir.Path(), c.args, "dump error\nRET\n");
    EXPECT_EQ(run.exitStatus, 1);
    auto screen = run.Dump("error");
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[0], kErrorTitle);
    EXPECT_EQ(screen[2], c.message);
    EXPECT_TRUE(HasRow(screen, "リターンキーを押して下さい"));
  }
}

// --help and --version alone answer on standard output, before any screen.
TEST(DrillCommandLine, HelpAndVersionAnswerWithoutAScreen) {
  std::string help = testing_support::ExpectHelpAndVersion(
      PAVOCAI_BINARY, "Usage: pavocai [-cN] [DIRECTORY]", "pavocai 4.03");
  EXPECT_NE(help.find("-cN"), std::string::npos);
  EXPECT_NE(help.find("PAVO_DISPLAY"), std::string::npos);
}

// A directory with a configuration file of the given digit whose program title names it.
void WriteConfig(const TempDir& dir, char digit, const std::string& title) {
  drill_test::WriteSjisLines(dir / (std::string("PAVOCAI") + digit + ".CFG"),
      {"ＣＡＩタイトル＝" + title, "タイトル＝最初のコース,1,ONE,記録しない", "成績記録＝しない"});
}

TEST(DrillCommandLine, OptionCChoosesTheConfigurationFileInEitherCase) {
  for (std::string option : {"-c3", "-C3"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    WriteConfig(dir, '1', "一番");
    WriteConfig(dir, '3', "三番");
    drill_test::WriteSjisLines(dir / "pavo.dat", {"コース一覧"});
    auto run = RunDrill(dir.Path(), {option}, "dump menu\nDOWN\nRET\n");
    EXPECT_EQ(run.exitStatus, 0);
    auto screen = run.Dump("menu");
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen[0].rfind("[ 三番", 0), 0u) << screen[0];
  }
}

TEST(DrillCommandLine, WithoutArgumentsReadsTheDefaultConfigurationAndTheCurrentDirectory) {
  TempDir dir;
  WriteConfig(dir, '1', "一番");
  WriteConfig(dir, '3', "三番");
  drill_test::WriteSjisLines(dir / "pavo.dat", {"コース一覧"});
  auto run = RunDrill(dir.Path(), {}, "dump menu\nDOWN\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  auto screen = run.Dump("menu");
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[0].rfind("[ 一番", 0), 0u) << screen[0];
}

TEST(DrillCommandLine, ProblemDirectoryHoldsTheTitleAndCourseFilesButNotTheConfiguration) {
  TempDir dir;
  std::filesystem::create_directory(dir / "course");
  WriteConfig(dir, '1', "一番");  // in the current directory, with a course of its own
  drill_test::WriteSjisLines(
      dir / "course/PAVO.TIT", {"タイトル＝別のディレクトリのコース,1,TWO,記録しない"});
  drill_test::WriteSjisLines(dir / "course/pavo.dat", {"ディレクトリの一覧"});
  auto run = RunDrill(dir.Path(), {"course"}, "dump menu\nDOWN\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  auto screen = run.Dump("menu");
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[0].rfind("[ 一番", 0), 0u) << screen[0];
  EXPECT_NE(drill_test::FindRow(screen, "ディレクトリの一覧"), -1);
  // The course's problem file is not there, so its title is replaced.
  EXPECT_NE(drill_test::FindRow(screen, " 1｜準備されていません"), -1);
}

}  // namespace
