// A course directory end to end: the main menu's course lines, a course whose problem file is
// missing, a problem file of an old version, the course description (at start-up and on F9), the
// instructions on F10, and the ruled frame style.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/sjis.h"
#include "tests/drill/drill_run.h"
#include "textfile/scramble.h"

namespace {

using drill_test::FindRow;
using drill_test::HasRow;
using drill_test::RunDrill;
using drill_test::TempDir;
using drill_test::WriteProblemFile;
using drill_test::WriteSjisLines;

// A problem file that start-up accepts. Its first line has to be exactly 4.00: the version test
// below has 3.00, 4.00 with a trailing space and an empty file refused.
const std::vector<std::string> kQuestion = {"4.00", "NO=1", "apple の意味は？", "@", "りんご", "#"};

// The main menu is 60 columns wide and centred: its lines start at column 10.
std::string MenuRow(const std::string& line) { return std::string(9, ' ') + line; }

// These directories do not record grades: the main menu comes first, in its plain format.
class CourseDirectory : public ::testing::Test {
 protected:
  void WriteCourses(const std::vector<std::string>& titleLines,
      const std::vector<std::string>& courseData = {"英語のコース一覧"}) {
    WriteSjisLines(dir_ / "PAVOCAI1.CFG", {"成績記録＝しない"});
    WriteSjisLines(dir_ / "PAVO.TIT", titleLines);
    WriteSjisLines(dir_ / "pavo.dat", courseData);
    WriteProblemFile(dir_ / "EIGO.PV2", kQuestion);
  }
  TempDir dir_;
};

TEST_F(CourseDirectory, MenuShowsEachCourseLineAndTheEndLine) {
  WriteCourses({"タイトル＝英単語の練習,1,WORDS,記録する", "＊ a comment line",
      "タイトル＝三択問題,2,CHOICE,記録しない", "タイトル＝まだ無いコース,5,MISSING,記録する"});
  WriteProblemFile(dir_ / "WORDS.PV2", kQuestion);
  WriteProblemFile(dir_ / "choice.pv2", kQuestion);  // found whatever the case of its name
  auto run = RunDrill(dir_.Path(), {}, "dump menu\nUP\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  auto screen = run.Dump("menu");
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[0], "[ ＰＡＶＯドリル  Ver 4.03 ]");
  int first = FindRow(screen, "  1｜");
  ASSERT_NE(first, -1);
  EXPECT_EQ(screen[first - 1], MenuRow(" 英語のコース一覧"));  // the title starts one column in
  EXPECT_EQ(screen[first], MenuRow("  1｜英単語の練習"));
  EXPECT_EQ(screen[first + 1], MenuRow("  2｜三択問題"));
  EXPECT_EQ(screen[first + 2], MenuRow("  3｜準備されていません"));
  EXPECT_EQ(screen[first + 3], MenuRow("  E｜終          了"));
  EXPECT_EQ(screen[24].find("画 面"), 2u);
}

TEST_F(CourseDirectory, TwentyCoursesFillTheMenu) {
  std::vector<std::string> titles;
  for (int i = 1; i <= 20; ++i)
    titles.push_back(
        "タイトル＝第" + std::to_string(i) + "課,1,L" + std::to_string(i) + ",記録しない");
  WriteCourses(titles);
  auto run = RunDrill(dir_.Path(), {}, "dump menu\nUP\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  auto screen = run.Dump("menu");
  int first = FindRow(screen, "  1｜");
  ASSERT_NE(first, -1);
  for (int i = 1; i <= 20; ++i) {
    char number[4];
    std::snprintf(number, sizeof number, "%2d", i);
    EXPECT_EQ(screen[first + i - 1], MenuRow(std::string(" ") + number + "｜準備されていません"));
  }
  EXPECT_EQ(screen[first + 20], MenuRow("  E｜終          了"));
}

TEST_F(CourseDirectory, ProblemFileOfAnotherVersionStopsStartUp) {
  struct Case {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"older version", "3.00\r\n"},
      {"version with a trailing space", "4.00 \r\n"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    WriteSjisLines(d / "PAVO.TIT", {"タイトル＝英語,1,OLD,記録しない"});
    WriteSjisLines(d / "pavo.dat", {"コース一覧"});
    drill_test::WriteBytes(d / "OLD.PV2", cai::Scramble(c.bytes));
    auto run = RunDrill(d.Path(), {}, "dump error\nRET\n");
    EXPECT_EQ(run.exitStatus, 1);
    auto screen = run.Dump("error");
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[2], "バージョン4.00以降の問題ではありません");
  }
}

TEST_F(CourseDirectory, UnscrambledProblemFileIsNotTakenForTheCurrentVersion) {
  WriteCourses({"タイトル＝英語,1,PLAIN,記録しない"});
  WriteSjisLines(dir_ / "PLAIN.PV2", kQuestion);
  auto run = RunDrill(dir_.Path(), {}, "dump error\nRET\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.Dump("error")[2], "バージョン4.00以降の問題ではありません");
}

TEST_F(CourseDirectory, DescriptionShowsAtStartUpAndOnF9) {
  WriteCourses({"タイトル＝英語,1,EIGO,記録しない"},
      {"コース一覧", "このコースでは英単語を練習します。", "全部で十問です。"});
  auto run = RunDrill(dir_.Path(), {}, "dump startup\nRET\ndump menu\nF9\ndump f9\nRET\nUP\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  for (const char* dump : {"startup", "f9"}) {
    SCOPED_TRACE(dump);
    auto screen = run.Dump(dump);
    int title = FindRow(screen, " コース説明");
    ASSERT_NE(title, -1);
    EXPECT_NE(screen[title + 1].find("このコースでは英単語を練習します。"), std::string::npos);
    EXPECT_NE(screen[title + 2].find("全部で十問です。"), std::string::npos);
    EXPECT_NE(screen[title + 3].find("何かキーを押して下さい"), std::string::npos);
  }
  EXPECT_EQ(FindRow(run.Dump("menu"), "コース説明"), -1);
}

TEST_F(CourseDirectory, CourseDataWithOnlyItsTitleHasNoDescription) {
  WriteCourses({"タイトル＝英語,1,EIGO,記録しない"});
  // The first key reaches the main menu at once: F9 does nothing, the menu stays.
  auto run = RunDrill(dir_.Path(), {}, "F9\ndump f9\nUP\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  auto screen = run.Dump("f9");
  EXPECT_EQ(FindRow(screen, "コース説明"), -1);
  EXPECT_NE(FindRow(screen, "  1｜英語"), -1);
}

TEST_F(CourseDirectory, F10ShowsTheInstructionsWithTheConfiguredMisses) {
  WriteCourses({"タイトル＝英語,1,EIGO,記録しない"});
  WriteSjisLines(dir_ / "PAVOCAI1.CFG", {"入力最大回数＝3", "成績記録＝しない"});
  auto run = RunDrill(dir_.Path(), {}, "F10\ndump f10\nRET\nUP\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  auto screen = run.Dump("f10");
  int title = FindRow(screen, " 操作説明");
  ASSERT_NE(title, -1);
  EXPECT_NE(screen[title + 1].find(" (1)学習したいメニューを選んでリターンキーを押して下さい。"),
      std::string::npos);
  EXPECT_NE(screen[title + 2].find(" (2)3回連続で間違えると正解が表示されて次の問題に進みます。"),
      std::string::npos);
  EXPECT_NE(
      screen[title + 10].find("    ※括弧が無いものは成績の記録はされません"), std::string::npos);
}

TEST_F(CourseDirectory, RuledFrameStyleDrawsTheMenusWithRuledLines) {
  WriteCourses({"タイトル＝英語,1,EIGO,記録しない"});
  WriteSjisLines(dir_ / "PAVOCAI1.CFG", {"枠＝罫線", "成績記録＝しない"});
  auto run = RunDrill(dir_.Path(), {}, "dump menu\nF1\ndump f1\nESC\nUP\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  const std::string topLeft = pf::SjisToUtf8("\x86\x52");
  const std::string vertical = pf::SjisToUtf8("\x86\x46");
  auto menu = run.Dump("menu");
  int line = FindRow(menu, "  1｜英語");
  ASSERT_GT(line, 0);
  EXPECT_EQ(menu[line - 1].find(topLeft), 8u);  // column 9, the frame's left edge
  EXPECT_EQ(menu[line].find(vertical), 8u);
  auto f1 = run.Dump("f1");
  int mode = FindRow(f1, " 1｜カラー画面");
  ASSERT_GT(mode, 0);
  EXPECT_NE(f1[mode - 1].find(topLeft), std::string::npos);
}

}  // namespace
