#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lesson/problem_file.h"
#include "platform/sjis.h"
#include "textfile/scramble.h"
#include "tools/pavocourse/course_build.h"
#include "tools/pavocourse/source_text.h"

namespace {

namespace fs = std::filesystem;
using course_tool::DecodeSource;
using course_tool::Issue;

const fs::path kExamples = PAVO_EXAMPLE_SOURCES;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an error of its own.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before a tool is started on it.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// The UTF-8 source text converted to the drill program's Shift-JIS with CR LF, independently of
// the tool: every LF becomes CR LF.
std::string ExpectedPlainText(const std::string& utf8Source) {
  std::string sjis;
  EXPECT_TRUE(pf::Utf8ToSjis(utf8Source, sjis));
  std::string withCrLf;
  for (char c : sjis) {
    if (c == '\n') withCrLf += '\r';
    withCrLf += c;
  }
  return withCrLf;
}

// Where the questions of a well-formed source start: the line after the version line (or after
// the identification line), and the line after every "#" line but the last.
std::vector<int32_t> ExpectedIndex(const std::string& plain) {
  // For "4.00", "Q", "@", "a", "#" with CR LF the lines start at 0, 6, 9, 12 and 15. The text ends
  // right after the last line end, so no start is recorded there; the index is then just {6},
  // because the "#" at 15 has no line after it.
  std::vector<long> starts;  // offset of every line
  for (size_t pos = 0; pos < plain.size();) {
    starts.push_back(static_cast<long>(pos));
    const size_t end = plain.find("\r\n", pos);
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  std::vector<int32_t> index;
  // Reads the second line, so the source must have at least two. With "NO=T" there the first
  // question moves from offset 6 to offset 12.
  size_t first = plain.compare(starts[1], 3, "NO=") == 0 ? 2 : 1;
  index.push_back(static_cast<int32_t>(starts[first]));
  // The bound i + 1 leaves out a "#" on the last line, which closes the last question and starts
  // no new one.
  for (size_t i = first; i + 1 < starts.size(); ++i)
    if (plain[starts[i]] == '#') index.push_back(static_cast<int32_t>(starts[i + 1]));
  return index;
}

struct ExampleCourse {
  std::string base;
  int type;
};

// The courses that the example title file lists (the lecture included, as type 4).
std::vector<ExampleCourse> ExampleCoursesFromTitleFile() {
  std::vector<ExampleCourse> courses;
  std::istringstream lines(ReadBytes(kExamples / "PAVO.TIT"));
  const std::string key = "タイトル＝";
  for (std::string line; std::getline(lines, line);) {
    // Other settings in the title file are passed over. What follows the key is four parts split
    // at commas; the second is the type and the third the base name of the course.
    if (!line.starts_with(key)) continue;
    std::vector<std::string> fields;
    std::istringstream rest(line.substr(key.size()));
    for (std::string f; std::getline(rest, f, ',');) fields.push_back(f);
    EXPECT_EQ(fields.size(), 4u) << line;
    // The expectation above does not leave the function, so this guard keeps a short line from
    // being read past its end.
    if (fields.size() == 4) courses.push_back({fields[2], std::stoi(fields[1])});
  }
  return courses;
}

std::string SourceNameOf(const ExampleCourse& course) {
  if (course.type == cai::kLecture) return "lecture.txt";
  std::string name = course.base;
  std::transform(
      name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name + ".txt";
}

TEST(ExampleCourses, EveryTypeIsThereWithTenQuestionsOrMore) {
  const auto courses = ExampleCoursesFromTitleFile();
  std::vector<int> types;
  for (const auto& c : courses) types.push_back(c.type);
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  for (const auto& course : courses) {
    if (course.type == cai::kLecture) continue;
    const auto built =
        course_tool::BuildCourse(DecodeSource(ReadBytes(kExamples / SourceNameOf(course))),
            static_cast<cai::QuestionType>(course.type));
    EXPECT_TRUE(built.issues.empty()) << course.base;
    EXPECT_GE(built.questions, 10) << course.base;
  }
}

TEST(ExampleCourses, RoundTripByteForByte) {
  for (const auto& course : ExampleCoursesFromTitleFile()) {
    SCOPED_TRACE(course.base);
    const std::string utf8 = ReadBytes(kExamples / SourceNameOf(course));
    const auto source = DecodeSource(utf8);
    ASSERT_TRUE(source.issues.empty());
    std::string scrambled;
    if (course.type == cai::kLecture) {
      const auto lecture = course_tool::BuildLecture(source);
      ASSERT_TRUE(lecture.issues.empty());
      scrambled = lecture.lectureFile;
    } else {
      const auto built =
          course_tool::BuildCourse(source, static_cast<cai::QuestionType>(course.type));
      ASSERT_TRUE(built.issues.empty());
      scrambled = built.problemFile;
      std::vector<int32_t> index;
      for (size_t i = 0; i + 4 <= built.indexFile.size(); i += 4) {
        uint32_t v = 0;
        for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<uint8_t>(built.indexFile[i + b]);
        index.push_back(static_cast<int32_t>(v));
      }
      EXPECT_EQ(index, ExpectedIndex(ExpectedPlainText(utf8)));
    }
    // The scrambled file holds the Shift-JIS CR LF text of the source ...
    EXPECT_EQ(cai::Descramble(scrambled), ExpectedPlainText(utf8));
    EXPECT_NE(scrambled, ExpectedPlainText(utf8));
    // ... and unpacking it, then converting the text again, gives the source back.
    const std::string unpacked = course_tool::UnpackScrambled(scrambled);
    EXPECT_EQ(unpacked, utf8);
    EXPECT_EQ(course_tool::JoinWithCrLf(DecodeSource(unpacked).lines), ExpectedPlainText(utf8));
  }
}

TEST(SourceText, DecodesUtf8AndShiftJisWithEitherLineEnd) {
  const std::string sjisLine = pf::Sjis("日本語");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    bool utf8;
  } cases[] = {
      {"utf-8 LF", "4.00\n日本語\n", {"4.00", sjisLine}, true},
      {"utf-8 CR LF with BOM",
          "\xEF\xBB\xBF"
          "4.00\r\n日本語\r\n",
          {"4.00", sjisLine}, true},
      {"last line without line end", "a\n\nb", {"a", "", "b"}, false},
      {"shift-jis", "4.00\r\n" + sjisLine + "\r\n", {"4.00", sjisLine}, false},
      {"empty file", "", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = DecodeSource(c.bytes);
    EXPECT_TRUE(text.issues.empty());
    EXPECT_EQ(text.lines, c.lines);
    EXPECT_EQ(text.wasUtf8, c.utf8);
  }
}

TEST(SourceText, NamesTheLinesThatCannotBeConverted) {
  const std::string line1000(1000, 'x');
  const std::string line1001(1001, 'x');
  // In UTF-8 this line is 1503 bytes long, so the 1002 in the expected message proves that the
  // length is measured after conversion.
  const std::string kanji501 = [] {
    std::string s;
    for (int i = 0; i < 501; ++i) s += "語";  // 1002 bytes in Shift-JIS
    return s;
  }();
  struct Case {
    const char* name;
    // The zero byte case gives its length, 11, explicitly, because a string made from the bare
    // literal would end at the zero.
    std::string bytes;
    int line;
    std::string message;
  } cases[] = {
      {"no Shift-JIS code", "4.00\nok\n😀 smile\n", 3, "no Shift-JIS code"},
      {"1001 bytes", "4.00\n" + line1000 + "\n" + line1001 + "\n", 3, "1001 bytes long"},
      {"long in Shift-JIS", "日本\n" + kanji501 + "\n", 2, "1002 bytes long"},
      {"carriage return", "4.00\nab\rcd\n", 2, "carriage return"},
      {"zero byte", std::string("4.00\nab\0cd\n", 11), 2, "zero byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = DecodeSource(c.bytes);
    ASSERT_EQ(text.issues.size(), 1u);
    EXPECT_EQ(text.issues[0].line, c.line);
    EXPECT_NE(text.issues[0].message.find(c.message), std::string::npos) << text.issues[0].message;
  }
}

TEST(BuildCourse, RefusesMalformedSourcesNamingEveryLine) {
  struct Case {
    const char* name;
    std::string source;
    cai::QuestionType type;
    std::vector<Issue> issues;
  } cases[] = {
      {"version line", "4.0\nQ\n@\na\n#\n", cai::kTypedAnswer,
          {{1, "バージョン4.00以降の問題ではありません (the first line must be the version line "
               "\"4.00\")"}}},
      {"missing letter of spaces",
          "4.00\nQ\n@\na\n^\n^\n^\n^\n^\n^\n^\n^\n^\n^\n#\nQ2\n@\nok\n#\n好き\n@\n \n#\n",
          cai::kMissingLetter, {{22, "欠けている文字の問題の英語が空白だけです"}}},
      {"alternatives", "4.00\nQ\n@\na\n^\n^\n^\n^\n^\n^\n^\n^\n^\n^\n#\nQ2\n?\nhint\n",
          cai::kTypedAnswer,
          {{14, "解答の候補は最大１０個までです"}, {18, "問題の途中でファイルが終わっています"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto built = course_tool::BuildCourse(DecodeSource(c.source), c.type);
    ASSERT_EQ(built.issues.size(), c.issues.size());
    for (size_t i = 0; i < c.issues.size(); ++i) {
      EXPECT_EQ(built.issues[i].line, c.issues[i].line);
      EXPECT_EQ(built.issues[i].message, c.issues[i].message);
    }
  }
}

// --- the program itself ---

class PavocourseProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pavocourse_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool with the arguments; returns its exit status, output in out_ and err_.
  int Run(const std::string& arguments) {
    // The arguments reach the shell as they are; file names in them must have been quoted with
    // Path.
    const std::string command = std::string("'") + PAVO_TOOL_PAVOCOURSE + "' " + arguments + " >'" +
                                (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    out_ = ReadBytes(dir_ / "out");
    err_ = ReadBytes(dir_ / "err");
    // -1 means that the program did not end by itself, for example because a signal killed it, and
    // so differs from each exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Path(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }

  fs::path dir_;
  std::string out_, err_;
};

TEST_F(PavocourseProgram, BuildsUnpacksAndConverts) {
  const std::string source = "4.00\nNO=T\n次の語を英語で。\n?\nヒント\n@\ndog\n^\nDog\n#\n";
  WriteBytes(dir_ / "animals.txt", source);
  ASSERT_EQ(Run("build " + Path("animals.txt")), 0) << err_;
  EXPECT_EQ(cai::Descramble(ReadBytes(dir_ / "animals.PV2")), ExpectedPlainText(source));
  // "4.00" and "NO=T" take 6 bytes each with CR LF, which makes 12. The explicit length keeps the
  // three zero bytes in the expected string.
  EXPECT_EQ(ReadBytes(dir_ / "animals.PT2"), std::string("\x0C\0\0\0", 4));  // after "4.00", "NO=T"

  ASSERT_EQ(Run("unpack " + Path("animals.PV2")), 0) << err_;
  EXPECT_EQ(out_, source);

  WriteBytes(dir_ / "page.txt", "4.00\n講義\n");
  ASSERT_EQ(Run("lecture " + Path("page.txt")), 0) << err_;
  // Without -o the lecture gets a fixed name in the directory of its source, whatever the source
  // is called.
  EXPECT_EQ(cai::Descramble(ReadBytes(dir_ / "lecture.pv2")), ExpectedPlainText("4.00\n講義\n"));

  ASSERT_EQ(Run("text " + Path("page.txt") + " " + Path("PAGE.DAT")), 0) << err_;
  // The text command converts encoding and line ends but does not scramble, so no Descramble here.
  EXPECT_EQ(ReadBytes(dir_ / "PAGE.DAT"), ExpectedPlainText("4.00\n講義\n"));
}

TEST_F(PavocourseProgram, BuildCountsTheQuestionsItWrote) {
  const std::string question = "次の語を英語で。\n@\ndog\n#\n";
  for (int count : {1, 2, 3}) {
    std::string source = "4.00\n";
    for (int i = 0; i < count; ++i) source += question;
    WriteBytes(dir_ / "count.txt", source);
    ASSERT_EQ(Run("build " + Path("count.txt")), 0) << err_;
    const std::string base = (dir_ / "count").string();
    EXPECT_EQ(out_, base + ".PV2, " + base + ".PT2: " + std::to_string(count) +
                        (count == 1 ? " question\n" : " questions\n"));
  }
}

TEST_F(PavocourseProgram, RefusesAMalformedSourceAndWritesNothing) {
  std::string hints = "4.00\nQ1\n@\na\n#\nQ2\n?\n";
  for (int i = 0; i < 21; ++i) hints += "hint\n";
  hints += "@\nb\n#\n";
  WriteBytes(dir_ / "bad.txt", hints);
  EXPECT_EQ(Run("build " + Path("bad.txt") + " --type 3 -o " + Path("OUT")), 1);
  EXPECT_NE(err_.find("bad.txt:28: ヒントは最大２０行までです"), std::string::npos) << err_;
  EXPECT_NE(err_.find("nothing written"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "OUT.PV2"));
  EXPECT_FALSE(fs::exists(dir_ / "OUT.PT2"));

  WriteBytes(dir_ / "bad.txt", "4.00\nQ\n@\n😀\n#\n");
  EXPECT_EQ(Run("text " + Path("bad.txt") + " " + Path("OUT.CFG")), 1);
  EXPECT_NE(err_.find("bad.txt:4:"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "OUT.CFG"));
  EXPECT_EQ(Run("lecture " + Path("bad.txt") + " -o " + Path("L.PV2")), 1);
  EXPECT_FALSE(fs::exists(dir_ / "L.PV2"));
  // Looks for leftovers of a failed write: no name in the directory may contain "tmp".
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("tmp"), std::string::npos) << entry.path();
}

TEST_F(PavocourseProgram, CommandLineMistakesAreRefused) {
  EXPECT_EQ(Run("--help"), 0);
  for (const char* command : {"build SOURCE", "lecture SOURCE", "import SHEET.csv", "check [-cN]",
           "unpack FILE", "text IN OUT"})
    EXPECT_NE(out_.find(command), std::string::npos) << command;
  WriteBytes(dir_ / "c.txt", "4.00\nQ\n@\na\n#\n");
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(Run("build " + Path("c.txt") + " --type 4"), 1);
  EXPECT_NE(err_.find("lecture"), std::string::npos);
  EXPECT_EQ(Run("build " + Path("c.txt") + " --type 7"), 1);
  EXPECT_EQ(Run("build " + Path("c.txt") + " --type"), 1);
  EXPECT_EQ(Run("frobnicate"), 1);
  EXPECT_EQ(Run("build " + Path("missing.txt")), 1);
  EXPECT_NE(err_.find("cannot read"), std::string::npos);
  fs::create_directory(dir_ / "folder");
  for (const char* command : {"build ", "import ", "unpack ", "text "}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(
        Run(command + Path("folder") + (std::string(command) == "text " ? " " + Path("OUT") : "")),
        1);
    EXPECT_NE(err_.find("pavocourse: cannot read " + (dir_ / "folder").string()), std::string::npos)
        << err_;
    EXPECT_FALSE(fs::exists(dir_ / "OUT"));
  }
  EXPECT_FALSE(fs::exists(dir_ / "c.PV2"));
}

// Starts "pavocourse text SOURCE OUTPUT" with the storage fault library in front of its calls
// on files of dir: the first call of that kind meets the action (tests/dbengine/faults).
pid_t StartTextWithFault(const fs::path& dir, const fs::path& source, const fs::path& output,
    const char* call, const char* action) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("LD_PRELOAD", FAULT_SHIM_PATH, 1);
    // Under AddressSanitizer the preloaded library comes before its runtime: allowed here.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    setenv("PAVO_FAULT_DIR", dir.c_str(), 1);
    setenv("PAVO_FAULT_CALL", call, 1);
    setenv("PAVO_FAULT_AT", "1", 1);
    setenv("PAVO_FAULT_ACTION", action, 1);
    const std::string err = (dir / "err").string();
    if (!freopen(err.c_str(), "w", stderr)) _exit(126);
    execl(PAVO_TOOL_PAVOCOURSE, "pavocourse", "text", source.c_str(), output.c_str(),
        static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Two runs at once on one output: the first stopped just before it puts its file in place while
// the second writes the same output whole. The first one's file is the one there at the end.
TEST_F(PavocourseProgram, TwoRunsOnOneOutputEachPutTheirOwnFileInPlace) {
  WriteBytes(dir_ / "first.txt", "4.00\n最初の講義\n");
  WriteBytes(dir_ / "second.txt", "4.00\n二番目の講義、少し長いもの\n");
  const pid_t first =
      StartTextWithFault(dir_, dir_ / "first.txt", dir_ / "OUT.DAT", "rename", "stop");
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  ASSERT_EQ(Run("text " + Path("second.txt") + " " + Path("OUT.DAT")), 0) << err_;
  EXPECT_EQ(ReadBytes(dir_ / "OUT.DAT"), ExpectedPlainText("4.00\n二番目の講義、少し長いもの\n"));
  kill(first, SIGCONT);
  ASSERT_EQ(waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadBytes(dir_ / "err");
  EXPECT_EQ(ReadBytes(dir_ / "OUT.DAT"), ExpectedPlainText("4.00\n最初の講義\n"));
  EXPECT_EQ(
      NamesIn(dir_), (std::set<std::string>{"first.txt", "second.txt", "OUT.DAT", "out", "err"}));
}

// A run whose output cannot be put on disk, or that is told to end on the way, leaves the earlier
// output as it was and nothing beside it; a failure is said and ends with status 1.
TEST_F(PavocourseProgram, AFailedOrEndedRunLeavesTheEarlierOutput) {
  const std::string earlier = "earlier output";
  WriteBytes(dir_ / "page.txt", "4.00\n講義\n");
  struct Case {
    const char* call;
    const char* action;
    int endSignal;  // 0: it exits with status 1
  } cases[] = {
      {"write", "ENOSPC", 0},
      {"fsync", "EIO", 0},
      {"rename", "EIO", 0},
      {"rename", "term", SIGTERM},
      {"fsync", "term", SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.action);
    WriteBytes(dir_ / "OUT.DAT", earlier);
    const pid_t pid =
        StartTextWithFault(dir_, dir_ / "page.txt", dir_ / "OUT.DAT", c.call, c.action);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.endSignal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endSignal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      EXPECT_NE(
          ReadBytes(dir_ / "err").find("pavocourse: cannot write " + (dir_ / "OUT.DAT").string()),
          std::string::npos)
          << ReadBytes(dir_ / "err");
    }
    EXPECT_EQ(ReadBytes(dir_ / "OUT.DAT"), earlier);
    EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"page.txt", "OUT.DAT", "err"}));
  }
}

}  // namespace
