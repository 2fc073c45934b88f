// What the course check accepts never stops a lesson: every example course (accepted by
// "pavocourse check") is run question by question in the drill program, headless, to its end;
// and a course the check refuses stops the drill program at the line the check named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/drill/drill_run.h"
#include "tests/tools/pavocourse_run.h"
#include "tools/pavocourse/course_build.h"
#include "tools/pavocourse/source_text.h"

#ifdef PAVO_EXAMPLE_COURSES

namespace {

namespace fs = std::filesystem;
using drill_test::FindRow;
using drill_test::RunDrill;
using drill_test::TempDir;

const fs::path kExampleSources = PAVO_EXAMPLE_SOURCES;

// The course description, then a new student registers; the main menu follows.
const std::string kToMainMenu = "RET\nRET\n\"Hanako\"\nRET\n";

struct ExampleCourse {
  int menuLine;
  const char* base;
  int type;
};

// The example configuration shows the answer after 2 misses; a question of the typed types is
// answered wrongly twice (each miss shows the wrong-answer window), then the answer window
// closes; a translation is read, then graded as wrong.
std::string AnswerEveryQuestion(int type, int questions) {
  const std::string perQuestion =
      type == 3 ? "RET\n\"2\"\nRET\n" : "\"zz\"\nRET\nRET\n\"zz\"\nRET\nRET\nRET\n";
  std::string keys;
  for (int i = 0; i < questions; ++i) keys += perQuestion;
  return keys;
}

std::string ToCourse(int menuLine) {
  std::string keys;
  for (int i = 1; i < menuLine; ++i) keys += "DOWN\n";
  return keys + "RET\n";
}

class ExampleLessons : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(PAVO_EXAMPLE_COURSES, dir_.Path(), fs::copy_options::recursive);
  }
  int Questions(const std::string& base) const {
    return static_cast<int>(fs::file_size(fs::path(dir_.Path()) / (base + ".PT2")) / 4);
  }
  TempDir dir_;
};

TEST_F(ExampleLessons, TheCheckAcceptsThemAndEveryQuestionRunsToTheEnd) {
  ASSERT_EQ(pavocourse_test::RunPavocourse(dir_.Path(), "check .").status, 0);
  const ExampleCourse courses[] = {{1, "GRAMMAR", 1}, {2, "VOCAB", 2}, {3, "TRANSLAT", 3},
      {4, "SPELLING", 5}, {5, "MISSING", 6}};
  for (const auto& course : courses) {
    SCOPED_TRACE(course.base);
    const int questions = Questions(course.base);
    ASSERT_GE(questions, 10);
    // The course, the easiest difficulty, every question, the result box; then the main menu.
    const std::string script = kToMainMenu + ToCourse(course.menuLine) + "RET\n" +
                               AnswerEveryQuestion(course.type, questions) +
                               "dump result\nRET\ndump menu\n";
    const auto run = RunDrill(dir_.Path(), {}, script);
    EXPECT_EQ(run.exitStatus, 3) << "the drill program did not wait at the main menu";
    const auto result = run.Dump("result");
    EXPECT_GE(FindRow(result, std::to_string(questions) + "問中0問正解です"), 0) << result.size();
    EXPECT_GE(FindRow(run.Dump("menu"), "┃  " + std::to_string(course.menuLine) + "｜(×)"), 0);
  }
  // The lecture: three full pages, then the end of the file returns to the main menu.
  const auto run =
      RunDrill(dir_.Path(), {}, kToMainMenu + ToCourse(6) + "RET\nRET\nRET\ndump menu\n");
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_GE(FindRow(run.Dump("menu"), "終          了"), 0);
}

TEST_F(ExampleLessons, ACourseTheCheckRefusesStopsTheLessonAtItsLine) {
  // Row 5 the first line, rows 6 and 7 a line that wraps, then 17 lines fill rows 8 to 24.
  std::string grammar = "4.00\nQ\n" + std::string(100, 'w') + "\n";
  for (int i = 0; i < 20; ++i) grammar += "line " + std::to_string(i) + "\n";
  grammar += "@\na\n#\n";
  const auto built =
      course_tool::BuildCourse(course_tool::DecodeSource(grammar), cai::kTypedAnswer);
  ASSERT_EQ(built.issues.size(), 1u);
  EXPECT_EQ(built.issues[0].line, 21);  // "line 17"
  pavocourse_test::WriteBytes(dir_ / "GRAMMAR.PV2", built.problemFile);
  pavocourse_test::WriteBytes(dir_ / "GRAMMAR.PT2", built.indexFile);
  const auto check = pavocourse_test::RunPavocourse(dir_.Path(), "check .");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("GRAMMAR.PV2:21: 問題の表示行が２４を越えています"), std::string::npos)
      << check.out;

  const auto run = RunDrill(dir_.Path(), {}, kToMainMenu + ToCourse(1) + "RET\ndump error\nRET\n");
  EXPECT_EQ(run.exitStatus, 1);
  const auto error = run.Dump("error");
  EXPECT_GE(FindRow(error, "000021 line 17"), 0);
  EXPECT_GE(FindRow(error, "問題の表示行が２４を越えています"), 0);
}

// The check's rows are the lesson's: a question it finds one row too tall loses the title line
// when the answer field appears, one row shorter keeps it.
TEST_F(ExampleLessons, AQuestionTheCheckFindsTooTallScrollsInTheLesson) {
  std::string grammar = "4.00\n";
  for (int lines : {14, 15}) {
    for (int i = 1; i <= lines; ++i) grammar += "line " + std::to_string(i) + "\n";
    grammar += "@\na\n#\n";
  }
  const auto built =
      course_tool::BuildCourse(course_tool::DecodeSource(grammar), cai::kTypedAnswer);
  ASSERT_EQ(built.issues.size(), 1u);
  EXPECT_EQ(built.issues[0].line, 19);
  EXPECT_NE(built.issues[0].message.find("takes 25 rows"), std::string::npos)
      << built.issues[0].message;
  pavocourse_test::WriteBytes(dir_ / "GRAMMAR.PV2", built.problemFile);
  pavocourse_test::WriteBytes(dir_ / "GRAMMAR.PT2", built.indexFile);
  EXPECT_NE(pavocourse_test::RunPavocourse(dir_.Path(), "check .")
                .out.find("GRAMMAR.PV2:19: warning: the question's screen takes 25 rows"),
      std::string::npos);

  const auto run = RunDrill(
      dir_.Path(), {}, kToMainMenu + ToCourse(1) + "RET\ndump q1\n\"a\"\nRET\nRET\ndump q2\n");
  const auto first = run.Dump("q1"), second = run.Dump("q2");
  ASSERT_EQ(first.size(), 25u);
  ASSERT_EQ(second.size(), 25u);
  EXPECT_EQ(first[0].rfind("[ ", 0), 0u) << first[0];
  EXPECT_EQ(FindRow(first, "【問 題 No.  1】"), 2);
  EXPECT_EQ(FindRow(second, "【問 題 No.  2】"), 1) << second[0];
  EXPECT_EQ(FindRow(second, "[ "), -1);
}

}  // namespace

#endif
