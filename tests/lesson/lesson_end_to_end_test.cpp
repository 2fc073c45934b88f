// The built drill program run headless: lessons on the example courses of every type, and on
// small courses written here for the result box and the error report. Screens are read from the
// dumps (NAME.txt, NAME.attr) that the key script asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/drill/drill_run.h"
#include "tests/lesson/course_writer.h"

using drill_test::FindRow;
using drill_test::HasRow;
using drill_test::RunDrill;
using drill_test::TempDir;

namespace {
namespace fs = std::filesystem;

// The attribute byte of a cell (1-based column and row) in a dump's attribute map.
int AttrAt(const drill_test::RunResult& r, const std::string& dump, int col, int row) {
  // The map has one line per screen row and two hex digits per cell. Reading `row` lines leaves
  // the wanted one in `line`, and column 14 starts at offset 26. If the dump was never written,
  // `line` stays empty and substr or stoi throws, so the test fails instead of comparing a made-up
  // value.
  std::ifstream in(r.dumpDir + "/" + dump + ".attr");
  std::string line;
  for (int i = 0; i < row; ++i) std::getline(in, line);
  return std::stoi(line.substr(static_cast<size_t>(col - 1) * 2, 2), nullptr, 16);
}

bool RowHas(const std::vector<std::string>& rows, const std::string& text) {
  // FindRow gives a 0-based index, negative when no row matches, so a match in the top row is 0
  // and must count as found.
  return FindRow(rows, text) >= 0;
}

#ifdef PAVO_EXAMPLE_COURSES

// A copy of the example course directory to run in (the program reads its configuration from
// the working directory). The program's clock starts at a fixed time, so that two runs draw the
// same random numbers.
struct ExampleDir {
  TempDir dir;
  ExampleDir() {
    // Must be set before RunDrill starts the program. The variable belongs to the test process and
    // stays set after this struct is gone.
    setenv("PAVO_CLOCK", "2026-05-06 07:08:09", 1);
    // The copy is flat: a subdirectory among the examples would make copy_file throw.
    for (const auto& entry : fs::directory_iterator(PAVO_EXAMPLE_COURSES))
      fs::copy_file(entry.path(), dir / entry.path().filename().string());
  }
};

// Keys from start-up to the first question of menu line n at the easiest difficulty: the course
// description is closed, a student registered in the roster (the example configuration records
// grades), the line chosen, the first line of the difficulty menu taken.
std::string StartCourse(int line) {
  std::string keys = "RET\nRET\n\"Student\"\nRET\n";
  for (int i = 1; i < line; ++i) keys += "DOWN\n";
  return keys + "RET\nRET\n";
}

TEST(ExampleCourses, TypedAnswers) {
  ExampleDir d;
  auto r = RunDrill(d.dir.Path(), {},
      StartCourse(1) +
          "dump question\n\"went\"\nRET\ndump correct\nRET\n"
          "F10\ndump hint\nRET\n"
          "\"study\"\nRET\ndump wrong1\nRET\nRET\ndump wrong2\n"
          "RET\ndump answer\nRET\n"
          "ESC\ndump quit\nRET\ndump menu\n");
  EXPECT_EQ(r.exitStatus, 3) << "the script ends in the main menu";

  auto q = r.Dump("question");
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q[2].rfind("【問 題 No.  1】━", 0), 0u);
  EXPECT_EQ(AttrAt(r, "question", 1, 3), 0xE1) << "header in white";
  EXPECT_EQ(q[4].rfind("【過去形】", 0), 0u);
  EXPECT_EQ(AttrAt(r, "question", 1, 5), 0xC1) << "/@Y: yellow";
  EXPECT_EQ(AttrAt(r, "question", 11, 5), 0xE1) << "/@N: the question colour, white";
  EXPECT_EQ(q[5], "Yesterday I (go) to the library with my sister.");
  EXPECT_EQ(AttrAt(r, "question", 13, 6), 0xE1);
  EXPECT_EQ(AttrAt(r, "question", 14, 6), 0xE9) << "/#U: underlined";
  EXPECT_EQ(AttrAt(r, "question", 16, 6), 0xE1);
  int header = FindRow(q, "【解答入力】");
  ASSERT_GT(header, 5);
  EXPECT_EQ(q[header + 2], "") << "the input field, empty";
  EXPECT_EQ(q[header + 3], "~~~~") << "as long as \"went\"";
  EXPECT_NE(q[24].find("ﾋﾝﾄ"), std::string::npos);

  auto correct = r.Dump("correct");
  EXPECT_TRUE(RowHas(correct, "よくできました！")) << "the configured message";
  EXPECT_EQ(correct[header + 2], "went");

