// Start-up time of pavocai to its main menu: a course directory of 20 recorded courses with 100
// questions each (problem files scrambled, question indexes of 32-bit little-endian offsets), a
// configuration file, a course description and a grade table of 0, 5,000, 20,000 and 100,000
// records; the program runs headless with a key script that closes the description, chooses a
// student in the roster (which recorded courses show first), and chooses the main menu's end
// line. For each table size the runs are made twice: with the pair as our last write left
// it, and after another program touched the table (its index is then checked in full). Prints
// the median, fastest and slowest of the runs.
//
//   startup_bench [RUNS]      (default 50)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
#include "lesson/grade_record.h"
#include "lesson/grade_table.h"
#include "platform/sjis.h"
#include "textfile/scramble.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCourses = 20;
constexpr int kQuestions = 100;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Lines(const std::vector<std::string>& utf8) {
  std::string text;
  for (const std::string& line : utf8) text += pf::Sjis(line) + "\r\n";
  return text;
}

void AppendLittleEndian32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One course: the version line, the identification line, then 100 typed-answer questions. The
// index holds the offset of each question's first line (for question 1, the line after "NO=").
void WriteCourse(const fs::path& dir, int course) {
  std::string plain = Lines({"4.00", "NO=" + std::to_string(course)});
  std::string index;
  for (int q = 1; q <= kQuestions; ++q) {
    AppendLittleEndian32(index, static_cast<uint32_t>(plain.size()));
    plain += Lines({"問題 " + std::to_string(q) + ": 次の日本語を英語にしなさい。",
        "私は毎朝りんごを食べます。", "?", "eat を使います。", "@", "I eat an apple every morning.",
        "^", "I eat apples every morning.", "#"});
  }
  char name[16];
  std::snprintf(name, sizeof name, "C%02d", course);
  Write(dir / (std::string(name) + ".PV2"), cai::Scramble(plain));
  Write(dir / (std::string(name) + ".PT2"), index);
}

fs::path MakeCourseDirectory() {
  fs::path dir = fs::temp_directory_path() / ("pavocai-startup-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::string> titles;
  for (int c = 1; c <= kCourses; ++c) {
    WriteCourse(dir, c);
    char line[96];
    std::snprintf(line, sizeof line, "タイトル＝英作文 第%d課,1,C%02d,記録する", c, c);
    titles.push_back(line);
  }
  Write(dir / "PAVO.TIT", Lines(titles));
  Write(
      dir / "PAVOCAI1.CFG", Lines({"＊ benchmark", "入力最大回数＝3", "枠＝罫線", "音楽＝しない"}));
  Write(dir / "pavo.dat",
      Lines({"英作文コース", "毎日一課ずつ進めましょう。", "全部で二十課あります。"}));
  return dir;
}

// A grade table of `records` records in the directory, written as the drill program writes
// (one batch here): students of 100 records each, five attempts at each of the 20 courses.
void WriteGradeTable(const fs::path& dir, int records) {
  fs::remove(dir / "SEITODB.DBF");
  fs::remove(dir / "SEITODB.NDX");
  DbArea* area = cai::GradeOpenTable(dir / "SEITODB.DBF", dir / "SEITODB.NDX");
  if (!area) {
    std::fprintf(stderr, "cannot create the grade table in %s\n", dir.c_str());
    std::exit(1);
  }
  {
    DbLock batch(area, DbLockMode::kExclusive);
    for (int i = 0; i < records; ++i) {
      char name[32], id[4], date[16];
      std::snprintf(name, sizeof name, "STUDENT %05d", i / 100);
      std::snprintf(id, sizeof id, "%02d", i / 5 % kCourses + 1);
      std::snprintf(date, sizeof date, "2026.%02d.%02d", 1 + i % 5, 1 + i / 5 % 28);
      cai::GradeRecord r;
      r.SetName(name);
      r.SetId(id);
      r.SetDate(date);
      r.SetStartTime("10:00:00");
      r.SetEndTime("10:05:00");
      r.SetResults("ooxoxooooxoooxo");
      DbAppend(area, r.Bytes().data());
    }
  }
  DbClose(area);
}

// Another program's write: the table's modification time moves on, its bytes stay.
void TouchTable(const fs::path& dir) {
  fs::path table = dir / "SEITODB.DBF";
  fs::last_write_time(table, fs::last_write_time(table) + std::chrono::seconds(1));
}

// One run; returns its wall time in milliseconds, or -1 when it did not reach the main menu.
// The key script closes the course description and chooses a student in the roster: a new one
// (its first line) in an empty table, else the first one listed (a full roster registers no
// one); then it chooses the end line of the main menu (UP from line 1 wraps to it). An error
// screen would end with status 1 instead.
double RunOnce(const fs::path& dir, bool anyStudents) {
  fs::path script = dir / "keys.script";
  Write(script, anyStudents ? "RET\nDOWN\nDOWN\nRET\nUP\nRET\n"
                            : "RET\nRET\n\"NEW STUDENT\"\nRET\nUP\nRET\n");
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(script.c_str(), O_RDONLY);
    if (in < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, STDIN_FILENO);
    setenv("PAVO_DISPLAY", "headless", 1);
    unsetenv("PAVO_DUMP_DIR");
    execl(PAVOCAI_BINARY, PAVOCAI_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The opening of the grade pair alone, as the drill program opens it at start-up, in this
// process: its part of a start-up. Milliseconds.
double TimeOpening(const fs::path& dir) {
  auto start = std::chrono::steady_clock::now();
  DbArea* area = cai::GradeOpenTable(dir / "SEITODB.DBF", dir / "SEITODB.NDX");
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  DbClose(area);
  return ms;
}

// The runs' times in milliseconds, sorted; exits when one did not reach the main menu.
std::vector<double> TimeRuns(const fs::path& dir, int runs, bool anyStudents) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double ms = RunOnce(dir, anyStudents);
    if (ms < 0) {
      std::fprintf(stderr, "run %d did not reach the main menu\n", i + 1);
      fs::remove_all(dir);
      std::exit(1);
    }
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  return times;
}

void PrintTimes(const char* what, const std::vector<double>& times, double opening) {
  std::printf(
      "    %-30s median %7.2f ms, fastest %7.2f ms, slowest %7.2f ms; the pair's opening %6.2f "
      "ms\n",
      what, times[times.size() / 2], times.front(), times.back(), opening);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  fs::path dir = MakeCourseDirectory();
  std::printf("pavocai start-up to the main menu, %d courses x %d questions, %d runs each:\n",
      kCourses, kQuestions, runs);
  for (int records : {0, 5000, 20000, 100000}) {
    WriteGradeTable(dir, records);
    std::printf("  grade table of %d records\n", records);
    PrintTimes("as our last write left it", TimeRuns(dir, runs, records > 0), TimeOpening(dir));
    TouchTable(dir);
    PrintTimes("after another program's write", TimeRuns(dir, runs, records > 0), TimeOpening(dir));
  }
  fs::remove_all(dir);
  return 0;
}
