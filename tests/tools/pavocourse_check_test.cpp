// What pavocourse finds in a course before a student does: every fault that would stop the drill
// program when a lesson reaches it (an error: nothing is written), and what the format allows but
// is almost surely a mistake (a warning: the course is written). The same faulty courses forced
// into a course directory are found by "pavocourse check" at the same lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/pavocourse_run.h"
#include "tools/pavocourse/course_build.h"
#include "tools/pavocourse/source_text.h"

namespace {

namespace fs = std::filesystem;
using namespace pavocourse_test;
using testing_support::TempDir;

struct Expected {
  int line;  // 0: the file as a whole
  bool warning;
  std::string text;  // the message, or the part of it that names the fault
};

struct FaultCase {
  const char* name;
  int type;
  std::string source;  // UTF-8, LF
  std::vector<Expected> issues;
};

std::string Times(int count, const std::string& text) {
  std::string all;
  for (int i = 1; i <= count; ++i) all += text;
  return all;
}

std::string Repeated(int count, const std::string& line) { return Times(count, line + "\n"); }

// A question of the typed types: the text, then "@" and the answer lines.
std::string Typed(const std::string& text, const std::string& answers = "a\n") {
  return text + "@\n" + answers + "#\n";
}

// A question of the three-line types.
std::string ThreeLine(const std::string& line1, const std::string& line3) {
  return line1 + "\n@\n" + line3 + "\n#\n";
}

const std::string kFiveChoices = ThreeLine("犬", "dog") + ThreeLine("猫", "cat") +
                                 ThreeLine("鳥", "bird") + ThreeLine("魚", "fish") +
                                 ThreeLine("馬", "horse");

const std::string kBelowRow24 = "問題の表示行が２４を越えています";
const std::string kNoFile = "ファイルがありません";

const std::vector<FaultCase>& Cases() {
  static const std::vector<FaultCase> cases = {
      // --- the screen rows: the text starts on row 5, row 24 is the last ---
      {"twenty text lines are shown, the answer area scrolls", 1,
          "4.00\n" + Typed(Repeated(20, "line")), {{2, true, "takes 30 rows"}}},
      {"the 21st text line is below row 24", 1, "4.00\n" + Typed(Repeated(21, "line")),
          {{22, false, kBelowRow24}}},
      {"translation text below row 24", 3, "4.00\n" + Typed("ok\n") + Typed(Repeated(21, "文")),
          {{26, false, kBelowRow24}}},
      {"79 columns take one row", 1,
          "4.00\n" + Typed(Repeated(18, "x") + std::string(79, 'w') + "\nlast\n"),
          {{2, true, "takes 30 rows"}}},
      {"80 columns wrap onto a second row", 1,
          "4.00\n" + Typed(Repeated(18, "x") + std::string(80, 'w') + "\nlast\n"),
          {{21, false, kBelowRow24}}},
      {"full-width characters take two columns", 1,
          "4.00\n" + Typed(Repeated(18, "x") + Repeated(1, std::string(120, 'w') /* 1.5 rows */) +
                           "last\n"),
          {{21, false, kBelowRow24}}},
      {"markup codes are padded to their columns", 1,
          "4.00\n" + Typed(Repeated(18, "x") + std::string(76, 'w') + "/@_R\nlast\n"),
          {{21, false, kBelowRow24}}},
      {"commands take no row", 1, "4.00\n" + Typed("%m CDE\n" + Repeated(20, "line") + "%m EDC\n"),
          {{2, true, "takes 30 rows"}}},
      // --- the whole screen: title line, header, text or options, and the answer area ---
      {"14 text lines and the answer field fit", 1, "4.00\n" + Typed(Repeated(14, "line")), {}},
      {"15 text lines scroll the title line away", 1, "4.00\n" + Typed(Repeated(15, "line")),
          {{2, true,
              "takes 25 rows, more than the 24 of the window: when the answer field appears, the "
              "title line scrolls away"}}},
      {"12 text lines and a two-line answer fit", 1,
          "4.00\n" + Typed(Repeated(12, "line"), "a\nb\n"), {}},
      {"13 text lines and a two-line answer do not", 1,
          "4.00\n" + Typed(Repeated(13, "line"), "a\nb\n"), {{2, true, "takes 25 rows"}}},
      {"a 12-line translation with a 3-line model answer", 3,
          "4.00\n" + Typed(Repeated(12, "文"), "m1\nm2\nm3\n"),
          {{2, true,
              "takes 26 rows, more than the 24 of the window: when the model answer is shown, the "
              "top 2 rows"}}},
      {"an 11-line translation with a 2-line model answer fits", 3,
          "4.00\n" + Typed(Repeated(11, "文"), "m1\nm2\n"), {}},
      {"five 200-byte options push the prompt off", 2,
          "4.00\n" + Times(5, ThreeLine("長", std::string(200, 'w'))),
          {{2, true,
               "takes 29 rows, more than the 24 of the window: with its longest options, when the "
               "answer field"
               " appears, the top 5 rows"},
              {6, true, "takes 29 rows"}, {10, true, "takes 29 rows"}, {14, true, "takes 29 rows"},
              {18, true, "takes 29 rows"}}},
      {"five 150-byte options fit", 2, "4.00\n" + Times(5, ThreeLine("長", std::string(150, 'w'))),
          {}},
      // The longest options a question may draw: a short question with the four longest others fits
      // (1 + 3 + 2 + 2 + 2 rows), a long one does not (2 + 3 + 2 + 2 + 2, or 3 + 2 + 2 + 2 + 2).
      {"the longest options a question may draw", 2,
          "4.00\n" + kFiveChoices + ThreeLine("長", std::string(200, 'w')) +
              Times(4, ThreeLine("長", std::string(150, 'w'))),
          {{22, true, "takes 25 rows"}, {26, true, "takes 25 rows"}, {30, true, "takes 25 rows"},
              {34, true, "takes 25 rows"}, {38, true, "takes 25 rows"}}},
      // --- answers no student can type ---
      {"a typed answer longer than the input field", 1,
          "4.00\n" + Typed("Q\n", std::string(70, 'a') + "\n^\n" + std::string(71, 'b') + "\n"),
          {{6, true, "71 bytes long, more than the 70 of the input field"}}},
      {"a second answer line longer than the input field", 1,
          "4.00\n" + Typed("Q\n", "a\n" + std::string(80, 'b') + "\n"),
          {{5, true, "80 bytes long"}}},
      {"an alternative that starts with a space", 1, "4.00\n" + Typed("Q\n", "a\n^\n b\n"),
          {{6, true, "starts or ends with a space, which the input field drops"}}},
      {"full-width spaces around answers", 1, "4.00\n" + Typed("Q\n", "　a\n^\nb　\n"),
          {{4, true, "full-width space"}, {6, true, "full-width space"}}},
      {"an answer ending in \"メ@\", whose last bytes look like a full-width space", 1,
          "4.00\n" + Typed("Q\n", "メ@\n"), {}},
      {"a spelling phrase longer than the input field", 5,
          "4.00\n" + ThreeLine("長い", std::string(71, 'a')), {{4, true, "71 bytes long"}}},
      {"a spelling word that starts with a space", 5, "4.00\n" + ThreeLine("兎", " rabbit"),
          {{4, true, "starts or ends with a space"}}},
      {"a spelling word that ends with a full-width space", 5,
          "4.00\n" + ThreeLine("兎", "rabbit　"), {{4, true, "full-width space"}}},
      {"a missing-letter word with full-width letters", 6, "4.00\n" + ThreeLine("犬", "ｄｏｇ"),
          {{4, true, "double-byte"}}},
      {"a missing-letter word with a full-width space", 6, "4.00\n" + ThreeLine("犬", "hot　dog"),
          {{4, true, "double-byte"}}},
      {"a missing-letter phrase of ASCII", 6, "4.00\n" + ThreeLine("犬", "hot dog"), {}},
      // --- a question without an answer line ---
      {"a question with no answer line", 1, "4.00\nQ1\n@\n#\n" + Typed("Q2\n"),
          {{3, true, "no answer line (\"@\" is followed by \"#\")"}}},
      {"a translation with no model answer", 3, "4.00\nQ1\n@\n#\n" + Typed("Q2\n"),
          {{3, true, "no model answer"}}},
      // --- picture commands, judged by the picture loaders where the drill program looks ---
      {"a picture that loads", 1, "4.00\n" + Typed("Q\n%g 0 0 ok.pck\n%G 639 399 OK.PCK keep\n"),
          {}},
      {"a picture that is missing", 1, "4.00\n" + Typed("Q\n%g 0 0 gone.mag\n"),
          {{3, false, kNoFile}}},
      {"a picture that is no valid picture", 1, "4.00\n" + Typed("Q\n%g 0 0 bad.krc\n"),
          {{3, false, kNoFile}}},
      {"picture parameters", 1,
          "4.00\n" + Typed("Q\n%g 0 ok.pck\n%g 640 0 ok.pck\n%g 0 400 ok.pck\n%g 0 0 okpck\n%g 0 0 "
                           "ok.gif\n"),
          {{3, false, "パラメータの数は３または４です"}, {4, false, "Ｘは、０から６３９の範囲です"},
              {5, false, "Ｙは、０から３９９の範囲です"},
              {6, false, "ファイル名に拡張子が指定されていません"},
              {7, false, "無効な拡張子です"}}},
      // --- melodies, judged by the music player ---
      {"melodies the player refuses", 1,
          "4.00\n" + Typed("Q\n%m T150CDEX\n%m O6C^C\n%m C D\n%m CL0\n"),
          {{3, false, "'X'は処理できません"}, {4, false, "オクターブ上限です"},
              {5, false, "パラメーターの数が違います"}, {6, false, "'0'は処理できません"}}},
      {"a melody in a translation", 3, "4.00\n" + Typed("Q\n%M +E\n"),
          {{3, false, "'E'は処理できません"}}},
      // --- the record limits of the lessons' reader ---
      {"more than twenty hints", 1, "4.00\nQ\n?\n" + Repeated(21, "hint") + "@\na\n#\n",
          {{24, false, "ヒントは最大２０行までです"}}},
      // --- warnings ---
      {"a fourth alternative is never accepted", 1,
          "4.00\n" + Typed("Q\n", "a\n^\nb\n^\nc\n^\nd\n"),
          {{9, true, "only the first three alternatives"}}},
      {"three alternatives are all accepted", 1, "4.00\n" + Typed("Q\n", "a\n^\nb\n^\nc\n"), {}},
      {"a translation uses its first alternative only", 3,
          "4.00\n" + Typed("Q\n", "model\n^\nother\n"), {{5, true, "only the first alternative"}}},
      {"a missing \"@\" runs into the next question", 1,
          "4.00\nQ1\nforgot the answer line\n#\n" + Typed("Q2\n"),
          {{4, true, "a \"#\" line in the question text"}}},
      {"a missing \"@\" after hints", 3, "4.00\nQ1\n?\nhint\n#\n" + Typed("Q2\n"),
          {{5, true, "a \"#\" line among the hints"}}},
      {"a \"^\" line in question text", 1, "4.00\nQ1\n^\n" + Typed("more\n"),
          {{3, true, "a \"^\" line in the question text"}}},
      {"hints in a multiple-choice course", 2,
          "4.00\n" + kFiveChoices + "鶏\n@\nhen\n?\nヒント\n#\n",
          {{25, true, "never shows hints"}}},
      {"hints in a spelling course", 5, "4.00\n兎\n?\nヒント\n@\nrabbit\n#\n",
          {{3, true, "never shows hints"}}},
      {"line 2 is not \"@\" in a missing-letter course", 6,
          "4.00\n兎\nrabbit\n#\n" + ThreeLine("犬", "dog"),
          {{3, true, "line 2 of a question is not read"},
              {4, true, "a \"#\" line as the answer (line 3)"}}},
      {"unknown markup codes", 1, "4.00\n" + Typed("/@R red /@N, /@X, /@_Q, a/@ b, 3/4 /#B\n"),
          {{2, true, "\"/@X\" is no markup code"}, {2, true, "\"/@_Q\" is no markup code"}}},
      {"unknown markup in a multiple-choice option", 2,
          "4.00\n" + kFiveChoices + ThreeLine("鶏", "/@Khen"),
          {{24, true, "\"/@K\" is no markup code"}}},
      {"fewer questions than choices", 2,
          "4.00\n" + ThreeLine("犬", "dog") + ThreeLine("猫", "cat"),
          {{0, true, "the course has 2 questions, fewer than the 5 choices"}}},
      {"one question, fewer than the choices", 2, "4.00\n" + ThreeLine("犬", "dog"),
          {{0, true, "the course has 1 question, fewer than the 5 choices"}}},
      {"as many questions as choices", 2, "4.00\n" + kFiveChoices, {}},
      // --- an empty course: the lesson returns at once, build and check say so alike ---
      {"an empty course", 1, "4.00\n", {{0, true, "the course has no question"}}},
      {"an empty multiple-choice course with its identification line", 2, "4.00\nNO=EMPTY\n",
          {{0, true, "the course has no question"}}},
  };
  return cases;
}

struct Reported {
  int line;
  bool warning;
  std::string message;
};

// The lines of the tool's report about `file`: "FILE:LINE: [warning: ]message" or
// "FILE: [warning: ]message".
std::vector<Reported> ReportedAbout(const std::string& report, const std::string& file) {
  std::vector<Reported> found;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(file + ":")) continue;
    std::string rest = line.substr(file.size() + 1);
    Reported r{0, false, ""};
    if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) {
      const size_t colon = rest.find(':');
      r.line = std::stoi(rest.substr(0, colon));
      rest = rest.substr(colon + 1);
    }
    if (rest.starts_with(" ")) rest = rest.substr(1);
    if (rest.starts_with("warning: ")) {
      r.warning = true;
      rest = rest.substr(9);
    }
    r.message = rest;
    found.push_back(r);
  }
  return found;
}