  auto hint = r.Dump("hint");
  EXPECT_TRUE(RowHas(hint, "Ｆ・１０を押して下さい"));
  EXPECT_TRUE(RowHas(hint, "主語の Ken は三人称・単数で、文は現在形です。"));

  for (const char* dump : {"wrong1", "wrong2"}) {
    auto wrong = r.Dump(dump);
    EXPECT_TRUE(RowHas(wrong, "おしい！もう一度考えよう")) << dump;
    EXPECT_FALSE(RowHas(wrong, "解答です。")) << dump;
    EXPECT_EQ(wrong[header + 2], "study") << "the text stays in the field";
  }
  auto answer = r.Dump("answer");
  EXPECT_TRUE(RowHas(answer, "解答です。読み終わったら何かキーを押して下さい"));
  EXPECT_TRUE(RowHas(answer, "studies"));

  auto quit = r.Dump("quit");
  EXPECT_TRUE(RowHas(quit, "終了してもよろしいですか？"));
  EXPECT_TRUE(RowHas(quit, " いいですよ"));
  EXPECT_NE(quit[2].find("No.  3"), std::string::npos);

  EXPECT_TRUE(RowHas(r.Dump("menu"), "英文法：動詞の形")) << "back in the main menu";
}

TEST(ExampleCourses, MultipleChoice) {
  ExampleDir d;
  auto r = RunDrill(d.dir.Path(), {}, StartCourse(2) + "dump question\nF10\ndump hint\nRET\n");
  auto q = r.Dump("question");
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q[4], "正しい答の番号を選んで下さい");
  EXPECT_EQ(q[6], "英単語 environment の意味はどれですか。");
  EXPECT_EQ(AttrAt(r, "question", 8, 7), 0xA1) << "/@C: cyan";
  // Four options (the configuration says 4), numbered 1 to 4, the question's own among them.
  int own = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q[8 + i].substr(0, 3), std::to_string(i + 1) + ". ");
    if (q[8 + i] == std::to_string(i + 1) + ". 環境") own = i + 1;
  }
  EXPECT_NE(own, 0);
  EXPECT_EQ(q[12], "");
  EXPECT_TRUE(RowHas(r.Dump("hint"), "残念　ヒントはありません！！"));

  // Its number is accepted.
  ExampleDir again;
  auto accepted = RunDrill(
      again.dir.Path(), {}, StartCourse(2) + "\"" + std::to_string(own) + "\"\nRET\ndump ok\n");
  EXPECT_TRUE(RowHas(accepted.Dump("ok"), "よくできました！"));
}

TEST(ExampleCourses, Translation) {
  ExampleDir d;
  auto r = RunDrill(
      d.dir.Path(), {}, StartCourse(3) + "dump question\nRET\ndump model\n\"1\"\nRET\ndump next\n");
  auto q = r.Dump("question");
  ASSERT_FALSE(q.empty());
  EXPECT_TRUE(RowHas(q, "訳し終わったらリターンキーを押して下さい"));
  auto model = r.Dump("model");
  EXPECT_TRUE(RowHas(model, "【正　解】"));
  EXPECT_FALSE(RowHas(model, "訳し終わったらリターンキーを押して下さい")) << "written over";
  EXPECT_TRUE(RowHas(model, "正解なら 1 を、不正解なら 2 を入力して下さい。"));
  EXPECT_NE(r.Dump("next")[2].find("No.  2"), std::string::npos) << "no message window";
}

TEST(ExampleCourses, Spelling) {
  ExampleDir d;
  auto r =
      RunDrill(d.dir.Path(), {}, StartCourse(4) + "dump question\n\"library\"\nRET\ndump ok\n");
  auto q = r.Dump("question");
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q[4], "英語を入力して下さい");
  EXPECT_EQ(q[6], "日本語　図書館");
  EXPECT_EQ(q[8], "英　語　library");
  EXPECT_TRUE(RowHas(q, "~~~~~~~")) << "as long as the word";
  EXPECT_TRUE(RowHas(r.Dump("ok"), "よくできました！"));
}

