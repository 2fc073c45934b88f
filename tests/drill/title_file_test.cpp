// The title file and the course data file, end to end: their errors with and without the line,
// the title file replacing the configuration's titles, and an over-long line.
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

// The cases fill this by position, so the order of the members matters: configuration, titles,
// course data.
struct Files {
  std::vector<std::string> config, titles, courseData;  // an empty list: no such file
};

drill_test::RunResult RunWith(const TempDir& dir, const Files& f, const std::string& script) {
  if (!f.config.empty()) WriteSjisLines(dir / "PAVOCAI1.CFG", f.config);
  if (!f.titles.empty()) WriteSjisLines(dir / "PAVO.TIT", f.titles);
  if (!f.courseData.empty()) WriteSjisLines(dir / "pavo.dat", f.courseData);
  return RunDrill(dir.Path(), {}, script);
}

TEST(DrillTitleFile, ErrorsWithTheLine) {
  struct Case {
    std::vector<std::string> titles;
    std::string message;
  } cases[] = {
      {{"タイトル＝英語,1,EIGO"}, "パラメーターの数が違います"},
      {{"; comment", "タイトル＝英語,1,EIGO,記録しない", "こんにちは"},
          "PAVO.TITに識別出来ない行があります"},
      {{"タイトル＝英語,1,EIGO,たぶん"}, "指定できるのは、「記録する」「記録しない」だけです"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    auto run = RunWith(dir, {{}, c.titles, {"一覧"}}, "dump error\nRET\n");
    EXPECT_EQ(run.exitStatus, 1);
    auto screen = run.Dump("error");
    char number[8];
    std::snprintf(number, sizeof number, "%06zu", c.titles.size());
    EXPECT_TRUE(HasRow(screen, number + (" " + c.titles.back())));
    EXPECT_TRUE(HasRow(screen, "エラー内容 ==> " + c.message));
  }
}

TEST(DrillTitleFile, ErrorsWithoutTheLine) {
  struct Case {
    std::string name;
    Files files;
    std::string message;
  } cases[] = {
      {"no title anywhere", {{"選択＝3"}, {"; only a comment"}, {"一覧"}},
          "ＣＦＧまたは、ＴＩＴにタイトルの指定がありません"},
      {"no files at all", {{}, {}, {}}, "ＣＦＧまたは、ＴＩＴにタイトルの指定がありません"},
      {"no course data file", {{"タイトル＝英語,1,EIGO,記録しない"}, {}, {}},
          "pavo.dat ファイルが有りません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto run = RunWith(dir, c.files, "dump error\nRET\n");
    EXPECT_EQ(run.exitStatus, 1);
    auto screen = run.Dump("error");
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[2], c.message);
    EXPECT_FALSE(HasRow(screen, "エラーが発生しました"));
  }
}

TEST(DrillTitleFile, EmptyCourseDataFileHasNoCourseTitle) {
  TempDir dir;
  WriteSjisLines(dir / "PAVOCAI1.CFG", {"タイトル＝英語,1,EIGO,記録しない"});
  drill_test::WriteBytes(dir / "pavo.dat", "");
  auto run = RunDrill(dir.Path(), {}, "dump error\nRET\n");
  EXPECT_EQ(run.exitStatus, 1);
  auto screen = run.Dump("error");
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[2], "コース・タイトルがありません");
  EXPECT_EQ(screen[3], "リターンキーを押して下さい");  // one line end after a message without one
}

TEST(DrillTitleFile, TitleFileReplacesTheConfigurationsTitles) {
  TempDir dir;
  auto run = RunWith(dir,
      {{"タイトル＝設定のコース,1,CFG,記録しない", "成績記録＝しない"},
          {"タイトル＝タイトルファイルのコース,1,TIT,記録しない"}, {"一覧"}},
      "dump menu\nUP\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);
  auto screen = run.Dump("menu");
  EXPECT_EQ(FindRow(screen, "  2｜"), -1);
  EXPECT_NE(FindRow(screen, "  1｜準備されていません"), -1);
  EXPECT_NE(FindRow(screen, "  E｜終          了"), -1);
}

TEST(DrillTitleFile, TitleFileWithoutTitlesLeavesOnlyTheEndLine) {
  TempDir dir;
  auto run = RunWith(dir,
      {{"タイトル＝設定のコース,1,CFG,記録しない", "成績記録＝しない"}, {"＊ no courses this week"},
          {"一覧"}},
      "dump menu\nRET\n");
  EXPECT_EQ(run.exitStatus, 0);  // Return on the only line, the end line
  auto screen = run.Dump("menu");
  EXPECT_EQ(FindRow(screen, "  1｜"), -1);
  EXPECT_NE(FindRow(screen, "  E｜終          了"), -1);
}

TEST(DrillTitleFile, LineOfMoreThanAThousandBytesEndsTheProgram) {
  for (size_t length : {1000u, 1001u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    drill_test::WriteBytes(dir / "PAVOCAI1.CFG",
        ";" + std::string(length - 1, 'x') + "\r\n" + pf::Sjis("成績記録＝しない\r\n"));
    WriteSjisLines(dir / "PAVO.TIT", {"タイトル＝英語,1,EIGO,記録しない"});
    WriteSjisLines(dir / "pavo.dat", {"一覧"});
    auto run = RunDrill(dir.Path(), {}, "dump menu\nUP\nRET\n");
    if (length == 1000) {
      EXPECT_EQ(run.exitStatus, 0);
      continue;
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.Dump("menu").empty()) << "no key is awaited";
    EXPECT_NE(FindRow(run.Dump("exit"), "１行の文字数が１０００文字を越しています"), -1);
  }
}

}  // namespace
