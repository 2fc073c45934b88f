#include "lesson/problem_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lesson/line_kind.h"
#include "platform/sjis.h"
#include "textfile/scramble.h"

namespace {

namespace fs = std::filesystem;
using cai::ProblemFile;
using cai::QuestionType;
using Result = cai::ProblemFile::Result;

// The plain text of a problem file: Shift-JIS lines with CR LF.
std::string PlainText(const std::vector<std::string>& utf8Lines) {
  std::string text;
  // Every line gets its CR LF, the last one included, so a line's size in the file is its
  // Shift-JIS length plus 2.
  for (const auto& line : utf8Lines) text += pf::Sjis(line) + "\r\n";
  return text;
}

// Byte offsets of the given (1-based) lines in PlainText(lines).
std::vector<int32_t> OffsetsOf(
    const std::vector<std::string>& utf8Lines, const std::vector<int>& lineNumbers) {
  std::vector<int32_t> offsets;
  for (int number : lineNumbers) {
    std::vector<std::string> before(utf8Lines.begin(), utf8Lines.begin() + (number - 1));
    offsets.push_back(static_cast<int32_t>(PlainText(before).size()));
  }
  return offsets;
}

std::string IndexBytes(const std::vector<int32_t>& entries) {
  std::string bytes;
  for (int32_t e : entries) {
    // Shifting the unsigned value writes the entry in four bytes with the lowest first, whatever
    // the host's byte order, and also works for the negative entries of the hostile cases: 6
    // becomes 06 00 00 00.
    const auto u = static_cast<uint32_t>(e);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((u >> shift) & 0xFF);
  }
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // Binary mode keeps the bytes unchanged. The stream is a temporary that closes at the end of the
  // statement, so the file is complete before a test opens it, and an existing file is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

class ProblemFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pavo_problem_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes BASE.PV2 from the lines and BASE.PT2 from the given first lines of the questions.
  void WriteCourse(const std::vector<std::string>& lines, const std::vector<int>& questionLines,
      const std::string& base = "COURSE") {
    WriteFile(dir_ / (base + ".PV2"), cai::Scramble(PlainText(lines)));
    WriteFile(dir_ / (base + ".PT2"), IndexBytes(OffsetsOf(lines, questionLines)));
  }

  void OpenCourse() {
    ASSERT_TRUE(file_.Open(dir_.string(), "COURSE"));
    ASSERT_EQ(file_.LoadIndex(), Result::kOk) << pf::SjisToUtf8(file_.Error().message);
  }

  std::string ErrorUtf8() const { return pf::SjisToUtf8(file_.Error().message); }

  fs::path dir_;
  cai::Fread reader_;
  // One byte more than the longest line, for the terminating zero.
  char line_[cai::Fread::kMaxLineBytes + 1] = {};
  int lineNumber_ = 0;
  int lineLength_ = 0;
  // Declared last because it is built on the four members above, which have to exist before it and
  // outlive it. Reading a line through file_ changes line_ and lineNumber_, and the tests rely on
  // that.
  ProblemFile file_{reader_, line_, lineNumber_, lineLength_};
};

const std::vector<std::string> kTypedCourse = {
    "4.00", "NO=GRAMMAR-01",
    "次の文を過去形にしなさい。",  // 3: question 1
    "%G 0 0 picture.mag", "I /@Ryou/@N walk to school.", "?", "walk の過去形です。", "@",
    "I walked to school.",  // 9
    "^", "I walked to school .  ", "#",
    "?は最初の行なら問題文です",  // 13: question 2
    "@", "yes", "^", "no", "^",
    "maybe",  // 19, no "#": the file ends
};

TEST_F(ProblemFileTest, KindOfLineDecidesByFirstBytes) {
  struct Case {
    const char* line;
    cai::LineKind kind;
  } cases[] = {
      {"?", cai::LineKind::kHintStart},
      {"@ rest", cai::LineKind::kAnswerStart},
      {"^", cai::LineKind::kSeparator},
      {"# end", cai::LineKind::kEnd},
      {"%g 1 2 a.pck", cai::LineKind::kPicture},
      {"%G 1 2 a.pck", cai::LineKind::kPicture},
      {"%m CDE", cai::LineKind::kMusic},
      {"%M CDE", cai::LineKind::kMusic},
      {"%x", cai::LineKind::kText},
      {"%", cai::LineKind::kText},
      {"", cai::LineKind::kText},
      {" ?", cai::LineKind::kText},
  };
  for (const auto& c : cases) EXPECT_EQ(cai::KindOfLine(c.line), c.kind) << c.line;
  EXPECT_TRUE(cai::IsIdentificationLine("NO=12"));
  EXPECT_FALSE(cai::IsIdentificationLine("no=12"));
}

TEST_F(ProblemFileTest, OpenNeedsBothFilesAndIgnoresCase) {
  EXPECT_FALSE(file_.Open(dir_.string(), "COURSE"));
  WriteFile(dir_ / "course.pv2", cai::Scramble(PlainText({"4.00"})));
  EXPECT_FALSE(file_.Open(dir_.string(), "COURSE"));  // the index is missing
  EXPECT_FALSE(file_.IsOpen());
  WriteFile(dir_ / "course.pt2", "");
  EXPECT_TRUE(file_.Open(dir_.string(), "COURSE  "));  // padding spaces are not part of the name
  EXPECT_EQ(file_.LoadIndex(), Result::kOk);
  EXPECT_EQ(file_.QuestionCount(), 0);
}

TEST_F(ProblemFileTest, ReadsTypedAnswerRecords) {
  WriteCourse(kTypedCourse, {3, 13});
  OpenCourse();
  EXPECT_EQ(file_.QuestionCount(), 2);
  ASSERT_TRUE(file_.ReadLine());  // the version line
  ASSERT_TRUE(file_.ReadQuestionStart());
  EXPECT_EQ(lineNumber_, 3);  // the identification line was skipped

  cai::Question q;
  ASSERT_EQ(file_.ReadQuestion(1, QuestionType::kTypedAnswer, q), Result::kOk);
  ASSERT_EQ(q.text.size(), 3u);
  EXPECT_EQ(q.text[1].number, 4);
  EXPECT_EQ(cai::KindOfLine(q.text[1].text), cai::LineKind::kPicture);
  EXPECT_EQ(q.text[2].text, "I /@Ryou/@N walk to school.");
  ASSERT_EQ(q.hints.size(), 1u);
  EXPECT_EQ(pf::SjisToUtf8(q.hints[0]), "walk の過去形です。");
  EXPECT_EQ(q.answers.AlternativeCount(), 2);
  EXPECT_EQ(q.answers.Line(1, 0), "I walked to school .");  // trailing spaces removed
  EXPECT_EQ(q.answers.LineCount(), 1);
  EXPECT_EQ(q.answerWindow.size(), 3u);

  ASSERT_TRUE(file_.ReadQuestionStart());
  ASSERT_EQ(file_.ReadQuestion(2, QuestionType::kTranslation, q), Result::kOk);
  ASSERT_EQ(q.text.size(), 1u);  // a "?" first line is text
  EXPECT_TRUE(q.hints.empty());
  EXPECT_EQ(q.answers.AlternativeCount(), 3);
  EXPECT_EQ(q.answers.LineCount(), 1);
  EXPECT_EQ(q.answerWindow.size(), 5u);
  EXPECT_EQ(q.answers.Line(2, 0), "maybe");
  EXPECT_FALSE(file_.ReadQuestionStart());  // the answers reached the end of the file cleanly
}

TEST_F(ProblemFileTest, AnswerLinesFormAlternativesOfSeveralLines) {
  WriteCourse({"4.00", "Q", "@", "first", "second", "^", "only", "^", " ", "#"}, {2});
  OpenCourse();
  file_.ReadLine();
  file_.ReadQuestionStart();
  cai::Question q;
  ASSERT_EQ(file_.ReadQuestion(1, QuestionType::kTypedAnswer, q), Result::kOk);
  EXPECT_EQ(q.answers.LinesOf(0), 2);
  EXPECT_EQ(q.answers.LinesOf(1), 1);
  EXPECT_EQ(q.answers.LineCount(), 2);
  EXPECT_EQ(q.answers.Line(0, 1), "second");
  EXPECT_EQ(q.answers.Line(2, 0), " ");  // the first byte is never trimmed
  EXPECT_EQ(q.answers.Line(1, 1), "");
}

const std::vector<std::string> kChoiceCourse = {
    "4.00", "NO=VOCAB", "りんご", "@", "apple", "#",  // question 1 at line 3
    "空白だけの答", "@", "  ", "#",                   // question 2 at line 7
    "ねこ", "?", "cat", "# end", "extra",             // question 3 at line 11; line 12 is no hint
};

TEST_F(ProblemFileTest, ReadsThreeLineRecordsThroughTheIndexWithTrueLineNumbers) {
  WriteCourse(kChoiceCourse, {3, 7, 11});
  OpenCourse();
  file_.ReadLine();
  cai::Question q;
  ASSERT_TRUE(file_.ReadQuestionStart());
  ASSERT_EQ(file_.ReadQuestion(1, QuestionType::kSpelling, q), Result::kOk);
  EXPECT_EQ(pf::SjisToUtf8(q.text[0].text), "りんご");
  EXPECT_EQ(q.answerText.text, "apple");
  EXPECT_EQ(q.answerText.number, 5);
  EXPECT_EQ(q.answers.Line(0, 0), "apple");
  EXPECT_TRUE(q.hints.empty());

  // Jump to question 3 first: its lines keep their numbers, and "?" on line 2 is no hint.
  std::string option;
  ASSERT_EQ(file_.ReadRecordLine(3, 3, option), Result::kOk);
  EXPECT_EQ(option, "cat");
  EXPECT_EQ(lineNumber_, 13);

  ASSERT_EQ(file_.ReadQuestion(3, QuestionType::kMultipleChoice, q), Result::kOk);
  EXPECT_EQ(q.text[0].number, 11);
  EXPECT_EQ(q.answers.LineCount(), 0);     // the lesson sets the option number
  ASSERT_TRUE(file_.ReadQuestionStart());  // after the "#" line
  EXPECT_STREQ(line_, "extra");
  EXPECT_EQ(lineNumber_, 15);
}

TEST_F(ProblemFileTest, TellAndSeekKeepLineNumbers) {
  WriteCourse(kTypedCourse, {3, 13});
  OpenCourse();
  file_.ReadLine();
  file_.ReadLine();
  const cai::FilePosition mark = file_.Tell();
  for (int i = 0; i < 5; ++i) file_.ReadLine();
  file_.Seek(mark);
  ASSERT_TRUE(file_.ReadLine());
  EXPECT_EQ(lineNumber_, 3);
  EXPECT_EQ(pf::SjisToUtf8(line_), "次の文を過去形にしなさい。");
  EXPECT_TRUE(file_.SeekQuestion(2));
  // Question numbers run from 1 to the number of index entries, here 2; both neighbours of that
  // range are refused.
  EXPECT_FALSE(file_.SeekQuestion(3));
  EXPECT_FALSE(file_.SeekQuestion(0));
}

TEST_F(ProblemFileTest, ScanBuildsTheIndexTheLessonUses) {
  std::vector<cai::ProblemError> errors;
  WriteCourse(kTypedCourse, {});
  ASSERT_TRUE(file_.Open(dir_.string(), "COURSE"));
  EXPECT_EQ(
      file_.ScanQuestions(QuestionType::kTypedAnswer, errors), OffsetsOf(kTypedCourse, {3, 13}));
  EXPECT_TRUE(errors.empty());

  WriteCourse(kChoiceCourse, {});
  ASSERT_TRUE(file_.Open(dir_.string(), "COURSE"));
  EXPECT_EQ(file_.ScanQuestions(QuestionType::kMultipleChoice, errors),
      OffsetsOf(kChoiceCourse, {3, 7, 11, 15}));
  ASSERT_EQ(errors.size(), 1u);  // "extra" is a record cut short
  EXPECT_EQ(errors[0].lineNumber, 15);

  // As a missing-letter course, question 2 has no letter to hide.
  ASSERT_TRUE(file_.Open(dir_.string(), "COURSE"));
  file_.ScanQuestions(QuestionType::kMissingLetter, errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].lineNumber, 9);
  EXPECT_EQ(pf::SjisToUtf8(errors[0].message), "欠けている文字の問題の英語が空白だけです\n");
}

