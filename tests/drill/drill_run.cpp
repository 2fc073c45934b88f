#include "tests/drill/drill_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/sjis.h"
#include "textfile/scramble.h"

namespace drill_test {
namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

static std::string SjisText(const std::vector<std::string>& utf8Lines) {
  std::string text;
  for (const std::string& line : utf8Lines) text += pf::Sjis(line) + "\r\n";
  return text;
}

void WriteSjisLines(const std::string& path, const std::vector<std::string>& utf8Lines) {
  WriteBytes(path, SjisText(utf8Lines));
}

void WriteProblemFile(const std::string& path, const std::vector<std::string>& utf8Lines) {
  WriteBytes(path, cai::Scramble(SjisText(utf8Lines)));
}

static std::string RightTrimmed(std::string s) {
  // For a row of spaces only, the search gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A dump that was never written gives no rows rather than an error, so callers check the size
// before indexing.
std::vector<std::string> RunResult::Dump(const std::string& name) const {
  std::ifstream in(dumpDir + "/" + name + ".txt");
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(RightTrimmed(line));
  return rows;
}

// Starts the program with standard input from the open descriptor `in` (closed here).
static pid_t Spawn(const std::string& dir, const std::vector<std::string>& args, int in,
    const std::string& dumpDir, const char* clockStart) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    setenv("PAVO_DISPLAY", "headless", 1);
    setenv("PAVO_DUMP_DIR", dumpDir.c_str(), 1);
    if (*clockStart) setenv("PAVO_CLOCK", clockStart, 1);
    std::vector<char*> argv{const_cast<char*>(PAVOCAI_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PAVOCAI_BINARY, argv.data());
    _exit(127);
  }
  if (in >= 0) close(in);
  return pid;
}

pid_t StartDrill(const std::string& dir, const std::vector<std::string>& args,
    const std::string& script, const std::string& dumpDir, const char* clockStart) {
  fs::create_directories(dumpDir);
  std::string scriptPath = dumpDir + "/keys.script";
  WriteBytes(scriptPath, script);
  return Spawn(dir, args, open(scriptPath.c_str(), O_RDONLY), dumpDir, clockStart);
}

PipedDrill StartPipedDrill(const std::string& dir, const std::vector<std::string>& args,
    const std::string& dumpDir, const char* clockStart) {
  fs::create_directories(dumpDir);
  signal(SIGPIPE, SIG_IGN);  // a program that has ended makes Send throw instead
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  PipedDrill drill;
  drill.scriptFd = ends[1];
  drill.pid = Spawn(dir, args, ends[0], dumpDir, clockStart);
  return drill;
}

void PipedDrill::Send(const std::string& lines) {
  for (size_t done = 0; done < lines.size();) {
    ssize_t n = write(scriptFd, lines.data() + done, lines.size() - done);
    if (n <= 0) throw std::runtime_error("the drill program's script pipe is closed");
    done += static_cast<size_t>(n);
  }
}

void PipedDrill::EndScript() {
  if (scriptFd >= 0) close(scriptFd);
  scriptFd = -1;
}

PipedDrill::~PipedDrill() { EndScript(); }

bool PipedDrill::DumpAndWait(const std::string& dumpDir, const std::string& name) {
  // A dump's files are complete once the next dump has begun: a second one marks the first.
  std::string marker = name + "-written";
  Send("dump " + name + "\ndump " + marker + "\n");
  std::string path = dumpDir + "/" + marker + ".txt";
  // No time limit of its own: under load the program may be slow, and an ended program
  // ends the wait (the test's own timeout covers a program that hangs).
  while (!fs::exists(path)) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return fs::exists(path);
    usleep(2000);
  }
  return true;
}

int WaitForDrill(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal becomes 128 plus its number, for example 139 for signal 11, so a crash
  // cannot pass for status 0 or 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program; clockStart "" leaves the clock at the real time.
static RunResult Run(const std::string& dir, const std::vector<std::string>& args,
    const std::string& script, const char* clockStart) {
  RunResult result;
  result.dumpDir = dir + "/dumps";
  result.exitStatus = WaitForDrill(StartDrill(dir, args, script, result.dumpDir, clockStart));
  return result;
}

RunResult RunDrill(
    const std::string& dir, const std::vector<std::string>& args, const std::string& script) {
  return Run(dir, args, script, "");
}

RunResult RunDrillAtFixedClock(
    const std::string& dir, const std::vector<std::string>& args, const std::string& script) {
  return Run(dir, args, script, "2024-04-01 09:00:00");
}

// Compares whole rows; text is trimmed because rows from Dump have already lost their trailing
// spaces.
bool HasRow(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows)
    if (row == RightTrimmed(text)) return true;
  return false;
}

int FindRow(const std::vector<std::string>& rows, const std::string& text) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace drill_test
