// Running set entries: the child program gets the argument vector, reads the same key script on
// from where the selector stopped, and afterwards the selector's menu is back on the same box
// and entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/drill/drill_run.h"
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
  std::filesystem::copy(EXAMPLE_SELECTOR_DIR, run.Dir(), std::filesystem::copy_options::recursive);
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
    std::filesystem::copy(
        EXAMPLE_SELECTOR_DIR, run->Dir(), std::filesystem::copy_options::recursive);
  for (const char* file : {"KLUSEL.CFG", "KLUSEL.GRP", "basic.set", "review.set", "more/extra.set"})
    UseLfLineEnds(lf.Dir() + "/" + file);
  const int status = original.Run(script);
  EXPECT_EQ(lf.Run(script), status);
  const auto dumps = DumpFiles(original.DumpDir());
  ASSERT_TRUE(dumps.contains("more.txt"));
  ExpectSameDumps(dumps, DumpFiles(lf.DumpDir()));
}

#if defined(DRILL_PROGRAM) && defined(PAVO_EXAMPLE_COURSES)
// A lesson started through the example set-up looks as the same lesson started in the course
// directory itself (what run.sh does): the drill program finds the example configuration in the
// selector's directory, where it starts.
TEST(KluselExample, ALessonStartedThroughTheSelectorLooksAsStartedDirectly) {
  namespace fs = std::filesystem;
  const std::string lesson =
      "dump description\nRET\nRET\n\"Hanako\"\nRET\ndump menu\nRET\n"
      "dump difficulty\nRET\ndump question\n\"went\"\nRET\ndump answered\n";
  const fs::path examples = fs::path(PAVO_EXAMPLE_COURSES).parent_path();

  KluselRun selector;  // the build's layout: examples/selector, examples/courses, drill/pavocai
  const fs::path root = selector.Dir();
  fs::create_directories(root / "examples");
  fs::create_directories(root / "drill");
  fs::copy(examples, root / "examples", fs::copy_options::recursive);
  fs::create_symlink(DRILL_PROGRAM, root / "drill/pavocai");
  selector.StartIn("examples/selector");
  selector.Run("RET\nRET\n" + lesson);  // the first group, its first set, its entry

  drill_test::TempDir direct;
  fs::copy(PAVO_EXAMPLE_COURSES, direct.Path(), fs::copy_options::recursive);
  const auto expected =
      DumpFiles(drill_test::RunDrillAtFixedClock(direct.Path(), {}, lesson).dumpDir);
  const auto throughSelector = DumpFiles(selector.DumpDir());
  for (const char* name : {"description", "menu", "difficulty", "question", "answered"}) {
    for (const char* extension : {".txt", ".attr"}) {
      const std::string file = std::string(name) + extension;
      ASSERT_TRUE(expected.contains(file)) << file;
      auto it = throughSelector.find(file);
      ASSERT_NE(it, throughSelector.end()) << file << " not written through the selector";
      EXPECT_EQ(it->second, expected.at(file)) << file;
    }
  }
}
#endif

}  // namespace
