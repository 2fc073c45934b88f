#include "lesson/problem_file.h"

#include <algorithm>
#include <cstring>

#include "lesson/line_kind.h"
#include "lesson/trailing_spaces.h"
#include "platform/byte_order.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "textfile/scramble.h"

namespace cai {
namespace {

// Messages of the problem file reader (UTF-8 here, Shift-JIS in the error value).
constexpr const char* kTruncated = "問題の途中でファイルが終わっています\n";
constexpr const char* kTooManyQuestions = "問題は最大１００問までです\n";
constexpr const char* kTooManyHints = "ヒントは最大２０行までです\n";
constexpr const char* kTooManyAnswerLines = "解答の行は最大２０行までです\n";
constexpr const char* kTooManyAlternatives = "解答の候補は最大１０個までです\n";
constexpr const char* kTooManyAlternativeLines = "１つの解答は最大５行までです\n";
constexpr const char* kAnswerLineTooLong = "解答の１行は最大２５５バイトまでです\n";
constexpr const char* kNoLetterToHide = "欠けている文字の問題の英語が空白だけです\n";
constexpr const char* kIndexTooLong = "問題インデックスの問題数が１００を越えています\n";
constexpr const char* kIndexOutsideFile = "問題インデックスの第%d問の位置が問題ファイルの外です\n";
constexpr const char* kIndexMissingQuestion = "問題インデックスに第%d問の位置がありません\n";

constexpr int kIndexEntryBytes = 4;

// The format must hold exactly one %d. The result is still UTF-8; FailWithoutLine converts it.
std::string WithNumber(const char* format, int number) {
  char text[160];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

std::string CutToWindow(const char* line) {
  return std::string(line, strnlen(line, ProblemFile::kWindowLineBytes));
}

// Also true for an empty text, because the search then finds nothing either.
bool HoldsOnlySpaces(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Nulling the caller's pointer makes a repeated close harmless, which matters because Open, Attach
// and the destructor each call Close.
void CloseStream(std::FILE*& stream) {
  if (stream) std::fclose(stream);
  stream = nullptr;
}

}  // namespace

ProblemFile::ProblemFile(Fread& reader, char* line, int& lineNumber, int& lineLength)
    : reader_(reader), line_(line), lineNumber_(lineNumber), lineLength_(lineLength) {}

ProblemFile::~ProblemFile() { Close(); }

// An earlier file is closed before the new one is tried, so a failed Open leaves the reader closed
// rather than on the old file.
bool ProblemFile::Open(const std::string& directory, const std::string& baseName) {
  Close();
  const std::string base = WithoutTrailingSpaces(baseName);
  std::FILE* problem = dos::Open(dos::JoinPath(directory, base + ".PV2"), "rb");
  if (!problem) return false;
  std::FILE* index = dos::Open(dos::JoinPath(directory, base + ".PT2"), "rb");
  if (!index) {
    // The stream is still a local here, so Close would not reach it.
    std::fclose(problem);
    return false;
  }
  Attach(problem, index);
  return true;
}

bool ProblemFile::OpenLecture(const std::string& directory) {
  Close();
  std::FILE* lecture = dos::Open(dos::JoinPath(directory, "lecture.pv2"), "rb");
  if (!lecture) return false;
  Attach(lecture, nullptr);
  return true;
}

// Ownership of both streams passes to this object, which closes them in Close.
void ProblemFile::Attach(std::FILE* problem, std::FILE* index) {
  Close();
  problem_ = problem;
  index_ = index;
  lineNumber_ = 0;  // the next line read is line 1
  lastGoodLineNumber_ = 0;
}

void ProblemFile::Close() {
  CloseStream(problem_);
  CloseStream(index_);
  // With no entries left, SeekQuestion refuses every number until an index is loaded or scanned
  // again.
  questionCount_ = 0;
}

// --- the index ---

ProblemFile::Result ProblemFile::LoadIndex() {
  questionCount_ = 0;
  if (!index_) return Result::kOk;
  std::rewind(index_);
  uint8_t entry[kIndexEntryBytes];
  while (std::fread(entry, 1, kIndexEntryBytes, index_) == kIndexEntryBytes) {
    if (questionCount_ == kMaxQuestions) {
      questionCount_ = 0;
      return FailWithoutLine(kIndexTooLong);
    }
    indexEntries_[questionCount_++] = static_cast<int32_t>(pf::ReadLe32(entry));
  }
  if (CheckIndexEntries() == Result::kError) {
    questionCount_ = 0;
    return Result::kError;
  }
  FindIndexLineNumbers();
  return Result::kOk;
}

ProblemFile::Result ProblemFile::CheckIndexEntries() {
  const long size = ProblemFileSize();
  for (int k = 0; k < questionCount_; ++k) {
    if (indexEntries_[k] < 0 || indexEntries_[k] >= size)
      return FailWithoutLine(WithNumber(kIndexOutsideFile, k + 1));
  }
  return Result::kOk;
}

// Walks the lines of the problem file once, as the line reader splits them, to learn the number
// of the line in which each index entry falls, so that lines read after a jump through the index
// carry their true numbers in error reports.
void ProblemFile::FindIndexLineNumbers() {
  // The walk moves the stream, so the position is saved here and restored at the end; the line
  // counter is not touched.
  const long saved = std::ftell(problem_);
  std::rewind(problem_);
  std::vector<long> lineStarts{0};
  for (int c; (c = std::fgetc(problem_)) != EOF;) {
    if (DescrambleByte(static_cast<uint8_t>(c)) != '\r') continue;
    std::fgetc(problem_);  // the LF, whatever it is
    lineStarts.push_back(std::ftell(problem_));
  }
  for (int k = 0; k < questionCount_; ++k) {
    auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), indexEntries_[k]);
    indexLines_[k] = static_cast<int>(after - lineStarts.begin());
  }
  std::fseek(problem_, saved, SEEK_SET);
}

long ProblemFile::ProblemFileSize() const {
  const long saved = std::ftell(problem_);
  std::fseek(problem_, 0, SEEK_END);
  const long size = std::ftell(problem_);
  std::fseek(problem_, saved, SEEK_SET);
  return size;
}

std::vector<int32_t> ProblemFile::IndexEntries() const {
  return std::vector<int32_t>(indexEntries_.begin(), indexEntries_.begin() + questionCount_);
}

// --- lines and positions ---

bool ProblemFile::ReadLine() {
  if (!problem_) return false;
  if (reader_.ReadLine(problem_, line_, true, lineNumber_, lineLength_) != 0) return false;
  // Updated only after a successful read, so that FailTruncated can put the counter back to a line
  // that exists.
  lastGoodLineNumber_ = lineNumber_;
  return true;
}

// The counter holds the line last read, so the line starting at this offset has the next number.
// Seek subtracts the 1 again, and Seek(Tell()) changes nothing.
FilePosition ProblemFile::Tell() const {
  return {problem_ ? std::ftell(problem_) : 0L, lineNumber_ + 1};
}

void ProblemFile::Seek(FilePosition position) {
  if (!problem_) return;
  std::fseek(problem_, position.offset, SEEK_SET);
  lineNumber_ = position.lineNumber - 1;
}

bool ProblemFile::SeekQuestion(int n) {
  if (n < 1 || n > questionCount_) return false;
  Seek({indexEntries_[n - 1], indexLines_[n - 1]});
  return true;
}

// The position is noted before each read, because ScanQuestions stores it as the index entry.
// After an identification line it is noted again, so the entry points past that line. Only one
// such line is skipped; the next is taken as the question whatever it holds.
bool ProblemFile::ReadQuestionStart() {
  questionStart_ = Tell();
  if (!ReadLine()) return false;
  if (!IsIdentificationLine(line_)) return true;
  questionStart_ = Tell();
  return ReadLine();
}

void ProblemFile::SkipPastRecordEnd(std::vector<NumberedLine>* skipped) {
  while (ReadLine()) {
    if (KindOfLine(line_) == LineKind::kEnd) return;
    if (skipped) skipped->push_back({lineNumber_, line_});
  }
}

// --- records ---

ProblemFile::Result ProblemFile::ReadQuestion(int number, QuestionType type, Question& question) {
  question = Question{};
  if (number > kMaxQuestions) return Fail(kTooManyQuestions);
  if (HasThreeLineRecord(type)) return ReadThreeLineRecord(number, type, question);
  return ReadTextRecord(question);
}

ProblemFile::Result ProblemFile::ReadTextRecord(Question& question) {
  question.text.push_back({lineNumber_, line_});  // the first line is text, whatever it holds
  for (;;) {
    if (!ReadLine()) return FailTruncated();
    const LineKind kind = KindOfLine(line_);
    if (kind == LineKind::kAnswerStart) break;
    if (kind == LineKind::kHintStart) {
      question.hintLine = lineNumber_;
      if (ReadHints(question) == Result::kError) return Result::kError;
      break;
    }
    question.text.push_back({lineNumber_, line_});
  }
  return ReadAnswers(question);
}

// Hint lines up to the "@" line (which is then the current line).
ProblemFile::Result ProblemFile::ReadHints(Question& question) {
  for (;;) {
    if (!ReadLine()) return FailTruncated();
    if (KindOfLine(line_) == LineKind::kAnswerStart) return Result::kOk;
    if (static_cast<int>(question.hints.size()) == kMaxHintLines) return Fail(kTooManyHints);
    question.hints.push_back(CutToWindow(line_));
  }
}

// Answer lines after the "@" line up to the "#" line or the end of the file.
ProblemFile::Result ProblemFile::ReadAnswers(Question& question) {
  question.answerLine = lineNumber_;
  while (ReadLine()) {
    const LineKind kind = KindOfLine(line_);
    if (kind == LineKind::kEnd) break;
    if (static_cast<int>(question.answerWindow.size()) == kMaxAnswerWindowLines)
      return Fail(kTooManyAnswerLines);
    question.answerWindow.push_back(CutToWindow(line_));
    if (kind == LineKind::kSeparator) {
      if (!question.answers.StartNextAlternative()) return Fail(kTooManyAlternatives);
      continue;
    }
    switch (question.answers.AddLine(line_)) {
      case AnswerSet::AddResult::kAdded: break;
      case AnswerSet::AddResult::kTooManyLines: return Fail(kTooManyAlternativeLines);
      case AnswerSet::AddResult::kLineTooLong: return Fail(kAnswerLineTooLong);
    }
  }
  return Result::kOk;
}

// On false the error is already stored, so callers only return Result::Error.
bool ProblemFile::ReadRecordLineOrFail() {
  if (ReadLine()) return true;
  FailTruncated();
  return false;
}

ProblemFile::Result ProblemFile::ReadThreeLineRecord(
    int number, QuestionType type, Question& question) {
  if (!SeekQuestion(number)) return FailWithoutLine(WithNumber(kIndexMissingQuestion, number));
  if (!ReadRecordLineOrFail()) return Result::kError;
  question.text.push_back({lineNumber_, line_});
  if (!ReadRecordLineOrFail() || !ReadRecordLineOrFail()) return Result::kError;  // line 2 unread
  question.answerText = {lineNumber_, line_};
  if (type == QuestionType::kMissingLetter && HoldsOnlySpaces(line_)) return Fail(kNoLetterToHide);
  if (type == QuestionType::kSpelling &&
      question.answers.AddLine(line_) != AnswerSet::AddResult::kAdded)
    return Fail(kAnswerLineTooLong);
  SeekQuestion(number);
  std::vector<NumberedLine> record;
  SkipPastRecordEnd(&record);  // from line 1 up to the "#" line
  for (NumberedLine& line : record) {
    if (line.number != question.text.front().number && line.number != question.answerText.number)
      question.unread.push_back(std::move(line));
  }
  return Result::kOk;
}

ProblemFile::Result ProblemFile::ReadRecordLine(int n, int lineInRecord, std::string& text) {
  if (!SeekQuestion(n)) return FailWithoutLine(WithNumber(kIndexMissingQuestion, n));
  for (int i = 0; i < lineInRecord; ++i) {
    if (!ReadRecordLineOrFail()) return Result::kError;
  }
  text = line_;
  return Result::kOk;
}

// --- the whole file ---

std::vector<int32_t> ProblemFile::ScanQuestions(QuestionType type,
    std::vector<ProblemError>& errors, const QuestionVisitor& visit, IndexSource source) {
  errors.clear();
  const bool recordIndex = source == IndexSource::kFromScan;
  if (recordIndex) questionCount_ = 0;
  Seek({0, 1});
  if (!ReadLine()) {  // the version line
    FailTruncated();
    errors.push_back(error_);
    return {};
  }
  for (int number = 1; ReadQuestionStart(); ++number) {
    if (recordIndex && number <= kMaxQuestions) {
      indexEntries_[number - 1] = static_cast<int32_t>(questionStart_.offset);
      indexLines_[number - 1] = questionStart_.lineNumber;
      questionCount_ = number;
    }
    Question question;
    if (ReadQuestion(number, type, question) == Result::kOk) {
      if (visit) visit(number, question);
      continue;
    }
    errors.push_back(error_);
    if (number > kMaxQuestions) break;
    if (HasThreeLineRecord(type)) SeekQuestion(number);
    SkipPastRecordEnd();
  }
  return IndexEntries();
}

// --- errors ---

ProblemFile::Result ProblemFile::Fail(const std::string& utf8Message) {
  error_ = {pf::Sjis(utf8Message), true, lineNumber_, line_};
  return Result::kError;
}

ProblemFile::Result ProblemFile::FailWithoutLine(const std::string& utf8Message) {
  error_ = {pf::Sjis(utf8Message), false, 0, ""};
  return Result::kError;
}

// The file ended inside a record: the report names the last line that was read.
ProblemFile::Result ProblemFile::FailTruncated() {
  lineNumber_ = lastGoodLineNumber_;
  return Fail(kTruncated);
}

}  // namespace cai
