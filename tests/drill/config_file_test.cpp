// The configuration file, end to end: every value error, the count error, the unknown line, a
// key after a leading space, a value after "＝" and a space, and the 21st title stop the program
// with the error screen showing the line number, the line and the message; valid settings take
// effect.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/sjis.h"
#include "tests/drill/drill_run.h"

namespace {

using drill_test::FindRow;
using drill_test::HasRow;
using drill_test::RunDrill;
using drill_test::TempDir;
using drill_test::WriteSjisLines;

std::vector<std::string> TwentyTitles() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 20; ++i)
    lines.push_back(
        "タイトル＝コース" + std::to_string(i) + ",1,C" + std::to_string(i) + ",記録する");
  return lines;
}

struct ErrorCase {
  std::vector<std::string> lines;  // the configuration file; the last line is the bad one
  std::string message;
};

void ExpectErrorScreen(const ErrorCase& c) {
  TempDir dir;
  WriteSjisLines(dir / "PAVOCAI1.CFG", c.lines);
  WriteSjisLines(dir / "pavo.dat", {"コース一覧"});
  auto run = RunDrill(dir.Path(), {}, "dump error\nRET\n");
  EXPECT_EQ(run.exitStatus, 1);
  auto screen = run.Dump("error");
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[0], "[ ＰＡＶＯドリル Ver 4.03 ]");
  EXPECT_TRUE(HasRow(screen, "エラーが発生しました"));
  EXPECT_TRUE(HasRow(screen, "行番号 行内容"));
  char number[8];
  std::snprintf(number, sizeof number, "%06zu", c.lines.size());
  EXPECT_TRUE(HasRow(screen, number + (" " + c.lines.back())))
      << "line " << number << " not shown:\n"
      << screen[5];
  EXPECT_TRUE(HasRow(screen, "エラー内容 ==> " + c.message));
  EXPECT_TRUE(HasRow(screen, "リターンキーを押して下さい"));
}

TEST(DrillConfigFile, EveryErrorShowsTheLineAndItsMessage) {
  const std::string yesNo = "する、しない のどちらかを指定して下さい";
  const std::string count = "パラメーターの数が違います";
  const std::string row = "指定出来るＹ座標は２～２０です";
  const std::string misses = "回数は 1～999 です";
  std::vector<ErrorCase> cases = {
      {{"解答下線＝たぶん"}, yesNo},
      {{"正解サウンド=はい"}, yesNo},
      {{"音楽＝する", "音楽＝しないよ"}, yesNo},
      {{"成績記録＝0"}, yesNo},
      {{"選択＝6"}, "指定できるのは１～５です"},
      {{"選択＝abc"}, "指定できるのは１～５です"},
      {{"合格点＝101"}, "指定できるのは１～１００です"},
      {{"合格点＝0"}, "指定できるのは１～１００です"},
      {{"枠＝太線"}, "枠は、「リバース、罫線」が指定出来ます"},
      {{"問題色＝赤"}, "色は、白と緑のみ指定出来ます"},
      {{"正解ＭＳＧ位置＝1"}, row},
      {{"不正解ＭＳＧ位置＝21"}, row},
      {{"入力最大回数＝0"}, misses},
      {{"入力最大回数＝1000"}, misses},
      {{"入力最大回数＝-1"}, misses},
      {{"画面＝ カラー"}, "カラー、白黒 のどちらかを指定して下さい"},
      {{"画面＝黒"}, "カラー、白黒 のどちらかを指定して下さい"},
      {{"タイトル＝英語,1,EIGO,記録するかも"},
          "指定できるのは、「記録する」「記録しない」だけです"},
      {{"選択＝1,2"}, count},
      {{"選択"}, count},
      {{"タイトル＝英語,1,EIGO"}, count},
      {{"タイトル＝英語,1,EIGO,記録する,余分"}, count},
      {{"ＣＡＩタイトル=a,b,c,d,e,f,g,h,i,j,k"}, count},  // eleven tokens
      {{"こんにちは"}, "識別出来ない行があります"},
      {{" 選択＝3"}, "識別出来ない行があります"},
      {{"＊ comment", "* comment", "; comment", "", "   ", "選択＝3", "合格点=abc"},
          "指定できるのは１～１００です"},
  };
  std::vector<std::string> titles = TwentyTitles();
  titles.push_back("タイトル＝二十一番目,1,C21,記録する");
  cases.push_back({titles, "タイトル数は最大２０迄です"});
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.lines.back());
    ExpectErrorScreen(c);
  }
}