void ExpectReported(const std::vector<Reported>& found, const std::vector<Expected>& expected,
    const std::string& report) {
  ASSERT_EQ(found.size(), expected.size()) << report;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(found[i].line, expected[i].line);
    EXPECT_EQ(found[i].warning, expected[i].warning);
    EXPECT_NE(found[i].message.find(expected[i].text), std::string::npos) << found[i].message;
  }
}

bool HasError(const FaultCase& c) {
  for (const auto& e : c.issues)
    if (!e.warning) return true;
  return false;
}

class CourseFaults : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    // An 8 x 1 .pck picture, and a .krc whose size fits neither of its kinds.
    WriteBytes(dir_ / "ok.pck", std::string("\x07\x00\x00\x00\xFF\x00\xFF", 7));
    WriteBytes(dir_ / "bad.krc", std::string(10, '\0'));
  }
  const FaultCase& Case() const { return Cases()[GetParam()]; }
  TempDir dir_;
};

TEST_P(CourseFaults, BuildReportsThemAtTheirLines) {
  const FaultCase& c = Case();
  WriteBytes(dir_ / "c.txt", c.source);
  const ToolRun run =
      RunPavocourse(dir_.Path(), "build c.txt --type " + std::to_string(c.type) + " -o C");
  ExpectReported(ReportedAbout(run.err, "c.txt"), c.issues, run.err);
  EXPECT_EQ(run.status, HasError(c) ? 1 : 0) << run.err;
  EXPECT_EQ(fs::exists(dir_ / "C.PV2"), !HasError(c));
  EXPECT_EQ(fs::exists(dir_ / "C.PT2"), !HasError(c));
  if (c.issues.empty()) return;
  // --strict refuses warnings too.
  fs::remove(dir_ / "C.PV2");
  fs::remove(dir_ / "C.PT2");
  EXPECT_EQ(
      RunPavocourse(dir_.Path(), "build c.txt --strict --type " + std::to_string(c.type) + " -o C")
          .status,
      1);
  EXPECT_FALSE(fs::exists(dir_ / "C.PV2"));
}

