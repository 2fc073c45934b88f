// pavocourse check on whole course directories: the example directory passes, a directory with
// one fault of each kind has every one of them listed, directories from the old machines
// (Shift-JIS, CR LF, file names in any case) are read as the drill program reads them, and
// nothing in the directory changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/pavocourse_run.h"
#include "textfile/scramble.h"
#include "tools/pavocourse/course_build.h"
#include "tools/pavocourse/source_text.h"

#ifdef PAVO_EXAMPLE_COURSES

namespace {

namespace fs = std::filesystem;
using namespace pavocourse_test;
using testing_support::TempDir;

const fs::path kExampleSources = PAVO_EXAMPLE_SOURCES;
const fs::path kGradeFixtures = PAVO_GRADE_FIXTURES;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every file of the directory with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[entry.path().string()] = {ReadBytes(entry.path().string()), entry.last_write_time()};
  return files;
}

class CheckedCourseDirectory : public ::testing::Test {
 protected:
  // The example directory in dir_/courses; the drill program starts in dir_, so the
  // configuration goes there.
  void SetUp() override {
    fs::copy(PAVO_EXAMPLE_COURSES, Courses(), fs::copy_options::recursive);
    fs::rename(Courses() / "PAVOCAI1.CFG", Dir() / "PAVOCAI1.CFG");
  }
  fs::path Dir() const { return dir_.Path(); }
  fs::path Courses() const { return Dir() / "courses"; }
  void AppendSjis(const fs::path& file, const std::string& utf8Line) {
    WriteBytes(file.string(), ReadBytes(file.string()) + pf::Sjis(utf8Line) + "\r\n");
  }
  // A course source built as it is, faults and all.
  void Force(const std::string& base, const std::string& utf8Source, cai::QuestionType type) {
    const auto built = course_tool::BuildCourse(course_tool::DecodeSource(utf8Source), type);
    WriteBytes((Courses() / (base + ".PV2")).string(), built.problemFile);
    WriteBytes((Courses() / (base + ".PT2")).string(), built.indexFile);
  }
  ToolRun Check(const std::string& options = "") {
    return RunPavocourse(Dir().string(), "check " + options + " courses");
  }
  TempDir dir_;
};

TEST_F(CheckedCourseDirectory, TheExampleDirectoryHasNoProblem) {
  const ToolRun run = Check();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Lines(run.out),
      std::vector<std::string>{"courses: 0 problems the drill program would stop on, 0 warnings"});
}

TEST_F(CheckedCourseDirectory, EveryFaultIsListedWithItsFileAndLine) {
  // The configuration: a value out of range, then an unknown line (the drill program stops on
  // the first; the check lists both).
  const int configLines =
      static_cast<int>(Lines(ReadBytes((Dir() / "PAVOCAI1.CFG").string())).size());
  AppendSjis(Dir() / "PAVOCAI1.CFG", "選択＝9");
  AppendSjis(Dir() / "PAVOCAI1.CFG", "答え合わせ＝する");
  // The title file: a record word the program does not know, and a course without files.
  AppendSjis(Courses() / "PAVO.TIT", "タイトル＝復習,1,REVIEW,記録");
  AppendSjis(Courses() / "PAVO.TIT", "タイトル＝準備中,1,LATER,記録しない");
  // The grade table is no table.
  WriteBytes((Courses() / "SEITODB.DBF").string(), std::string(300, 'x'));
  // The course data file is missing.
  fs::remove(Courses() / "pavo.dat");
  // A problem file of an old version.
  WriteBytes((Courses() / "TRANSLAT.PV2").string(), cai::Scramble("3.00\r\n#\r\n"));
  // A question below row 24 and a picture that is not there.
  std::string grammar = ReadBytes((kExampleSources / "grammar.txt").string());
  grammar += "Q\n%g 0 0 gone.mag\n";
  for (int i = 0; i < 20; ++i) grammar += "line\n";
  grammar += "@\na\n#\n";
  Force("GRAMMAR", grammar, cai::kTypedAnswer);
  const int grammarLines = static_cast<int>(Lines(grammar).size());
  // A hint in a spelling course, which never shows hints (a warning).
  Force("SPELLING", "4.00\n兎\n?\n@\nrabbit\n#\n", cai::kSpelling);
  // A missing-letter course without its index.
  fs::remove(Courses() / "MISSING.PT2");
  // A lecture line longer than the line reader takes.
  WriteBytes((Courses() / "lecture.pv2").string(),
      cai::Scramble("4.00\r\n" + std::string(1001, 'x') + "\r\n"));

  const ToolRun run = Check();
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> expected = {
      "PAVOCAI1.CFG:" + std::to_string(configLines + 1) + ": 指定できるのは１～５です",
      "PAVOCAI1.CFG:" + std::to_string(configLines + 2) + ": 識別出来ない行があります",
      "courses/PAVO.TIT:9: 指定できるのは、「記録する」「記録しない」だけです",
      "courses/SEITODB.DBF: ",  // the engine's message for a table it cannot read
      "courses/pavo.dat ファイルが有りません",
      "courses/TRANSLAT.PV2: バージョン4.00以降の問題ではありません",
      "courses/LATER.PV2: warning: course 7 (準備中) is shown as not prepared",
      "courses/GRAMMAR.PV2:" + std::to_string(grammarLines - 23) + ": ファイルがありません",
      "courses/GRAMMAR.PV2:" + std::to_string(grammarLines - 3) +
          ": 問題の表示行が２４を越えています",
      "courses/SPELLING.PV2:3: warning: a course of type 5 never shows hints",
      "courses/MISSING.PT2: warning: course 5 does not start: its question index is missing",
      "courses/lecture.pv2:2: １行の文字数が１０００文字を越しています",
  };
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    const std::string& wanted = expected[i];
    // The course data message names the file itself, without a line.
    if (wanted.find("ファイルが有りません") != std::string::npos) {
      EXPECT_NE(lines[i].find(wanted), std::string::npos) << lines[i];
      continue;
    }
    EXPECT_EQ(lines[i].rfind(wanted, 0), 0u) << lines[i];
  }
  EXPECT_EQ(lines.back(), "courses: 9 problems the drill program would stop on, 3 warnings");
  // The problems are in the order the drill program meets them; the message of each is its own.
  EXPECT_NE(run.out.find("SEITODB.DBF: ファイルｒｅａｄエラー"), std::string::npos);
}

