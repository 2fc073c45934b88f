// Running set entries: the child program gets the argument vector, reads the same key script on
// from where the selector stopped, and afterwards the selector's menu is back on the same box
// and entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/selector/klusel_run.h"
#include "tests/support/screen_dumps.h"

using sel_test::Contains;
using sel_test::KluselRun;
using testing_support::DumpFiles;
using testing_support::ExpectSameDumps;
using testing_support::UseLfLineEnds;

namespace {

constexpr int kHighlight = 0xC5;

TEST(KluselRunEntry, ChildGetsTheArgumentsAndTheMenuComesBackOnTheSameEntry) {
  KluselRun run;
  std::filesystem::create_symlink(CHILD_PROBE_PROGRAM, run.Dir() + "/probe");
  run.WriteText("KLUSEL.CFG", "; probe\nd ./probe -fixed $p1 $P2 $P3\n");
  run.WriteText("a.set", "First\nD one\nOne\n");
  run.WriteText("b.set", "Second\nd two\nTwo\nD a;b $(c) \"quoted\nThree\n");
  const std::string script = "RIGHT\nDOWN\ndump before\nRET\ndump child\nRET\ndump back\n";
  EXPECT_EQ(run.Run(script), 3);

  // The child's own screen, drawn while it waited for the key after "dump child". Its words
  // went over untouched: no shell took the ';', '$(c)' or the quote.
  std::vector<std::string> child = run.Dump("child");
  ASSERT_GE(child.size(), 7u);
  EXPECT_EQ(child[0], "child probe, 5 arguments");
  EXPECT_EQ(child[1], "argv[0]=<./probe>");
  EXPECT_EQ(child[2], "argv[1]=<-fixed>");
  EXPECT_EQ(child[3], "argv[2]=<a;b>");
  EXPECT_EQ(child[4], "argv[3]=<$(c)>");
  EXPECT_EQ(child[5], "argv[4]=<\"quoted>");
  EXPECT_EQ(child[6], "");

  // The selector is back: the second box in front, its second entry highlighted.
  EXPECT_EQ(run.Dump("back"), run.Dump("before"));
  EXPECT_TRUE(Contains(run.Row("back", 12), "Second"));
  EXPECT_EQ(run.Attr("back", 3, 15), kHighlight);
  EXPECT_NE(run.Attr("back", 3, 14), kHighlight);
}

TEST(KluselRunEntry, TheDrillProgramRunsOnTheEntrysCourseDirectory) {
#ifndef DRILL_PROGRAM
  GTEST_SKIP() << "the drill program pavocai is not part of this build (configure with the "
                  "drill subsystem in PAVO_SUBSYSTEMS)";
#else
  KluselRun run;
  std::filesystem::create_symlink(DRILL_PROGRAM, run.Dir() + "/pavocai");
  run.WriteText("KLUSEL.CFG", "D ./pavocai $P1\n");
  run.WriteText("drills.set", "Drills\nd other\nOther\nd course\nThe course\n");
  run.WriteText("course/PAVO.TIT", "タイトル＝First lesson,1,lesson1,記録しない\n");
  run.WriteText("course/pavo.dat", "Menu of the test course\n");
  run.WriteText("PAVOCAI1.CFG", "成績記録＝しない\n");  // straight to the main menu
  // In the drill program's main menu, UP goes from the course to its end line, RET ends it.
  const std::string script = "DOWN\ndump before\nRET\ndump drill\nUP\nRET\ndump back\n";
  EXPECT_EQ(run.Run(script), 3);

  std::string drill;
  for (const auto& row : run.Dump("drill")) drill += row + "\n";
  EXPECT_TRUE(Contains(drill, "Menu of the test course")) << drill;
  EXPECT_TRUE(Contains(drill, "E｜終          了")) << drill;
  EXPECT_FALSE(Contains(drill, "The course")) << drill;

  EXPECT_EQ(run.Dump("back"), run.Dump("before"));
  EXPECT_EQ(run.Attr("back", 3, 15), kHighlight);
#endif
}

}  // namespace

namespace {

// The example setup loads as it is: groups, the sets of both directories, and its key line
// names the drill program of the build (missing in this scratch directory).
TEST(KluselExample, GroupsSetsAndTheDrillProgramsPath) {
  KluselRun run;
  std::filesystem::copy(EXAMPLE_SELECTOR_DIR, run.Dir(),
                        std::filesystem::copy_options::recursive);
  EXPECT_EQ(run.Run("dump groups\nRET\ndump sets\nESC\nDOWN\nRET\ndump more\nRET\ndump run\n"
                    "RET\n"),
            0);
  EXPECT_TRUE(Contains(run.Row("groups", 1), "[ 英語ドリル　メニュー"));
  EXPECT_TRUE(Contains(run.Row("groups", 12), "英語ドリルのグループ"));
  EXPECT_TRUE(Contains(run.Row("groups", 15), "もう一つのドリル"));
  EXPECT_TRUE(Contains(run.Row("sets", 12), "基本ドリル"));
  EXPECT_TRUE(Contains(run.Row("sets", 10), "復習"));
  EXPECT_TRUE(Contains(run.Row("more", 12), "もう一つのドリル"));
  EXPECT_TRUE(Contains(run.Row("more", 14), "例題コース（別の組）"));
  EXPECT_EQ(run.Row("run", 1), "エラーが発生しました（パスまたはファイル名が見つからない）");
}

// The example set-up saved with LF line ends alone shows the same screens as its CR LF original.
TEST(KluselExample, FilesWithLfLineEndsGiveTheSameScreens) {
  const std::string script =
      "dump groups\nRET\ndump sets\nRIGHT\ndump review\nESC\nDOWN\nRET\ndump more\nESC\nESC\n"
      "dump quit\n";
  KluselRun original, lf;
  for (KluselRun* run : {&original, &lf})
    std::filesystem::copy(EXAMPLE_SELECTOR_DIR, run->Dir(),
                          std::filesystem::copy_options::recursive);
  for (const char* file : {"KLUSEL.CFG", "KLUSEL.GRP", "basic.set", "review.set", "more/extra.set"})
    UseLfLineEnds(lf.Dir() + "/" + file);
  const int status = original.Run(script);
  EXPECT_EQ(lf.Run(script), status);
  const auto dumps = DumpFiles(original.DumpDir());
  ASSERT_TRUE(dumps.contains("more.txt"));
  ExpectSameDumps(dumps, DumpFiles(lf.DumpDir()));
}

}  // namespace