// The course written into a course directory as it is, faults and all, with a title file that
// lists it and course data; the drill program would be started in dir_ (where the pictures are).
TEST_P(CourseFaults, CheckFindsThemInACourseDirectory) {
  const FaultCase& c = Case();
  course_tool::CourseSettings settings;
  settings.pictureDirectory = dir_.Path();
  const auto built = course_tool::BuildCourse(
      course_tool::DecodeSource(c.source), static_cast<cai::QuestionType>(c.type), settings);
  fs::create_directory(dir_ / "courses");
  WriteBytes(dir_ / "courses/C.PV2", built.problemFile);
  WriteBytes(dir_ / "courses/C.PT2", built.indexFile);
  WriteBytes(dir_ / "courses/PAVO.TIT",
      pf::Sjis("タイトル＝試験," + std::to_string(c.type) + ",C,記録しない\r\n"));
  WriteBytes(dir_ / "courses/pavo.dat", pf::Sjis("メニュー\r\n"));
  const ToolRun run = RunPavocourse(dir_.Path(), "check courses");
  ExpectReported(ReportedAbout(run.out, "courses/C.PV2"), c.issues, run.out);
  EXPECT_EQ(run.status, HasError(c) ? 1 : 0) << run.out;
}

// A configuration given to build sets the choices and whether melodies are played.
TEST(BuildWithConfiguration, ChoicesAndMusicComeFromIt) {
  TempDir dir;
  WriteBytes(dir / "two.txt", "4.00\n" + ThreeLine("犬", "dog") + ThreeLine("猫", "cat"));
  WriteBytes(dir / "tune.txt", "4.00\n" + Typed("Q\n%m CX\n"));
  WriteBytes(dir / "quiet.cfg", pf::Sjis("選択＝2\r\n音楽＝しない\r\n"));
  WriteBytes(dir / "bad.cfg", pf::Sjis("選択＝7\r\n"));
  WriteBytes(dir / "tunes.txt", "4.00\n" + Typed("Q\n%m CX\n%m C D\n"));
  ToolRun run = RunPavocourse(dir.Path(), "build two.txt --type 2 --config quiet.cfg");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  run = RunPavocourse(dir.Path(), "build tune.txt --config quiet.cfg");
  EXPECT_EQ(run.status, 0);
  ExpectReported(ReportedAbout(run.err, "tune.txt"),
      {{3, true, "'X'は処理できません (music is off"}}, run.err);
  // A melody refused with music off as well gets the one message of its stop.
  run = RunPavocourse(dir.Path(), "build tunes.txt --config quiet.cfg");
  EXPECT_EQ(run.status, 1);
  ExpectReported(ReportedAbout(run.err, "tunes.txt"),
      {{3, true, "'X'は処理できません (music is off"}, {4, false, "パラメーターの数が違います"}},
      run.err);
  run = RunPavocourse(dir.Path(), "build two.txt --type 2 --config bad.cfg -o BAD");
  EXPECT_EQ(run.status, 1);
  ExpectReported(
      ReportedAbout(run.err, "bad.cfg"), {{1, false, "指定できるのは１～５です"}}, run.err);
  EXPECT_FALSE(fs::exists(dir / "BAD.PV2"));
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name;
  for (char ch : std::string(Cases()[info.param].name))
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

// A page holds 22 lines (rows 2-23); turning past the end of page 49 stops the drill program,
// so a lecture may fill 49 pages less one line, and a line that wraps takes two rows.
TEST(LectureFaults, BuildPagesAsTheViewerDoes) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    std::vector<Expected> issues;
  } cases[] = {
      {"49 pages less a line", Repeated(49 * 22 - 1, "text"),
          {{48 * 22 + 2, true,
              "the last page, from here to the end, is not full: the viewer returns to the menu as "
              "soon as "
              "the file ends, so no student sees it; add 1 blank line to fill it"}}},
      {"48 full pages", Repeated(48 * 22, "text"), {}},
      {"a last page of a wrapped line and 10 more",
          Repeated(22, "text") + std::string(100, 'w') + "\n" + Repeated(10, "t"),
          {{24, true, "add 10 blank lines"}}},
      {"49 full pages", Repeated(49 * 22, "text"),
          {{49 * 22 + 1, false, "５０ページを越えました"}}},
      {"a wrapped line on every page",
          [] {
            std::string pages;
            for (int page = 0; page < 49; ++page)
              pages += std::string(100, 'w') + "\n" + Repeated(20, "t");
            return pages;
          }(),
          {{49 * 21 + 1, false, "５０ページを越えました"}}},
      {"unknown markup", "/@W white /@V\n" + Repeated(21, ""),
          {{2, true, "\"/@V\" is no markup code"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / "l.txt", "4.00\n" + c.text);
    fs::remove(dir / "lecture.pv2");
    const ToolRun run = RunPavocourse(dir.Path(), "lecture l.txt");
    ExpectReported(ReportedAbout(run.err, "l.txt"), c.issues, run.err);
    const bool error = !c.issues.empty() && !c.issues[0].warning;
    EXPECT_EQ(run.status, error ? 1 : 0);
    EXPECT_EQ(fs::exists(dir / "lecture.pv2"), !error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CourseFaults, ::testing::Range<size_t>(0, Cases().size()), CaseName);

}  // namespace
