// ProblemFile: the reader of a course's problem file (BASE.PV2) and question index (BASE.PT2),
// and of the lecture file (lecture.pv2), which has the same line format.
//
// Problem file: Shift-JIS lines ended by CR LF, every byte stored scrambled (textfile/scramble.h);
// lines are read descrambled through the shared line reader, at most 1000 bytes each.
//
//   line 1            version line "4.00" (checked when the course table is built, skipped here)
//   line 2 (optional) identification line "NO=...", skipped wherever a question's first line
//                     is expected
//   records           the questions back to back, at most 100
//
// Record of a TypedAnswer or Translation question:
//   text lines        the first line always, then every line up to a "?" or "@" line;
//                     "%g" / "%m" lines among them are picture and music commands
//   "?" + hint lines  optional; up to the "@" line; at most 20, each shown cut at 70 bytes
//   "@" + answers     up to the "#" line or the end of the file; "^" lines separate alternatives
//                     (at most 10 of at most 5 lines of at most 255 bytes); the answer window
//                     shows every answer line, separators included: at most 20, cut at 70 bytes
// Record of a MultipleChoice, Spelling or MissingLetter question:
//   line 1 the question (the Japanese), line 2 not interpreted ("@"), line 3 the answer text,
//   then everything up to and including the first "#" line counted from line 1.
//
// Question index (.PT2), no header:
//   offset 4*k   int32 little-endian   byte offset in the problem file of the first line of
//                                      question k+1 (after the identification line for the first)
//   The number of whole entries is the number of questions; a trailing partial entry is ignored.
//
// The reader does not own the line reader: the drill program shares one Fread and keeps the last
// line read and its number for its error report, so the caller passes them in and they always
// hold the last line read. Hostile input (a record cut short, more questions, alternatives, lines
// or hints than the format allows, an index entry outside the file, a missing-letter answer of
// spaces only) ends the reading operation with a ProblemError.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/answer_set.h"
#include "lesson/question_type.h"
#include "textfile/fread.h"

namespace cai {

// Why reading a problem file failed. The message is Shift-JIS and ends in a line end, ready for
// the error report; with withLine the report also shows lineNumber and lineText (the line that
// the caller's current-line buffer then holds as well).
struct ProblemError {
  std::string message;
  bool withLine = true;
  int lineNumber = 0;
  std::string lineText;
};

// One line of question text with its line number (for the error report of a command or of a
// line that does not fit the screen).
struct NumberedLine {
  int number = 0;
  std::string text;
};

// Everything the lesson needs of one question record.
struct Question {
  // TypedAnswer, Translation: the text lines in file order, command lines among them.
  // The three-line types: line 1 only.
  std::vector<NumberedLine> text;
  // The three-line types: line 3, the answer text (the option text of a multiple choice).
  NumberedLine answerText;
  // Hint lines, each cut at 70 bytes; empty when the question has none (the hint window then
  // shows its "no hints" line).
  std::vector<std::string> hints;
  // TypedAnswer, Translation: the alternatives. Spelling: line 3 as the one answer. The other
  // two types leave it empty: the lesson sets the option number or the hidden letter.
  AnswerSet answers;
  // TypedAnswer, Translation: every answer line, separators included, each cut at 70 bytes.
  std::vector<std::string> answerWindow;
  // TypedAnswer, Translation: the numbers of the "?" line (0 when there is none) and of the "@"
  // line (0 when the file ended first); hint and answer lines follow them line by line.
  int hintLine = 0;
  int answerLine = 0;
  // The three-line types: the lines that the lesson reads past without using them: line 2 and
  // the lines after line 3 up to the "#" line (for the course tools' checks).
  std::vector<NumberedLine> unread;
};

// A place in the problem file together with the number of the line that starts there.
struct FilePosition {
  long offset = 0;
  int lineNumber = 0;
};

class ProblemFile {
 public:
  static constexpr int kMaxQuestions = 100;
  static constexpr int kMaxHintLines = 20;
  static constexpr int kMaxAnswerWindowLines = 20;
  static constexpr int kWindowLineBytes = 70;
  static constexpr int kOptionTextBytes = 254;

  enum class Result { kOk, kEndOfFile, kError };