TEST_F(CheckedCourseDirectory, TheConfigurationIsTheDrillProgramsOrTheOneGiven) {
  // -c2 reads PAVOCAI2.CFG, which is not there: every setting has its default.
  AppendSjis(Dir() / "PAVOCAI1.CFG", "画面＝ 白黒");
  EXPECT_EQ(Check().status, 1);
  EXPECT_EQ(Check("-c2").status, 0);
  WriteBytes((Dir() / "other.cfg").string(), pf::Sjis("音楽＝しない\r\n"));
  // With music off a melody the player refuses does not stop the lesson: a warning.
  std::string grammar =
      ReadBytes((kExampleSources / "grammar.txt").string()) + "Q\n%m CX\n@\na\n#\n";
  Force("GRAMMAR", grammar, cai::kTypedAnswer);
  ToolRun run = Check("--config other.cfg");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("warning: 'X'は処理できません (music is off"), std::string::npos)
      << run.out;
  run = Check("-c2");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find(": 'X'は処理できません\n"), std::string::npos) << run.out;
}

TEST_F(CheckedCourseDirectory, AnIndexOfAnotherVersionOfTheCourseIsNamed) {
  // The entry of question 2 points at question 3, as after an edit of the course without a build.
  std::string index = ReadBytes((Courses() / "MISSING.PT2").string());
  index.replace(4, 4, index.substr(8, 4));
  WriteBytes((Courses() / "MISSING.PT2").string(), index);
  const ToolRun run = Check();
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("courses/MISSING.PV2: warning: the question index does not fit the "
                         "problem file (it has 12 "
                         "entries for 12 questions; the first that differs is question 2)"),
      std::string::npos)
      << run.out;
}

TEST_F(CheckedCourseDirectory, ALineTooLongForTheReaderEndsItsFileOnly) {
  const int configLines =
      static_cast<int>(Lines(ReadBytes((Dir() / "PAVOCAI1.CFG").string())).size());
  AppendSjis(Dir() / "PAVOCAI1.CFG", "; " + std::string(1000, 'x'));
  AppendSjis(Courses() / "PAVO.TIT", "不明な行");
  const ToolRun run = Check();
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "PAVOCAI1.CFG:" + std::to_string(configLines + 1) +
                          ": １行の文字数が１０００文字を越しています");
  EXPECT_EQ(lines[1].rfind("courses/PAVO.TIT:", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("PAVO.TITに識別出来ない行があります"), std::string::npos) << lines[1];
}

TEST_F(CheckedCourseDirectory, TextFilesSavedAsUtf8AreReadAndOnesBeyondShiftJisNamed) {
  WriteBytes(
      (Courses() / "PAVO.TIT").string(), "\xEF\xBB\xBFタイトル＝英文法,1,GRAMMAR,記録する\n");
  WriteBytes((Courses() / "pavo.dat").string(), "コース一覧\n説明");
  ToolRun run = Check();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Lines(run.out),
      std::vector<std::string>{"courses: 0 problems the drill program would stop on, 0 warnings"});

  WriteBytes((Courses() / "PAVO.TIT").string(), "; 一覧 ☺\nタイトル＝英文法,1,GRAMMAR,記録する\n");
  run = Check();
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "courses/PAVO.TIT:2: PAVO.TITに識別出来ない行があります");
  EXPECT_EQ(lines[1], "courses/PAVO.TIT: ＣＦＧまたは、ＴＩＴにタイトルの指定がありません");
  EXPECT_EQ(
      lines[2].rfind(
          "courses/PAVO.TIT:1: warning: this line holds a character that has no Shift-JIS form", 0),
      0u)
      << lines[2];
  EXPECT_EQ(lines.back(), "courses: 2 problems the drill program would stop on, 1 warning");
}

