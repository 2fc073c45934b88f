// Building the drill program's scrambled files from decoded sources, and reading them back.
//
// A course source is the plain text of a problem file: the version line "4.00", an optional
// identification line "NO=...", then the question records of the course's type. Building checks
// it as the drill program will run it (tools/pavocourse/course_check.h: the lessons' reader,
// screen rows, pictures, melodies), then writes
//   BASE.PV2  every byte of the Shift-JIS CR LF text scrambled (textfile/scramble.h)
//   BASE.PT2  one 32-bit little-endian offset per question: where its first line starts in
//             BASE.PV2 (for question 1 the line after the identification line)
// A lecture source is a version line "4.00" and the pages' text; it becomes one scrambled file.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lesson/question_type.h"
#include "tools/pavocourse/course_check.h"
#include "tools/pavocourse/source_text.h"

namespace course_tool {

struct BuiltCourse {
  std::string problemFile;  // scrambled
  std::string indexFile;
  int questions = 0;
  std::vector<Issue> issues;  // nothing is to be written when any of them is an error
};

// True when some issue is an error (with strict, also when some is a warning).
bool HasErrors(const std::vector<Issue>& issues, bool strict);

// Checks and builds a course of one of the drill types 1, 2, 3, 5 and 6.
BuiltCourse BuildCourse(
    const SourceText& source, cai::QuestionType type, const CourseSettings& settings = {});

struct BuiltLecture {
  std::string lectureFile;  // scrambled
  std::vector<Issue> issues;
};

BuiltLecture BuildLecture(const SourceText& source);

// Writes every file beside its name first (platform/atomic_file.h) and renames them all only
// when every write succeeded, so that a failure or an ending signal leaves no half-written output
// behind; the path that could not be written, or none.
std::optional<std::string> WriteFilesTogether(
    const std::vector<std::pair<std::string, std::string>>& files);

// The text of a problem or lecture file as UTF-8 lines.
std::string UnpackScrambled(std::string_view scrambled);

}  // namespace course_tool
