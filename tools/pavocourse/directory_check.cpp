#include "tools/pavocourse/directory_check.h"

#include <filesystem>
#include <string_view>

#include "dbengine/dbengine.h"
#include "drill/command_line.h"
#include "drill/config_reader.h"
#include "drill/course_data.h"
#include "drill/course_titles.h"
#include "drill/db_error_handler.h"
#include "drill/problem_check.h"
#include "drill/program_state.h"
#include "lesson/grade_table.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "textfile/plain_text.h"
#include "tools/pavocourse/course_check.h"

namespace course_tool {
namespace {

namespace fs = std::filesystem;
using cai::ErrorMode;

// A drill program's message (Shift-JIS) as one UTF-8 line.
std::string Utf8Message(const std::string& sjis) {
  std::string text = pf::SjisToUtf8(sjis);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// The number of the first line (from 1) of UTF-8 text that holds a character without a
// Shift-JIS form.
int FirstLineWithoutShiftJis(std::string_view text) {
  int number = 1;
  for (std::string sjis; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    if (!pf::Utf8ToSjis(text.substr(0, end), sjis)) return number;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}

// The path under which a file of the drill program is found, or its name as the program forms it.
std::string Shown(const std::string& path) {
  const std::string existing = dos::FindExisting(path);
  return existing.empty() ? dos::HostPath(path) : existing;
}

CourseSettings SettingsOf(const cai::CaiConfig& config) {
  CourseSettings settings;
  settings.choices = config.choices;
  settings.music = config.music;
  settings.answerUnderline = config.answerUnderline;
  return settings;
}

class DirectoryCheck {
 public:
  explicit DirectoryCheck(const DirectoryCheckOptions& options) : options_(options) {}

  std::vector<FileIssue> Run() {
    cai::ProgramState& s = cai::State();
    if (auto error = cai::CaiParseCommandLine(options_.drillArguments, s)) {
      Add("", {0, Utf8Message(*error)});
      return found_;
    }
    NoteConfigurationNotRead(s.configFileName);
    if (options_.configFile) s.configFileName = *options_.configFile;
    ReadTextFile(s.configFileName, [this] { cai::CaiReadConfig(Refusal()); });
    ReadTextFile(cai::CaiDataPath("PAVO.TIT"), [this] { cai::CaiReadTitles(Refusal()); });
    if (cai::CaiRecordsGrades()) CheckGradeDatabase();
    ReadTextFile(cai::CaiDataPath("pavo.dat"), [this] { cai::CaiReadCourseData(Refusal()); });
    CheckCourses();
    return found_;
  }

 private:
  void Add(const std::string& file, Issue issue) { found_.push_back({file, std::move(issue)}); }

  // Runs one of the drill program's readers of a plain text file: its refusals and a line too
  // long for the line reader name the file, and so does a UTF-8 file read as Shift-JIS.
  void ReadTextFile(const std::string& path, const std::function<void()>& read) {
    textFile_ = path;
    cai::ProgramState& s = cai::State();
    std::vector<Issue> tooLong;
    if (!ReadsWithoutOverlongLine(s.currentLineNumber, tooLong, read))
      Add(Shown(path), tooLong.front());
    NoteUtf8BeyondShiftJis(path);
  }

  // Refusals name the text file being read and its current line.
  cai::CaiRefusal Refusal() {
    return [this](const std::string& message, ErrorMode mode) {
      const int line = mode == ErrorMode::kWithLine ? cai::State().currentLineNumber : 0;
      Add(Shown(textFile_), {line, Utf8Message(message)});
    };
  }

  // The drill program reads its configuration from the current directory only; one in the course
  // directory, where teachers tend to keep it, changes nothing unless the program starts there
  // (or the current directory holds the same).
  void NoteConfigurationNotRead(const std::string& name) {
    const std::string inCourses = dos::FindExisting(cai::CaiDataPath(name));
    if (inCourses.empty()) return;
    const std::string read = dos::FindExisting(name);
    std::error_code error;
    if (!read.empty() && (fs::equivalent(inCourses, read, error) ||
                             cai::ReadFileBytes(inCourses) == cai::ReadFileBytes(read)))
      return;
    Add(inCourses,
        Warning(0,
            "the drill program started in the current directory does not read this "
            "configuration: " +
                (read.empty() ? "it finds no " + name + " there and uses its defaults"
                              : "it reads " + read + " instead") +
                "; start it in the course directory, or move the file to where it starts"));
  }

  // A file saved in UTF-8 with a character that Shift-JIS lacks is read as Shift-JIS: every
  // Japanese character of it is garbled on the screen.
  void NoteUtf8BeyondShiftJis(const std::string& path) {
    const std::string bytes = cai::ReadFileBytes(path).value_or("");
    const std::string_view text = cai::WithoutByteOrderMark(bytes);
    if (cai::EncodingOf(text) != cai::TextEncoding::kUtf8WithoutShiftJis) return;
    Add(Shown(path),
        Warning(FirstLineWithoutShiftJis(text),
            "this line holds a character that has no Shift-JIS form, so the drill program reads "
            "the UTF-8 file as Shift-JIS and shows its Japanese garbled: replace the character"));
  }

  // The grade table and index as the drill program opens them at start-up, opened read-only,
  // checked with the engine's own rules and left as they are. A table it cannot read stops the
  // program; missing files it creates, and an index that does not fit it builds again.
  void CheckGradeDatabase() {
    const std::string table = dos::FindExisting(cai::CaiDataPath("SEITODB.DBF"));
    if (table.empty()) return;
    DbErrorScope recorded;
    std::vector<DbError> codes;
    auto takeRecorded = [&] {
      for (const DbFailure& failure : recorded.Take()) codes.push_back(failure.code);
    };
    DbArea* area = DbOpen(table, DbOpenMode::kReadOnly);
    takeRecorded();
    if (area && !cai::GradeHasLayout(area)) codes.push_back(DbError::kRead);
    const std::string index = dos::FindExisting(cai::CaiDataPath("SEITODB.NDX"));
    if (area && codes.empty() && !index.empty()) {
      const char* rebuilt = " (the drill program builds the index again at start-up)";
      if (DbIndex* ndx = NdxOpenReadOnly(index)) {
        for (const std::string& problem : DbCheckIndexOfTable(DbTableOf(area), ndx).problems)
          Add(index, Warning(0, problem + rebuilt));
        NdxClose(ndx);
      } else {
        recorded.Take();
        codes.clear();  // the index's own error, which the drill program repairs
        Add(index, Warning(0, std::string("the index cannot be read") + rebuilt));
      }
    }
    if (area) DbClose(area);
    takeRecorded();
    for (DbError code : codes)
      if (code != DbError::kNoFile || !area) Add(table, {0, Utf8Message(CaiDbErrorMessage(code))});
  }

  // Start-up looks for every course's problem file and checks its version; then each course is
  // checked as its lesson (or the lecture viewer) reads it.
  void CheckCourses() {
    cai::ProgramState& s = cai::State();
    std::vector<bool> runnable(static_cast<size_t>(s.courses.count + 1), false);
    for (int n = 1; n <= s.courses.count; ++n) {
      cai::CourseEntry& course = s.courses.Line(n);
      const std::string title = TrimmedTitle(course);
      const std::string problem = cai::CaiDataPath(course.FileBaseName() + ".PV2");
      textFile_ = problem;
      const size_t before = found_.size();
      cai::CaiCheckProblem(course, Refusal());
      if (!course.present)
        Add(Shown(problem), Warning(0, "course " + std::to_string(n) + " (" + title +
                                           ") is shown as not prepared: there is no such file"));
      runnable[static_cast<size_t>(n)] = course.present && found_.size() == before;
    }
    CourseSettings settings = SettingsOf(s.config);
    settings.pictureDirectory = options_.pictures.value_or("");
    bool lectureChecked = false;
    for (int n = 1; n <= s.courses.count; ++n) {
      if (!runnable[static_cast<size_t>(n)]) continue;
      const cai::CourseEntry& course = s.courses.Line(n);
      if (course.type != cai::kLecture) {
        CheckCourse(n, course, settings);
      } else if (!lectureChecked) {
        CheckLecture();
        lectureChecked = true;
      }
    }
  }

  static std::string TrimmedTitle(const cai::CourseEntry& course) {
    std::string title = pf::SjisToUtf8(course.title);
    title.erase(title.find_last_not_of(' ') + 1);
    return title;
  }

  void CheckCourse(int n, const cai::CourseEntry& course, const CourseSettings& settings) {
    const std::string problem = Shown(cai::CaiDataPath(course.FileBaseName() + ".PV2"));
    const std::string index = cai::CaiDataPath(course.FileBaseName() + ".PT2");
    const bool known = course.type >= cai::kTypedAnswer && course.type <= cai::kMissingLetter;
    if (!known)
      Add(problem,
          Warning(0, "course " + std::to_string(n) + " has type " + std::to_string(course.type) +
                         ", which is no course type; it runs as type 1"));
    std::FILE* indexStream = dos::Open(index, "rb");
    if (!indexStream) {
      Add(Shown(index), Warning(0, "course " + std::to_string(n) +
                                       " does not start: its question index is missing"));
      return;
    }
    std::FILE* problemStream = dos::Open(problem, "rb");
    const auto type = static_cast<cai::QuestionType>(course.type);
    for (Issue& issue : CheckProblemFile(problemStream, indexStream, type, settings).issues)
      Add(problem, std::move(issue));
  }

  void CheckLecture() {
    const std::string lecture = cai::CaiDataPath("lecture.pv2");
    std::FILE* stream = dos::Open(lecture, "rb");
    if (!stream) {
      Add(Shown(lecture),
          Warning(0, "the lecture courses show nothing: the lecture file is missing"));
      return;
    }
    for (Issue& issue : CheckLectureFile(stream)) Add(Shown(lecture), std::move(issue));
  }

  const DirectoryCheckOptions& options_;
  std::string textFile_;  // the file the drill program's readers are at
  std::vector<FileIssue> found_;
};

}  // namespace

CourseSettings SettingsFromConfiguration(const std::string& path, std::vector<Issue>& issues) {
  cai::ProgramState& s = cai::State();
  s.configFileName = path;
  if (!dos::Exists(path)) issues.push_back({0, "cannot read the configuration " + path});
  cai::CaiReadConfig([&](const std::string& message, ErrorMode) {
    issues.push_back({s.currentLineNumber, Utf8Message(message)});
  });
  return SettingsOf(s.config);
}

std::vector<FileIssue> CheckCourseDirectory(const DirectoryCheckOptions& options) {
  return DirectoryCheck(options).Run();
}

}  // namespace course_tool