// One question of the given lines after the version line, read as a course of the given type.
struct HostileCase {
  // Shown through SCOPED_TRACE when a check fails, to tell which case of the loop it was.
  const char* name;
  QuestionType type;
  std::vector<std::string> record;
  std::string message;
  int line;          // line number the error names
  std::string text;  // and its text
};

std::vector<std::string> Repeated(const std::string& line, int n) {
  return std::vector<std::string>(n, line);
}

// Concatenates the parts in order, so a case can mix single lines with repeated ones.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(ProblemFileTest, HostileRecordsReportTheLine) {
  const std::string longLine(256, 'a');
  std::vector<std::string> elevenAlternatives{"Q", "@"};
  for (int i = 0; i < 10; ++i) elevenAlternatives.insert(elevenAlternatives.end(), {"a", "^"});
  const HostileCase cases[] = {
      {"text cut short", QuestionType::kTypedAnswer, {"Q", "more text"},
          "問題の途中でファイルが終わっています\n", 3, "more text"},
      {"hints cut short", QuestionType::kTranslation, {"Q", "?", "hint"},
          "問題の途中でファイルが終わっています\n", 4, "hint"},
      {"21 hints", QuestionType::kTypedAnswer, Join({{"Q", "?"}, Repeated("h", 21), {"@", "a"}}),
          "ヒントは最大２０行までです\n", 24, "h"},
      {"11 alternatives", QuestionType::kTypedAnswer, elevenAlternatives,
          "解答の候補は最大１０個までです\n", 23, "^"},
      {"6 lines", QuestionType::kTypedAnswer, Join({{"Q", "@"}, Repeated("x", 6)}),
          "１つの解答は最大５行までです\n", 9, "x"},
      {"21 answer lines", QuestionType::kTypedAnswer,
          Join({{"Q", "@"}, Repeated("x", 5), {"^"}, Repeated("y", 5), {"^"}, Repeated("z", 5),
              {"^"}, Repeated("w", 5)}),
          "解答の行は最大２０行までです\n", 24, "w"},
      {"256 bytes", QuestionType::kTypedAnswer, {"Q", "@", longLine + "   "},
          "解答の１行は最大２５５バイトまでです\n", 4, longLine + "   "},
      {"spelling 256 bytes", QuestionType::kSpelling, {"Q", "@", longLine, "#"},
          "解答の１行は最大２５５バイトまでです\n", 4, longLine},
      {"spaces only", QuestionType::kMissingLetter, {"Q", "@", "   ", "#"},
          "欠けている文字の問題の英語が空白だけです\n", 4, "   "},
      {"empty letter line", QuestionType::kMissingLetter, {"Q", "@", "", "#"},
          "欠けている文字の問題の英語が空白だけです\n", 4, ""},
      {"three lines cut short", QuestionType::kMultipleChoice, {"Q", "@"},
          "問題の途中でファイルが終わっています\n", 3, "@"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = Join({{"4.00"}, c.record});
    WriteCourse(lines, {2});
    OpenCourse();
    file_.ReadLine();
    ASSERT_TRUE(file_.ReadQuestionStart());
    cai::Question q;
    ASSERT_EQ(file_.ReadQuestion(1, c.type, q), Result::kError);
    EXPECT_EQ(ErrorUtf8(), c.message);
    EXPECT_TRUE(file_.Error().withLine);
    EXPECT_EQ(file_.Error().lineNumber, c.line);
    EXPECT_EQ(file_.Error().lineText, c.text);
    // The caller's line state, which the error report shows, names the same line.
    EXPECT_EQ(lineNumber_, c.line);
    EXPECT_EQ(std::string(line_), c.text);
  }
}

