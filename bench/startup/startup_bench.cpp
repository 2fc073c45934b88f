// Start-up time of pavocai to its main menu: a course directory of 20 courses with 100
// questions each (problem files scrambled, question indexes of 32-bit little-endian offsets), a
// configuration file and a course description; the program runs headless with a key script
// that closes the description and chooses the main menu's end line. Prints the median, fastest and
// slowest of the runs.
//
//   startup_bench [RUNS]      (default 50)
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
                    "私は毎朝りんごを食べます。", "?", "eat を使います。", "@",
                    "I eat an apple every morning.", "^", "I eat apples every morning.", "#"});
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
  Write(dir / "PAVOCAI1.CFG", Lines({"＊ benchmark", "入力最大回数＝3", "枠＝罫線", "音楽＝しない"}));
  Write(dir / "pavo.dat", Lines({"英作文コース", "毎日一課ずつ進めましょう。", "全部で二十課あります。"}));
  return dir;
}

// One run; returns its wall time in milliseconds, or -1 when it did not reach the main menu.
double RunOnce(const fs::path& dir) {
  fs::path script = dir / "keys.script";
  // Closes the course description, then chooses the end line of the main menu (UP from line 1
  // wraps to it); an error screen would end with status 1 instead.
  Write(script, "RET\nUP\nRET\n");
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
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  fs::path dir = MakeCourseDirectory();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double ms = RunOnce(dir);
    if (ms < 0) {
      std::fprintf(stderr, "run %d did not reach the main menu\n", i + 1);
      fs::remove_all(dir);
      return 1;
    }
    times.push_back(ms);
  }
  fs::remove_all(dir);
  std::sort(times.begin(), times.end());
  std::printf("pavocai start-up to the main menu, %d courses x %d questions, %d runs:\n", kCourses,
              kQuestions, runs);
  std::printf("  median %.2f ms, fastest %.2f ms, slowest %.2f ms\n", times[times.size() / 2],
              times.front(), times.back());
  return 0;
}
