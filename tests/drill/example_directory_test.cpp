// The drill program on a copy of the example course directory: its menu, its windows, and what
// start-up makes of a missing or outdated problem file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tests/drill/drill_run.h"
#include "tests/support/screen_dumps.h"
#include "textfile/scramble.h"

#ifdef PAVO_EXAMPLE_COURSES

namespace {

using drill_test::FindRow;
using drill_test::RunDrill;
using drill_test::RunDrillAtFixedClock;
using drill_test::TempDir;
using testing_support::DumpFiles;
using testing_support::ExpectSameDumps;
using testing_support::UseLfLineEnds;

// The example configuration records grades: after the course description a student registers in
// the roster, then the main menu comes.
const std::string kRegister = "RET\n\"Hanako\"\nRET\n";

void CopyExamples(const TempDir& dir) {
  std::filesystem::copy(PAVO_EXAMPLE_COURSES, dir.Path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

class ExampleDirectory : public ::testing::Test {
 protected:
  void SetUp() override { CopyExamples(dir_); }
  void AppendToConfig(const std::string& utf8Line) {
    std::ofstream(dir_ / "PAVOCAI1.CFG", std::ios::app | std::ios::binary)
        << pf::Sjis(utf8Line) << "\r\n";
  }
  TempDir dir_;
};

TEST_F(ExampleDirectory, MainMenuListsTheCoursesInRuledFrames) {
  auto run = RunDrill(dir_.Path(), {}, "RET\n" + kRegister + "dump menu\nDOWN\nRET\n");
  auto menu = run.Dump("menu");
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(menu[0].rfind("[ 英語ドリル", 0), 0u);
  // Courses that record grades show their mark, not yet tried; the lecture does not record.
  const char* lines[] = {"  1｜(  ) 英文法：動詞の形", "  2｜(  ) 英単語：意味を選ぼう",
      "  3｜(  ) 英文和訳", "  4｜(  ) スペリング：単語と会話表現",
      "  5｜(  ) 欠けた文字：まちがえやすい単語", "  6｜     講義：英語の時制のまとめ",
      "  E｜     終          了"};
  int first = FindRow(menu, lines[0]);
  ASSERT_GE(first, 1);
  for (int i = 0; i < 7; ++i) {
    EXPECT_NE(menu[first + i].find(std::string("┃") + lines[i]), std::string::npos) << i;
  }
  EXPECT_NE(menu[first - 1].find("┏━ 英語ドリル　コース一覧"), std::string::npos);
  EXPECT_NE(menu[first + 7].find("↑↓  CR:選択━┛"), std::string::npos);
}

TEST_F(ExampleDirectory, MissingProblemFileMarksTheCourseNotPrepared) {
  std::filesystem::remove(dir_ / "VOCAB.PV2");
  auto run = RunDrill(dir_.Path(), {}, "RET\n" + kRegister + "dump menu\n");
  auto menu = run.Dump("menu");
  EXPECT_GE(FindRow(menu, "  2｜(  ) 準備されていません"), 0);
  EXPECT_GE(FindRow(menu, "  3｜(  ) 英文和訳"), 0);
}

TEST_F(ExampleDirectory, OutdatedProblemFileStopsStartUp) {
  std::ofstream(dir_ / "TRANSLAT.PV2", std::ios::binary | std::ios::trunc)
      << cai::Scramble("3.00\r\n#\r\n");
  auto run = RunDrill(dir_.Path(), {}, "dump error\nRET\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_GE(FindRow(run.Dump("error"), "バージョン4.00以降の問題ではありません"), 0);
}

TEST_F(ExampleDirectory, F9ShowsTheDescriptionAndF10TheInstructions) {
  AppendToConfig("入力最大回数＝3");
  auto run = RunDrill(
      dir_.Path(), {}, "RET\n" + kRegister + "F9\ndump description\nRET\nF10\ndump instructions\n");
  EXPECT_GE(FindRow(run.Dump("description"), "コース説明"), 0);
  auto instructions = run.Dump("instructions");
  int line1 = FindRow(instructions, " (1)学習したいメニューを選んでリターンキーを押して下さい。");
  ASSERT_GE(line1, 0);
  EXPECT_NE(
      instructions[line1 + 1].find(" (2)3回連続で間違えると正解が表示されて次の問題に進みます。"),
      std::string::npos);
}

TEST_F(ExampleDirectory, CorrectMessageRowMovesWindowFive) {
  AppendToConfig("正解ＭＳＧ位置＝5");
  auto run =
      RunDrill(dir_.Path(), {}, "RET\n" + kRegister + "RET\nRET\n\"went\"\nRET\ndump correct\n");
  auto screen = run.Dump("correct");
  int text = FindRow(screen, "よくできました！");
  ASSERT_GE(text, 0);
  // The window's first line on row 6 (its frame on row 5), the message on its second line.
  EXPECT_NE(screen[4].find("┏━ 何かキーを押して下さい"), std::string::npos);
  EXPECT_EQ(text, 6);
}

// The configuration, the title file and the course data saved with LF line ends alone read as
// their CR LF originals: every screen from the start-up through the main menu, its windows and
// the first question of a lesson is the same, text and attributes.
TEST_F(ExampleDirectory, TextFilesWithLfLineEndsGiveTheSameScreens) {
  const std::string script = "dump description\nRET\n" + kRegister +
                             "dump menu\nF9\ndump f9\nRET\nF10\ndump instructions\nRET\n"
                             "RET\ndump difficulty\nRET\ndump question\n";
  const auto original = DumpFiles(RunDrillAtFixedClock(dir_.Path(), {}, script).dumpDir);
  ASSERT_TRUE(original.contains("question.txt"));
  const std::vector<std::vector<std::string>> variants = {
      {"PAVOCAI1.CFG"}, {"PAVO.TIT"}, {"pavo.dat"}, {"PAVOCAI1.CFG", "PAVO.TIT", "pavo.dat"}};
  for (const auto& lfFiles : variants) {
    TempDir lf;
    CopyExamples(lf);
    std::string names;
    for (const std::string& file : lfFiles) {
      UseLfLineEnds(lf / file);
      names += file + " ";
    }
    SCOPED_TRACE("LF line ends in " + names);
    ExpectSameDumps(original, DumpFiles(RunDrillAtFixedClock(lf.Path(), {}, script).dumpDir));
  }
}

}  // namespace

#endif