// The drill program reads its configuration from the directory it starts in; one kept in the
// course directory instead is named, unless it is the one read (or the same text).
TEST_F(CheckedCourseDirectory, AConfigurationTheDrillProgramDoesNotReadIsNamed) {
  const std::string config = ReadBytes((Dir() / "PAVOCAI1.CFG").string());
  const std::string other = config + pf::Sjis("選択＝3\r\n");
  const std::string notRead =
      "warning: the drill program started in the current directory does not read this "
      "configuration: ";
  struct Case {
    const char* name;
    std::string here, inCourses, inCoursesName, arguments,
        expected;  // "" here: no configuration here
  } cases[] = {
      {"only in the course directory", "", config, "pavocai1.cfg", "courses",
          "courses/pavocai1.cfg: " + notRead +
              "it finds no PAVOCAI1.CFG there and uses its defaults"},
      {"another one here", other, config, "PAVOCAI1.CFG", "courses",
          "courses/PAVOCAI1.CFG: " + notRead + "it reads PAVOCAI1.CFG instead"},
      {"the same text here", config, config, "PAVOCAI1.CFG", "courses", ""},
      {"the one of -c2", config, config, "PAVOCAI2.CFG", "-c2 courses",
          "courses/PAVOCAI2.CFG: " + notRead +
              "it finds no PAVOCAI2.CFG there and uses its defaults"},
      {"another file than -c2 reads", "", config, "PAVOCAI1.CFG", "-c2 courses", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Dir() / "PAVOCAI1.CFG");
    if (!c.here.empty()) WriteBytes((Dir() / "PAVOCAI1.CFG").string(), c.here);
    WriteBytes((Courses() / c.inCoursesName).string(), c.inCourses);
    const ToolRun run = RunPavocourse(Dir().string(), "check " + c.arguments);
    EXPECT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_EQ(lines.size(), c.expected.empty() ? 1u : 2u) << run.out;
    if (!c.expected.empty()) {
      EXPECT_EQ(lines.front().rfind(c.expected, 0), 0u) << lines.front();
    }
    fs::remove(Courses() / c.inCoursesName);
  }
  // Started in the course directory, the drill program reads the file there.
  WriteBytes((Courses() / "PAVOCAI1.CFG").string(), other);
  EXPECT_EQ(Lines(RunPavocourse(Courses().string(), "check .").out),
      std::vector<std::string>{".: 0 problems the drill program would stop on, 0 warnings"});
}

TEST_F(CheckedCourseDirectory, PicturesAreFoundFromWhereTheDrillProgramStarts) {
  std::string grammar =
      ReadBytes((kExampleSources / "grammar.txt").string()) + "Q\n%g 0 0 pict\\cat.pck\n@\na\n#\n";
  Force("GRAMMAR", grammar, cai::kTypedAnswer);
  EXPECT_EQ(Check().status, 1);
  fs::create_directory(Courses() / "PICT");
  WriteBytes((Courses() / "PICT/CAT.PCK").string(), std::string("\x07\x00\x00\x00\xFF\x00\xFF", 7));
  EXPECT_EQ(Check("--pictures courses").status, 0);
  EXPECT_EQ(Check().status, 1);  // not from the current directory
}

TEST_F(CheckedCourseDirectory, OldMachineDirectoriesAreReadWithoutChangingAnything) {
  // File names in other cases, a grade table and index written by another dBASE program.
  for (const char* name : {"GRAMMAR.PV2", "GRAMMAR.PT2", "PAVO.TIT", "lecture.pv2"}) {
    std::string lower = name;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == name)
      std::transform(lower.begin(), lower.end(), lower.begin(),
          [](unsigned char c) { return std::toupper(c); });
    fs::rename(Courses() / name, Courses() / lower);
  }
  fs::copy_file(kGradeFixtures / "grade8.dbf", Courses() / "seitodb.dbf");
  fs::copy_file(kGradeFixtures / "grade8.ndx", Courses() / "Seitodb.Ndx");
  const auto before = Snapshot(Dir());
  ToolRun run = Check();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Snapshot(Dir()), before);

  // An index that belongs to another table is named; the drill program builds it again.
  fs::copy_file(kGradeFixtures / "grade500.ndx", Courses() / "Seitodb.Ndx",
      fs::copy_options::overwrite_existing);
  run = Check();
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("courses/Seitodb.Ndx: warning: "), std::string::npos) << run.out;
  EXPECT_NE(
      run.out.find("(the drill program builds the index again at start-up)"), std::string::npos);

  // So is an index that cannot be read at all.
  WriteBytes((Courses() / "Seitodb.Ndx").string(), std::string(100, '\xFF'));
  run = Check();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(
      run.out.find("courses/Seitodb.Ndx: warning: the index cannot be read"), std::string::npos)
      << run.out;
}

}  // namespace

#endif