TEST(ExampleCourses, MissingLetter) {
  ExampleDir d;
  auto first = RunDrill(d.dir.Path(), {}, StartCourse(5) + "dump question\n");
  auto q = first.Dump("question");
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q[4], "欠けている文字を入力して下さい");
  EXPECT_EQ(q[6], "日本語　レストラン");
  const std::string prefix = "英　語　";
  ASSERT_EQ(q[8].substr(0, prefix.size()), prefix);
  std::string shown = q[8].substr(prefix.size());
  const std::string word = "restaurant";
  ASSERT_EQ(shown.size(), word.size());
  size_t hole = shown.find('_');
  ASSERT_NE(hole, std::string::npos);
  EXPECT_EQ(shown.substr(0, hole) + word[hole] + shown.substr(hole + 1), word);
  EXPECT_TRUE(RowHas(q, "~")) << "one letter";

  // The same clock draws the same letter: typing it is correct.
  ExampleDir again;
  auto r = RunDrill(again.dir.Path(), {},
      StartCourse(5) + "\"" + std::string(1, word[hole]) + "\"\nRET\ndump ok\n");
  EXPECT_TRUE(RowHas(r.Dump("ok"), "よくできました！"));
}

#endif  // PAVO_EXAMPLE_COURSES

// A course directory of its own: configuration, title file, course data and one course.
struct OwnCourse {
  TempDir dir;
  explicit OwnCourse(const std::vector<std::string>& problemLines,
      std::vector<std::string> config = {"合格点＝60", "入力最大回数＝1", "成績記録＝しない"}) {
    drill_test::WriteSjisLines(dir / "PAVOCAI1.CFG", config);
    drill_test::WriteSjisLines(dir / "PAVO.TIT", {"タイトル＝テスト,1,TEST,記録しない"});
    drill_test::WriteSjisLines(dir / "pavo.dat", {" コース一覧"});
    lesson_test::WriteCourse(dir.Path(), "TEST", problemLines);
  }
};

const std::vector<std::string> kThreeWords{
    "4.00", "first", "@", "one", "#", "second", "@", "two", "#", "third", "@", "three", "#"};

TEST(OwnCourses, ResultBox) {
  struct Case {
    std::string answers;
    const char* message;
    const char* scoreLine;
  };
  const Case cases[] = {
      {"\"one\"\nRET\nRET\n\"no\"\nRET\nRET\nRET\n\"three\"\nRET\nRET\n",
          "おめでとう！！合格です。", " 3問中2問正解です。正解率は、66%です。"},
      {"\"no\"\nRET\nRET\nRET\n\"no\"\nRET\nRET\nRET\n\"three\"\nRET\nRET\n",
          "残念、不合格です。もう一度トライ！！", " 3問中1問正解です。正解率は、33%です。"},
  };
  for (const Case& c : cases) {
    OwnCourse course(kThreeWords);
    auto r = RunDrill(course.dir.Path(), {}, "RET\n" + c.answers + "dump result\nRET\ndump menu\n");
    auto result = r.Dump("result");
    int title = FindRow(result, "何かキーを押して下さい");
    ASSERT_GE(title, 0) << c.message;
    EXPECT_NE(result[title + 1].find(c.message), std::string::npos);
    EXPECT_NE(result[title + 3].find(c.scoreLine), std::string::npos);
    EXPECT_TRUE(RowHas(r.Dump("menu"), "テスト"));
  }
}

TEST(OwnCourses, TextBelowRow24StopsWithTheLine) {
  std::vector<std::string> lines{"4.00"};
  for (int i = 1; i <= 21; ++i) lines.push_back("text line " + std::to_string(i));
  for (const char* l : {"@", "a", "#"}) lines.push_back(l);
  OwnCourse course(lines);
  auto r = RunDrill(course.dir.Path(), {}, "RET\ndump error\nRET\n");
  EXPECT_EQ(r.exitStatus, 1);
  auto error = r.Dump("error");
  EXPECT_TRUE(RowHas(error, "000022 text line 21"));
  EXPECT_TRUE(RowHas(error, "エラー内容 ==> 問題の表示行が２４を越えています"));
}

TEST(OwnCourses, IndexEntryBeyondTheFileStops) {
  OwnCourse course(kThreeWords);
  drill_test::WriteBytes(course.dir / "TEST.PT2", lesson_test::IndexBytes({0, 100000}));
  auto r = RunDrill(course.dir.Path(), {}, "RET\ndump error\nRET\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(RowHas(r.Dump("error"), "問題インデックスの第2問の位置が問題ファイルの外です"));
}

TEST(OwnCourses, RecordCutShortStopsWithItsLastLine) {
  OwnCourse course({"4.00", "first", "@", "one", "#", "second", "more text"});
  auto r = RunDrill(course.dir.Path(), {}, "RET\n\"one\"\nRET\nRET\ndump error\nRET\n");
  EXPECT_EQ(r.exitStatus, 1);
  auto error = r.Dump("error");
  EXPECT_TRUE(RowHas(error, "000007 more text"));
  EXPECT_TRUE(RowHas(error, "エラー内容 ==> 問題の途中でファイルが終わっています"));
}

}  // namespace
