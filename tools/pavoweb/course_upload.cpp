#include "tools/pavoweb/course_upload.h"

#include <cctype>
#include <filesystem>

#include "tools/pavocourse/course_build.h"
#include "tools/pavocourse/sheet_import.h"

namespace pavoweb {
namespace {

constexpr size_t kLongestBaseName = 8;

// The sheet's course, its problems named by the sheet's rows.
course_tool::BuiltCourse BuiltSheet(
    const std::string& bytes, cai::QuestionType type, const course_tool::CourseSettings& settings) {
  const course_tool::SheetCourse sheet = course_tool::ImportSheet(bytes, type);
  course_tool::BuiltCourse built;
  built.issues = sheet.issues;
  if (course_tool::HasErrors(sheet.issues, false)) return built;
  course_tool::BuiltCourse fromSource =
      course_tool::BuildCourse(course_tool::DecodeSource(sheet.source), type, settings);
  for (course_tool::Issue issue : fromSource.issues) {
    const size_t line = static_cast<size_t>(issue.line);
    issue.line = line < sheet.rowOfLine.size() ? sheet.rowOfLine[line] : 0;
    built.issues.push_back(issue);
  }
  fromSource.issues = std::move(built.issues);
  return fromSource;
}

}  // namespace

std::optional<std::string> CourseNameProblem(const std::string& base) {
  if (base.empty()) return "コースのファイル名がありません";
  if (base.size() > kLongestBaseName) return "コースのファイル名は 8 文字までです";
  for (unsigned char c : base)
    if (!std::isalnum(c) && c != '_' && c != '-')
      return "コースのファイル名には英字、数字、\"_\"、\"-\" だけが使えます (フォルダー名や \".\" "
             "は使えません)";
  return std::nullopt;
}

CourseUpload BuildAndInstall(const std::string& courseDir, const std::string& base,
    cai::QuestionType type, const std::string& bytes, bool sheet) {
  course_tool::CourseSettings settings;
  settings.pictureDirectory = courseDir;  // where the drill program runs for the server
  const course_tool::BuiltCourse built =
      sheet ? BuiltSheet(bytes, type, settings)
            : course_tool::BuildCourse(course_tool::DecodeSource(bytes), type, settings);
  CourseUpload upload;
  upload.issues = built.issues;
  upload.questions = built.questions;
  if (course_tool::HasErrors(built.issues, false)) return upload;
  const std::string path = (std::filesystem::path(courseDir) / base).string();
  const auto failed = course_tool::WriteFilesTogether(
      {{path + ".PV2", built.problemFile}, {path + ".PT2", built.indexFile}});
  upload.installed = !failed;
  upload.writeFailure = failed.value_or("");
  return upload;
}

std::string IssueLines(const std::vector<course_tool::Issue>& issues) {
  std::string text;
  for (const course_tool::Issue& issue : issues)
    text += (issue.line > 0 ? std::to_string(issue.line) + ": " : "") +
            (issue.warning ? "warning: " : "") + issue.message + "\n";
  return text;
}

}  // namespace pavoweb