// The configuration, title file and course data saved in UTF-8, with or without a byte order
// mark, with either line end and without one after the last line, read as their Shift-JIS lines.
TEST(DrillConfigFile, Utf8FilesAreReadAsTheirLinesWithEitherLineEnd) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string& start : {std::string(), bom}) {
    for (const std::string lineEnd : {"\r\n", "\n"}) {
      SCOPED_TRACE((start.empty() ? "without" : "with") + std::string(" BOM, ") +
                   (lineEnd == "\n" ? "LF" : "CR LF"));
      TempDir dir;
      drill_test::WriteBytes(dir / "PAVOCAI1.CFG",
          start + "ＣＡＩタイトル＝英語ドリル" + lineEnd + "成績記録＝しない");
      drill_test::WriteBytes(
          dir / "PAVO.TIT", start + "; 一覧" + lineEnd + "タイトル＝英語の文法,1,EIGO,記録しない");
      drill_test::WriteBytes(dir / "pavo.dat", start + "コース一覧" + lineEnd + "説明の一行目");
      auto run = RunDrill(dir.Path(), {}, "dump description\nRET\ndump menu\n");
      EXPECT_EQ(run.exitStatus, 3);
      EXPECT_NE(FindRow(run.Dump("description"), "説明の一行目"), -1);
      const auto menu = run.Dump("menu");
      ASSERT_FALSE(menu.empty());
      EXPECT_EQ(menu[0].rfind("[ 英語ドリル ", 0), 0u) << menu[0];
      EXPECT_NE(FindRow(menu, "コース一覧"), -1);
      EXPECT_NE(
          FindRow(menu, "1｜準備されていません"), -1);  // the title file's course, no problem file
    }
  }
}

// A last line without line end is a line: refused there with its number, in Shift-JIS and UTF-8.
TEST(DrillConfigFile, ALastLineWithoutLineEndIsJudged) {
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "Shift-JIS");
    TempDir dir;
    const std::string text = "音楽＝する\n選択＝9";
    drill_test::WriteBytes(dir / "PAVOCAI1.CFG", utf8 ? text : pf::Sjis(text));
    WriteSjisLines(dir / "pavo.dat", {"コース一覧"});
    auto run = RunDrill(dir.Path(), {}, "dump error\nRET\n");
    EXPECT_EQ(run.exitStatus, 1);
    const auto screen = run.Dump("error");
    EXPECT_TRUE(HasRow(screen, "000002 選択＝9"));
    EXPECT_TRUE(HasRow(screen, "エラー内容 ==> 指定できるのは１～５です"));
    EXPECT_EQ(FindRow(screen, "UTF-8"), -1);
  }
}

// A UTF-8 file with a character that Shift-JIS lacks is read as Shift-JIS; the report says why.
TEST(DrillConfigFile, Utf8BeyondShiftJisGetsTheHint) {
  // The character without a Shift-JIS form before a line end, and as the file's last bytes.
  for (const char* content : {"ＣＡＩタイトル＝英語 ☺\n", "ＣＡＩタイトル＝英語 ☺"}) {
    SCOPED_TRACE(content);
    TempDir dir;
    drill_test::WriteBytes(dir / "PAVOCAI1.CFG", content);
    WriteSjisLines(dir / "pavo.dat", {"コース一覧"});
    auto run = RunDrill(dir.Path(), {}, "dump error\nRET\n");
    EXPECT_EQ(run.exitStatus, 1);
    const auto screen = run.Dump("error");
    EXPECT_NE(FindRow(screen, "000001 "), -1);
    EXPECT_TRUE(HasRow(screen, "エラー内容 ==> 識別出来ない行があります"));
    EXPECT_NE(FindRow(screen, "UTF-8"), -1);
    EXPECT_NE(FindRow(screen, "Shift-JIS にない文字"), -1);
  }
}

TEST(DrillConfigFile, ValidSettingsTakeEffect) {
  TempDir dir;
  WriteSjisLines(dir / "PAVOCAI1.CFG",
      {"＊ the limits of every range are accepted", "入力最大回数＝1", "入力最大回数＝999",
          "合格点＝100", "選択＝1", "正解ＭＳＧ位置＝20", "不正解ＭＳＧ位置＝2",
          // 28 bytes: cut to 27, which falls inside the last two-byte character.
          "ＣＡＩタイトル＝ABCDEFGHIJKLMNOPQRSTUVWXYZあ", "タイトル＝英語,1,EIGO,記録しない",
          "成績記録＝しない"});
  WriteSjisLines(dir / "pavo.dat", {"コース一覧"});
  auto run = RunDrill(dir.Path(), {}, "F10\ndump help\nRET\nDOWN\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  auto screen = run.Dump("help");
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[0], "[ ABCDEFGHIJKLMNOPQRSTUVWXYZ   Ver 4.03 ]");
  EXPECT_NE(FindRow(screen, " (2)999回連続で間違えると正解が表示されて次の問題に進みます。"), -1);
}

}  // namespace
