#include "tools/pavocourse/course_build.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "drill/problem_check.h"
#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/sjis.h"
#include "textfile/scramble.h"

namespace course_tool {
namespace {

constexpr const char* kVersionLine = "4.00";

// A course's version line is checked by the drill program at start-up (with its message); a
// lecture's is skipped unread, and the tool asks for it all the same.
void CheckVersionLine(const SourceText& source, bool course, std::vector<Issue>& issues) {
  if (!source.lines.empty() && source.lines[0] == kVersionLine) return;
  const std::string rule =
      std::string("the first line must be the version line \"") + kVersionLine + "\"";
  issues.push_back({1, course ? std::string(cai::kOldVersionMessage) + " (" + rule + ")" : rule});
}

std::string IndexBytes(const std::vector<int32_t>& entries) {
  std::string bytes;
  for (int32_t entry : entries) pf::AppendLe32(bytes, static_cast<uint32_t>(entry));
  return bytes;
}

// Runs check on a stream over the built file held in memory and adds the issues it returns.
template <typename Check>
void CheckInMemory(std::string bytes, std::vector<Issue>& issues, Check check) {
  // The stream reads straight from bytes, which is a copy by value because fmemopen wants writable
  // memory. It has to outlive the stream, so the check must close the stream before returning.
  std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!stream) {
    issues.push_back({0, "out of memory while checking the file"});
    return;
  }
  const std::vector<Issue> found = check(stream);  // the check closes the stream
  issues.insert(issues.end(), found.begin(), found.end());
}

void SortByLine(std::vector<Issue>& issues) {
  std::stable_sort(
      issues.begin(), issues.end(), [](const Issue& a, const Issue& b) { return a.line < b.line; });
}

}  // namespace

bool HasErrors(const std::vector<Issue>& issues, bool strict) {
  return std::any_of(issues.begin(), issues.end(),
      [strict](const Issue& issue) { return strict || !issue.warning; });
}

BuiltCourse BuildCourse(
    const SourceText& source, cai::QuestionType type, const CourseSettings& settings) {
  BuiltCourse built;
  built.issues = source.issues;
  CheckVersionLine(source, true, built.issues);
  if (!built.issues.empty()) return built;

  built.problemFile = cai::Scramble(JoinWithCrLf(source.lines));
  QuestionScan scan;
  CheckInMemory(built.problemFile, built.issues, [&](std::FILE* stream) {
    scan = CheckProblemFile(stream, nullptr, type, settings);
    return scan.issues;
  });
  SortByLine(built.issues);
  built.indexFile = IndexBytes(scan.entries);
  built.questions = static_cast<int>(scan.entries.size());
  return built;
}

BuiltLecture BuildLecture(const SourceText& source) {
  BuiltLecture built;
  built.issues = source.issues;
  CheckVersionLine(source, false, built.issues);
  if (!built.issues.empty()) return built;
  built.lectureFile = cai::Scramble(JoinWithCrLf(source.lines));
  CheckInMemory(built.lectureFile, built.issues, CheckLectureFile);
  SortByLine(built.issues);
  return built;
}

std::optional<std::string> WriteFilesTogether(
    const std::vector<std::pair<std::string, std::string>>& files) {
  std::deque<pf::AtomicFile> written;  // each removed unless committed
  for (const auto& [path, bytes] : files) {
    pf::AtomicFile& out = written.emplace_back();
    if (!out.Open(path) || std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()) != bytes.size())
      return path;
  }
  for (size_t i = 0; i < files.size(); ++i)
    if (!written[i].Commit()) return files[i].first;
  return std::nullopt;
}

std::string UnpackScrambled(std::string_view scrambled) {
  return ToUtf8Lines(cai::Descramble(scrambled));
}

}  // namespace course_tool
