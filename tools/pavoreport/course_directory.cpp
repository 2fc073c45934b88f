#include "tools/pavoreport/course_directory.h"

#include <filesystem>

#include "drill/config_reader.h"
#include "drill/course_data.h"
#include "drill/course_titles.h"
#include "drill/program_state.h"
#include "drill/refusal.h"
#include "lesson/line_kind.h"
#include "lesson/markup_renderer.h"
#include "lesson/problem_file.h"
#include "platform/sjis.h"
#include "tools/pavoreport/report_error.h"
#include "tools/pavoreport/report_text.h"

namespace report {
namespace {

using cai::ErrorMode;
using cai::ProblemFile;

// The drill program's message (Shift-JIS, with its line end) as one line for the teacher, with
// the file and the line the drill program's report would show.
std::string DrillMessage(const std::string& sjisMessage, ErrorMode mode) {
  const cai::ProgramState& s = cai::State();
  std::string text = Utf8Line(sjisMessage);
  if (mode == ErrorMode::kWithLine) {
    std::string file = s.currentTextFile.empty() ? "" : s.currentTextFile + ", ";
    text += " (" + file + "line " + std::to_string(s.currentLineNumber) + ": " +
            Utf8Line(s.currentLine.data()) + ")";
  }
  return text;
}

// The state the drill program has before its start-up reads anything.
void ResetState(const std::string& dir, const std::string& configFile) {
  cai::ProgramState& s = cai::State();
  s.config = cai::CaiConfig{};
  s.courses = cai::CourseTable{};
  s.problemDirectory = dir;
  s.problemDirectoryGiven = true;
  s.configFileName = configFile;
}

// A line without its markup codes.
std::string WithoutMarkup(std::string_view sjis) {
  std::string text;
  for (size_t i = 0; i < sjis.size();) {
    int length = cai::MarkupCodeAt(sjis.substr(i)).length;
    if (length == 0)
      text += sjis[i++];
    else
      i += static_cast<size_t>(length);
  }
  return text;
}

// The readable text of one question: its text lines without commands and markup, joined.
std::string QuestionText(const cai::Question& question) {
  std::string text;
  for (const cai::NumberedLine& line : question.text) {
    cai::LineKind kind = cai::KindOfLine(line.text);
    if (kind == cai::LineKind::kPicture || kind == cai::LineKind::kMusic) continue;
    std::string plain = TrimmedSjis(WithoutMarkup(line.text));
    if (plain.empty()) continue;
    text += (text.empty() ? "" : " ") + plain;
  }
  return text;
}

// The questions in the order a lesson reads them; a fault keeps those read before it.
void ReadQuestions(const std::string& dir, CourseInfo& course, const std::string& baseName) {
  cai::ProgramState& s = cai::State();
  ProblemFile file(s.reader, s.currentLine.data(), s.currentLineNumber, s.currentLineLength);
  if (!file.Open(dir, baseName)) {
    course.problemNote = "problem file " + Utf8Line(baseName) + ".PV2 or its index .PT2 is missing";
    return;
  }
  auto fault = [&] {
    course.problemNote =
        "problem file " + Utf8Line(baseName) + ".PV2: " + Utf8Line(file.Error().message) +
        (file.Error().withLine ? " (line " + std::to_string(file.Error().lineNumber) + ")" : "");
  };
  if (file.LoadIndex() == ProblemFile::Result::kError) return fault();
  file.ReadLine();  // the version line
  for (int number = 1; file.ReadQuestionStart() && number <= ProblemFile::kMaxQuestions; ++number) {
    cai::Question question;
    if (file.ReadQuestion(number, static_cast<cai::QuestionType>(course.type), question) ==
        ProblemFile::Result::kError)
      return fault();
    course.questions.push_back(QuestionText(question));
  }
}

}  // namespace

const CourseInfo* CourseDirectory::Course(int number) const {
  for (const CourseInfo& course : courses)
    if (course.number == number) return &course;
  return nullptr;
}

CourseDirectory ReadCourseDirectory(const std::string& dir, const std::string& configFile) {
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error))
    throw ReportError(dir + ": no such course directory");
  // Where the drill program would stop, the report does.
  const cai::CaiRefusal refuse = [dir](const std::string& message, ErrorMode mode) {
    throw ReportError(dir + ": " + DrillMessage(message, mode));
  };
  ResetState(dir, configFile);
  cai::ProgramState& s = cai::State();
  cai::CaiReadConfig(refuse);
  cai::CaiReadTitles(refuse);
  s.windows.Configure(s.config);
  cai::CaiReadCourseData(refuse);

  CourseDirectory result;
  result.path = dir;
  result.menuTitle = TrimmedSjis(s.windows[cai::kWinMainMenu].Title());
  result.menuTitle.erase(0, result.menuTitle.find_first_not_of(' '));
  result.passMark = s.config.passMark;
  for (int n = 1; n <= s.courses.count; ++n) {
    const cai::CourseEntry& entry = s.courses.Line(n);
    CourseInfo course;
    course.number = n;
    course.title = TrimmedSjis(entry.title);
    course.type = entry.type;
    course.baseName = entry.FileBaseName();
    course.recorded = entry.recordFlag;
    if (entry.type != cai::kLecture) ReadQuestions(dir, course, entry.FileBaseName());
    result.courses.push_back(std::move(course));
  }
  return result;
}

}  // namespace report