TEST_F(ProblemFileTest, HundredQuestionsAreReadAndTheHundredAndFirstRefused) {
  std::vector<std::string> lines{"4.00"};
  for (int i = 0; i < 101; ++i)
    lines.insert(lines.end(), {"Q" + std::to_string(i + 1), "@", "a", "#"});
  WriteCourse(lines, {});
  ASSERT_TRUE(file_.Open(dir_.string(), "COURSE"));
  std::vector<cai::ProblemError> errors;
  EXPECT_EQ(file_.ScanQuestions(QuestionType::kTypedAnswer, errors).size(), 100u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(pf::SjisToUtf8(errors[0].message), "問題は最大１００問までです\n");
  EXPECT_EQ(errors[0].lineNumber, 402);
  EXPECT_EQ(errors[0].lineText, "Q101");
}

TEST_F(ProblemFileTest, HostileIndexesAreRefused) {
  const std::string text = PlainText({"4.00", "Q", "@", "a", "#"});
  struct Case {
    const char* name;
    std::string index;
    std::string message;
  } cases[] = {
      {"entry at the end", IndexBytes({6, static_cast<int32_t>(text.size())}),
          "問題インデックスの第2問の位置が問題ファイルの外です\n"},
      {"entry far beyond", IndexBytes({0x7FFFFFFF}),
          "問題インデックスの第1問の位置が問題ファイルの外です\n"},
      {"negative entry", IndexBytes({6, 6, -4}),
          "問題インデックスの第3問の位置が問題ファイルの外です\n"},
      {"101 entries", IndexBytes(std::vector<int32_t>(101, 6)),
          "問題インデックスの問題数が１００を越えています\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / "COURSE.PV2", cai::Scramble(text));
    WriteFile(dir_ / "COURSE.PT2", c.index);
    ASSERT_TRUE(file_.Open(dir_.string(), "COURSE"));
    EXPECT_EQ(file_.LoadIndex(), Result::kError);
    EXPECT_EQ(ErrorUtf8(), c.message);
    EXPECT_FALSE(file_.Error().withLine);
    EXPECT_EQ(file_.QuestionCount(), 0);
  }
}

TEST_F(ProblemFileTest, IndexIgnoresATrailingPartialEntry) {
  const std::vector<std::string> lines = {"4.00", "Q", "@", "a", "#"};
  WriteFile(dir_ / "COURSE.PV2", cai::Scramble(PlainText(lines)));
  // Six bytes: one full entry of four and two left over, which are dropped without an error.
  WriteFile(dir_ / "COURSE.PT2", IndexBytes(OffsetsOf(lines, {2})) + "\x01\x02");
  OpenCourse();
  EXPECT_EQ(file_.QuestionCount(), 1);
  EXPECT_EQ(file_.IndexEntries(), OffsetsOf(lines, {2}));
}

TEST_F(ProblemFileTest, AQuestionMissingFromTheIndexIsAnError) {
  WriteCourse(kChoiceCourse, {3});  // the file holds three questions, the index one
  OpenCourse();
  cai::Question q;
  ASSERT_EQ(file_.ReadQuestion(2, QuestionType::kSpelling, q), Result::kError);
  EXPECT_EQ(ErrorUtf8(), "問題インデックスに第2問の位置がありません\n");
  std::string option;
  EXPECT_EQ(file_.ReadRecordLine(5, 3, option), Result::kError);
}

TEST_F(ProblemFileTest, LectureFileOpensAlone) {
  // Fails while the directory is empty; unlike a course, the lecture then opens with its text file
  // alone and no index.
  EXPECT_FALSE(file_.OpenLecture(dir_.string()));
  WriteFile(dir_ / "LECTURE.PV2", cai::Scramble(PlainText({"4.00", "Page one"})));
  ASSERT_TRUE(file_.OpenLecture(dir_.string()));
  ASSERT_TRUE(file_.ReadLine());
  ASSERT_TRUE(file_.ReadLine());
  EXPECT_STREQ(line_, "Page one");
  // The end of the file is reported by the return value, after both lines have been delivered.
  EXPECT_FALSE(file_.ReadLine());
}

}  // namespace