  // line: the caller's current-line buffer (at least Fread::kMaxLineBytes + 1 bytes); lineNumber
  // and lineLength: its line counter and length. All three outlive the ProblemFile. Opening a
  // file sets the line counter to 0.
  ProblemFile(Fread& reader, char* line, int& lineNumber, int& lineLength);
  ~ProblemFile();
  ProblemFile(const ProblemFile&) = delete;
  ProblemFile& operator=(const ProblemFile&) = delete;

  // Opens DIR\BASE.PV2, then DIR\BASE.PT2 (names found without regard to case; an empty
  // directory means the current one). False when either is missing; nothing stays open then.
  bool Open(const std::string& directory, const std::string& baseName);
  // Opens DIR\lecture.pv2 alone (no index).
  bool OpenLecture(const std::string& directory);
  // Takes over two open streams (the index may be null: see ScanQuestions).
  void Attach(std::FILE* problem, std::FILE* index);
  void Close();
  bool IsOpen() const { return problem_ != nullptr; }

  // Reads the index. Error when it has more than 100 entries or an entry lies outside the
  // problem file.
  Result LoadIndex();
  int QuestionCount() const { return questionCount_; }
  // The index entries (for tools and tests).
  std::vector<int32_t> IndexEntries() const;

  // Reads the next line, descrambled, into the caller's buffer; false at the end of the file.
  bool ReadLine();
  const char* CurrentLine() const { return line_; }
  int CurrentLineNumber() const { return lineNumber_; }

  FilePosition Tell() const;
  void Seek(FilePosition position);
  // Moves to the first line of question n (1-based) through the index; false when the index has
  // no entry n.
  bool SeekQuestion(int n);

  // Reads the next line as the first line of a question, skipping an identification line
  // ("NO="). False at the end of the file. The line is then the current line.
  bool ReadQuestionStart();

  // Reads question `number` of a course of `type`. For TypedAnswer and Translation the current
  // line (from ReadQuestionStart) is its first line, and the file ends after the record. The
  // three-line types go to the question's first line through the index and end, as the lesson
  // does, after the first "#" line counted from there. EndOfFile is never returned.
  Result ReadQuestion(int number, QuestionType type, Question& question);

  // Line `lineInRecord` (1-based) of question n, read through the index (the option texts of a
  // multiple choice come from line 3 of other questions). The file position moves.
  Result ReadRecordLine(int n, int lineInRecord, std::string& text);

  // Reads lines up to and including the next line that begins with "#" (or the end of the file);
  // the lines before it are added to `skipped` when one is given.
  void SkipPastRecordEnd(std::vector<NumberedLine>* skipped = nullptr);

  // Where ScanQuestions takes the index from.
  enum class IndexSource {
    kFromScan,  // records where each question starts: the index that belongs to the file
    kFromFile,  // uses the index loaded by LoadIndex, as a lesson does
  };
  // Called with every question that was read whole and its number.
  using QuestionVisitor = std::function<void(int number, const Question& question)>;

  // Reads the whole file the way a lesson does (version line, then every question from its first
  // line). Every faulty record adds an error; reading goes on after the next "#" line. Returns
  // the index entries.
  std::vector<int32_t> ScanQuestions(QuestionType type, std::vector<ProblemError>& errors,
      const QuestionVisitor& visit = {}, IndexSource source = IndexSource::kFromScan);

  const ProblemError& Error() const { return error_; }

 private:
  Result Fail(const std::string& utf8Message);
  Result FailWithoutLine(const std::string& utf8Message);
  Result FailTruncated();
  bool ReadRecordLineOrFail();
  Result ReadTextRecord(Question& question);
  Result ReadHints(Question& question);
  Result ReadAnswers(Question& question);
  Result ReadThreeLineRecord(int number, QuestionType type, Question& question);
  Result CheckIndexEntries();
  void FindIndexLineNumbers();
  long ProblemFileSize() const;

  Fread& reader_;
  char* line_;
  int& lineNumber_;
  int& lineLength_;
  std::FILE* problem_ = nullptr;
  std::FILE* index_ = nullptr;
  std::array<int32_t, kMaxQuestions> indexEntries_{};
  std::array<int, kMaxQuestions> indexLines_{};  // line number starting at each entry
  int questionCount_ = 0;
  int lastGoodLineNumber_ = 0;  // number of the last line actually read (for "cut short")
  FilePosition questionStart_;  // where the line taken by ReadQuestionStart begins
  ProblemError error_;
};

}  // namespace cai
