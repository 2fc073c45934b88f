#include "tests/drill/grade_runs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
#include "tests/drill/drill_run.h"
#include "tests/lesson/course_writer.h"

namespace grade_runs {
namespace fs = std::filesystem;

namespace {

struct Course {
  const char* base;
  const char* title;
  int type;
  std::vector<std::string> lines;
  std::string keys;  // from the main menu on this course's line to the closed result box
                     // (its last line is the key that closes the box)
};

// The missing letter of "aaaa" is an "a", wherever the lesson makes the hole.
const std::vector<Course>& Courses() {
  static const std::vector<Course> courses = {
      {"TYPED", "記述", 1, {"4.00", "first", "@", "one", "#", "second", "@", "two", "#"},
          "RET\n\"one\"\nRET\nRET\n\"two\"\nRET\nRET\nRET\n"},
      {"CHOICE", "選択", 2, {"4.00", "choose", "@", "yes", "#"}, "RET\n\"1\"\nRET\nRET\nRET\n"},
      {"TRANSL", "和訳", 3, {"4.00", "translate", "@", "model", "#"},
          "RET\nRET\n\"1\"\nRET\nRET\n"},
      {"SPELL", "綴り", 5, {"4.00", "word", "@", "spell", "#"}, "RET\n\"spell\"\nRET\nRET\nRET\n"},
      {"MISS", "欠字", 6, {"4.00", "letters", "@", "aaaa", "#"}, "RET\n\"a\"\nRET\nRET\nRET\n"},
  };
  return courses;
}

std::string Output(const std::string& command, int* status) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return text;
  }
  char buffer[4096];
  // Reads to the end of the output before pclose, so the command is not cut off while still
  // writing.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

// A line counts only when it begins with start; an empty start matches every line, blank ones too.
int CountLines(const std::string& text, const std::string& start) {
  int count = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) count += line.rfind(start, 0) == 0;
  return count;
}

// Cuts at the first NUL, if there is one, then drops trailing blanks. An all-blank field becomes
// empty, because npos + 1 is 0 and everything is erased.
std::string Trimmed(std::string text) {
  text = text.substr(0, text.find('\0'));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

void WriteCourseDirectory(const std::string& dir) {
  drill_test::WriteSjisLines(dir + "/PAVOCAI1.CFG",
      {"ＣＡＩタイトル＝成績の試験", "選択＝4", "枠＝罫線", "入力最大回数＝1", "成績記録＝する",
          "合格点＝60", "音楽＝しない", "正解サウンド＝しない"});
  std::vector<std::string> titles;
  for (const Course& c : Courses()) {
    titles.push_back(std::string("タイトル＝") + c.title + "," + std::to_string(c.type) + "," +
                     c.base + ",記録する");
    lesson_test::WriteCourse(dir, c.base, c.lines);
  }
  drill_test::WriteSjisLines(dir + "/PAVO.TIT", titles);
  drill_test::WriteSjisLines(
      dir + "/pavo.dat", {" 成績の試験　コース一覧", "一つずつ終えて下さい。"});
}

std::string StartOnly() { return "RET\nRET\n\"Checker\"\nRET\ndump menu\n"; }

std::string FinishEveryCourse(const std::string& student, const std::string& tag) {
  return FinishCourses(student, tag, kCourses) + kCloseResultBox + "dump " + tag + "-" +
         std::to_string(kCourses) + "\n";
}

std::string FinishCourses(const std::string& student, const std::string& tag, int c) {
  std::string keys = "RET\nRET\n\"" + student + "\"\nRET\n";
  for (int done = 1; done <= c; ++done) {
    if (done > 1) keys += "DOWN\n";  // the menu stays on the line last chosen
    std::string course = Courses()[static_cast<size_t>(done - 1)].keys;
    course.resize(course.size() - std::string(kCloseResultBox).size());
    keys += course;
    if (done < c) keys += kCloseResultBox + ("dump " + tag + "-" + std::to_string(done) + "\n");
  }
  return keys;
}

std::set<int> FinishedCourses(const std::string& dumpDir, const std::string& tag) {
  std::set<int> done;
  for (int c = 1; c <= kCourses; ++c) {
    std::string base = dumpDir + "/" + tag + "-" + std::to_string(c);
    // One of the three files is enough: a kill may fall between writing them, and the dump only
    // starts once the course is over.
    for (const char* ext : {".txt", ".attr", ".png"})
      if (fs::exists(base + ext)) done.insert(c);
  }
  return done;
}

std::string RunClock(int n) {
  std::tm day{};
  day.tm_year = 2026 - 1900;
  day.tm_mday = 1 + n;
  day.tm_hour = 12;
  timegm(&day);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d 10:00:00", day.tm_year + 1900, day.tm_mon + 1,
      day.tm_mday);
  return text;
}

std::string RunDate(int n) {
  std::string clock = RunClock(n);
  return clock.substr(0, 4) + "." + clock.substr(5, 2) + "." + clock.substr(8, 2);
}

std::vector<RecordKey> ReadRecords(const std::string& table) {
  std::vector<RecordKey> records;
  DbArea* area = DbOpen(table, DbOpenMode::kReadOnly);
  if (!area) return records;
  {
    DbLock shared(area, DbLockMode::kShared);
    DbTable* t = DbTableOf(area);
    for (uint32_t r = 1; r <= DbRecCount(area); ++r) {
      DbfRead(t, r);
      if (t->cachedRecord != r || t->record[0] == '*') continue;
      std::string image(t->record.begin() + 1, t->record.end());
      records.push_back({Trimmed(image.substr(0, 31)), Trimmed(image.substr(31, 3)),
          Trimmed(image.substr(34, 11))});
    }
  }
  DbClose(area);
  return records;
}

int CountedRecords(const std::string& table) {
  DbArea* area = DbOpen(table, DbOpenMode::kReadOnly);
  if (!area) return -1;
  int count = static_cast<int>(DbRecCount(area));
  DbClose(area);
  return count;
}

int StartProgram(
    const std::vector<std::string>& argv, const std::string& dir, const std::string& inputPath) {
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int DbftoolCheck(const std::string& table, const std::string& index, std::string* output) {
  int status = 0;
  std::string text =
      Output(std::string(DBFTOOL_PATH) + " check " + table + " " + index + " 2>&1", &status);
  if (output) *output = text;
  return status;
}

int PythonDbfRecords(const std::string& table) {
  int status = 0;
  std::string text =
      Output("/usr/bin/python3 " PEER_SCRIPT_DIR "/read_dbf.py " + table + " 2>&1", &status);
  return status == 0 ? CountLines(text, "R ") : -1;
}

int XBaseIndexEntries(const std::string& index) {
  int status = 0;
  std::string text =
      Output("/usr/bin/perl " PEER_SCRIPT_DIR "/walk_ndx.pl " + index + " 2>&1", &status);
  return status == 0 ? CountLines(text, "") : -1;
}

}  // namespace grade_runs
