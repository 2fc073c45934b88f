#include "tools/pavocourse/course_build.h"

#include <algorithm>
#include <cstdio>

#include "lesson/problem_file.h"
#include "platform/sjis.h"
#include "textfile/scramble.h"

namespace course_tool {
namespace {

constexpr const char* kVersionLine = "4.00";

void CheckVersionLine(const SourceText& source, std::vector<Issue>& issues) {
  if (source.lines.empty() || source.lines[0] != kVersionLine)
    issues.push_back({1, "the first line must be the version line \"4.00\""});
}

std::string IndexBytes(const std::vector<int32_t>& entries) {
  std::string bytes;
  for (int32_t entry : entries) {
    const auto value = static_cast<uint32_t>(entry);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  }
  return bytes;
}

// The reader's message (Shift-JIS, ending in a line end) as UTF-8 without the line end.
std::string ReaderMessage(const cai::ProblemError& error) {
  std::string text = pf::SjisToUtf8(error.message);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Reads the scrambled file the way a lesson does and returns where its questions start.
std::vector<int32_t> ScanWithProblemReader(std::string& scrambled, cai::QuestionType type,
                                           std::vector<Issue>& issues) {
  std::FILE* stream = fmemopen(scrambled.data(), scrambled.size(), "rb");
  if (!stream) {
    issues.push_back({0, "out of memory while checking the course"});
    return {};
  }
  cai::Fread reader;
  char line[cai::Fread::kMaxLineBytes + 1] = {};
  int lineNumber = 0;
  int lineLength = 0;
  cai::ProblemFile file(reader, line, lineNumber, lineLength);
  file.Attach(stream, nullptr);
  std::vector<cai::ProblemError> errors;
  std::vector<int32_t> entries = file.ScanQuestions(type, errors);
  for (const auto& error : errors) issues.push_back({error.lineNumber, ReaderMessage(error)});
  return entries;
}

}  // namespace

BuiltCourse BuildCourse(const SourceText& source, cai::QuestionType type) {
  BuiltCourse built;
  built.issues = source.issues;
  CheckVersionLine(source, built.issues);
  if (!built.issues.empty()) return built;

  built.problemFile = cai::Scramble(JoinWithCrLf(source.lines));
  const std::vector<int32_t> entries = ScanWithProblemReader(built.problemFile, type, built.issues);
  if (entries.empty() && built.issues.empty())
    built.issues.push_back({static_cast<int>(source.lines.size()), "the course has no question"});
  std::stable_sort(built.issues.begin(), built.issues.end(),
                   [](const Issue& a, const Issue& b) { return a.line < b.line; });
  built.indexFile = IndexBytes(entries);
  built.questions = static_cast<int>(entries.size());
  return built;
}

BuiltLecture BuildLecture(const SourceText& source) {
  BuiltLecture built;
  built.issues = source.issues;
  CheckVersionLine(source, built.issues);
  if (built.issues.empty()) built.lectureFile = cai::Scramble(JoinWithCrLf(source.lines));
  return built;
}

std::string UnpackScrambled(std::string_view scrambled) {
  return ToUtf8Lines(cai::Descramble(scrambled));
}

}  // namespace course_tool
