// A course the teacher uploads from the console: a spreadsheet (CSV) or a course source (.txt),
// checked and built by the course tool's own library, and installed as BASE.PV2 and BASE.PT2 in
// the course directory (written beside and renamed) only when it has no error.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lesson/question_type.h"
#include "tools/pavocourse/source_text.h"

namespace pavoweb {

// Why a course's base name cannot be used (in Japanese), or none: 1 to 8 letters, digits, "_"
// or "-", as the drill program's DOS-style file names are; no path, no dot.
std::optional<std::string> CourseNameProblem(const std::string& base);

struct CourseUpload {
  std::vector<course_tool::Issue> issues;  // lines of the source, or rows of the sheet
  int questions = 0;
  bool installed = false;
  std::string writeFailure;  // the file that could not be written
};

// Builds the upload (a sheet when sheet, else a course source) and installs it when clean.
CourseUpload BuildAndInstall(const std::string& courseDir, const std::string& base,
    cai::QuestionType type, const std::string& bytes, bool sheet);

// The issues as the course tool prints them: "LINE: message", "LINE: warning: message".
std::string IssueLines(const std::vector<course_tool::Issue>& issues);

}  // namespace pavoweb
