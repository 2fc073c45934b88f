// Scripted runs as a caller sees them: the start time and dump names refused before harm is
// done, and SIGHUP or SIGTERM during a wait for the next script line (the script held open on a
// FIFO) or while a child runs, which end the program with its shut-down and the signal's status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/frontend/headless.h"
#include "platform/platform.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessSession;
using testing_support::TempDir;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits up to timeoutMs for the process to end: its exit status, 128 + the signal that killed
// it, or -1 when it is still running (it is then killed).
int ExitStatusWithin(pid_t pid, int timeoutMs) {
  int status = 0;
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(10 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool StillRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// Waits up to timeoutMs for a file to appear.
bool Appears(const std::string& path, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    if (fs::exists(path)) return true;
    usleep(10 * 1000);
  }
  return false;
}

// How the probe is run headless: where its script comes from (a FIFO blocks until the test
// opens it for writing), where its dumps go, its start time, the child it starts on Return.
struct ProbeRun {
  std::string script;
  std::string dumpDir;
  std::string clock;  // PAVO_CLOCK unset when empty
  std::vector<std::string> child;
};

// Starts the probe in dir, standard error to dir/stderr.
pid_t StartProbe(const TempDir& dir, const ProbeRun& run) {
  pid_t pid = fork();
  if (pid == 0) {
    int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open(run.script.c_str(), O_RDONLY);
    if (err < 0 || in < 0 || chdir(dir.Path().c_str()) != 0) _exit(120);
    dup2(in, STDIN_FILENO);
    dup2(err, STDERR_FILENO);
    setenv("PAVO_DISPLAY", "headless", 1);
    setenv("PAVO_DUMP_DIR", run.dumpDir.c_str(), 1);
    if (run.clock.empty())
      unsetenv("PAVO_CLOCK");
    else
      setenv("PAVO_CLOCK", run.clock.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(KEY_WAIT_PROBE)};
    for (const std::string& a : run.child) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KEY_WAIT_PROBE, argv.data());
    _exit(127);
  }
  return pid;
}

// The probe reading its script from a FIFO that the test holds open.
struct FifoRun {
  TempDir dir;
  pid_t pid = -1;
  int script = -1;

  explicit FifoRun(const std::vector<std::string>& child = {}) {
    const std::string fifo = dir / "script";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid = StartProbe(dir, {fifo, dir.Path(), "", child});
    script = open(fifo.c_str(), O_WRONLY);
  }
  ~FifoRun() {
    if (script >= 0) close(script);
    if (pid > 0 && StillRunning(pid)) ExitStatusWithin(pid, 0);
  }
  void Write(const std::string& lines) {
    ASSERT_EQ(write(script, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  }
  // Row (1-based) of a dump, trailing spaces removed; "" when the dump is missing.
  std::string DumpRow(const std::string& name, int row) const {
    std::istringstream text(FileText(dir / (name + ".txt")));
    std::string line;
    for (int r = 1; r <= row && std::getline(text, line); ++r) {
      if (r == row) return line.erase(line.find_last_not_of(' ') + 1);
    }
    return "";
  }
};

struct SignalCase {
  int signal;
  int status;
};
const SignalCase kSignals[] = {{SIGHUP, 129}, {SIGTERM, 143}};

TEST(HeadlessSignals, WhileWaitingForALineTheProgramShutsDownWithTheSignalsStatus) {
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(strsignal(c.signal));
    FifoRun run;
    run.Write("\"a\"\ndump waiting\n");  // then nothing: the probe waits for the next line
    ASSERT_TRUE(Appears(run.dir / "waiting.png", 10000));
    kill(run.pid, c.signal);
    EXPECT_EQ(ExitStatusWithin(run.pid, 10000), c.status);
    EXPECT_EQ(run.DumpRow("exit", 2), "shut down");
    EXPECT_FALSE(fs::exists(run.dir / "end.txt")) << "an interrupted wait is no end of the script";
    EXPECT_EQ(FileText(run.dir / "stderr"), "");
  }
}

TEST(HeadlessSignals, WhileAChildRunsTheProgramEndsAsSoonAsTheChildHasEnded) {
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(strsignal(c.signal));
    FifoRun run({"/bin/sh", "-c", "touch started; while [ ! -e go ]; do sleep 0.01; done"});
    run.Write("RET\n");
    ASSERT_TRUE(Appears(run.dir / "started", 10000));
    kill(run.pid, c.signal);
    usleep(200 * 1000);
    EXPECT_TRUE(StillRunning(run.pid)) << "the child keeps the screen until it ends";
    std::ofstream(run.dir / "go").put('\n');
    // The script stays open with nothing more in it: only a program that acts on the signal
    // without reading on can end now.
    EXPECT_EQ(ExitStatusWithin(run.pid, 10000), c.status);
    EXPECT_EQ(run.DumpRow("exit", 2), "shut down");
    EXPECT_EQ(run.DumpRow("exit", 3), "child ended");
  }
}

TEST(TerminalSignals, WhileWaitingForAKeyTheProgramShutsDownWithTheSignalsStatus) {
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(strsignal(c.signal));
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    std::fflush(stdout);
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      unsetenv("PAVO_DISPLAY");
      setenv("TERM", "xterm-256color", 1);
      execl(KEY_WAIT_PROBE, KEY_WAIT_PROBE, static_cast<char*>(nullptr));
      _exit(127);
    }
    // Read what the probe draws until it shows "waiting" and falls quiet.
    std::string shown;
    for (int rounds = 0; rounds < 200; ++rounds) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        if (shown.find("waiting") != std::string::npos) break;
        continue;
      }
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      shown.append(buf, static_cast<size_t>(n));
    }
    ASSERT_NE(shown.find("waiting"), std::string::npos);
    kill(pid, c.signal);
    // Keep reading, so that the probe's last screen never blocks on a full terminal.
    int status = -1;
    for (int waited = 0; waited < 10000 && status == -1; waited += 10) {
      pollfd p{master, POLLIN, 0};
      char buf[4096];
      if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0) {
        status = ExitStatusWithin(pid, 10000);  // the terminal is closed: the probe has ended
        break;
      }
      int raw = 0;
      if (waitpid(pid, &raw, WNOHANG) == pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
    }
    if (status == -1) ExitStatusWithin(pid, 0);
    close(master);
    EXPECT_EQ(status, c.status);
  }
}

// A start time is a date of the calendar and a time of the day in exactly this form.
TEST(HeadlessClock, StartTimesOfTheCalendarOnly) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"2026-04-01 09:30:00", true},
      {"2024-02-29 00:00:00", true},
      {"2000-02-29 12:00:00", true},
      {"2026-12-31 23:59:59", true},
      {"abc", false},
      {"", false},
      {"2026-13-40 25:61:61", false},
      {"2026-02-30", false},
      {"2026-02-30 10:00:00", false},
      {"2025-02-29 10:00:00", false},
      {"2100-02-29 10:00:00", false},
      {"2026-04-31 10:00:00", false},
      {"2026-00-10 10:00:00", false},
      {"2026-04-00 10:00:00", false},
      {"2026-04-01 24:00:00", false},
      {"2026-04-01 09:60:00", false},
      {"2026-04-01 09:30:60", false},
      {"2026-4-01 09:30:00", false},
      {" 2026-04-01 09:30:00", false},
      {"2026-04-01 09:30:00x", false},
      {"2026-04-01T09:30:00", false},
      {"+026-04-01 09:30:00", false},
      {"2026-04-01 9:30:00 ", false},
      {"1969-12-31 23:59:59", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const long long seconds = pf::ParseClockStart(c.text);
    if (!c.valid) {
      EXPECT_EQ(seconds, -1);
      continue;
    }
    ASSERT_GE(seconds, 0);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char back[32];
    std::strftime(back, sizeof back, "%Y-%m-%d %H:%M:%S", &local);
    EXPECT_STREQ(back, c.text) << "the clock starts at the time given";
  }
}

TEST(HeadlessClock, AnInvalidStartTimeIsRefusedBeforeTheProgramStarts) {
  for (const char* clock : {"abc", "2026-13-40 25:61:61", "2026-02-30"}) {
    SCOPED_TRACE(clock);
    TempDir dir;
    pid_t pid = StartProbe(dir, {"/dev/null", dir.Path(), clock, {}});
    EXPECT_EQ(ExitStatusWithin(pid, 10000), 1);
    const std::string error = FileText(dir / "stderr");
    EXPECT_NE(error.find("PAVO_CLOCK"), std::string::npos) << error;
    EXPECT_NE(error.find(clock), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "exit.txt")) << "nothing started, so nothing shut down";
  }
}

// A dump name is one file name in the dump directory; anything that leads elsewhere is a bad
// script line.
TEST(HeadlessDumps, NamesThatLeaveTheDumpDirectoryAreBadLines) {
  TempDir dir;
  const std::string dumps = dir / "dumps";
  fs::create_directories(dumps);
  struct Case {
    const char* line;
    bool bad;
    const char* written;  // the file the line writes, relative to dir
  } cases[] = {
      {"dump screen", false, "dumps/screen.txt"},
      {"dump a.b", false, "dumps/a.b.txt"},
      {"dump ../outside", true, "outside.txt"},
      {"dump ..", true, "dumps/...txt"},
      {"dump sub/x", true, "dumps/sub/x.txt"},
      {"dump /tmp/x", true, nullptr},
      {"dump ..\\outside2", true, "outside2.txt"},
      {"dump a\\b", true, "dumps/a/b.txt"},
      {"dump x..y", true, "dumps/x..y.txt"},
  };
  fs::create_directories(dumps + "/sub");
  fs::create_directories(dumps + "/a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> badLines;
    pf::HeadlessOptions options;
    options.dumpDir = dumps;
    options.onBadLine = [&](const std::string& line) { badLines.push_back(line); };
    {
      HeadlessSession session(std::string(c.line) + "\nRET\n", options);
      pf::CurrentFrontend().WaitInput(session.CurrentMachine(), -1);
    }
    EXPECT_EQ(badLines, c.bad ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    if (c.written) {
      EXPECT_EQ(fs::exists(dir / c.written), !c.bad);
    }
  }
}

TEST(HeadlessDumps, ABadDumpNameEndsTheRunWithStatusFour) {
  TempDir dir;
  std::ofstream(dir / "script") << "dump ../outside\nESC\n";
  const std::string dumps = dir / "dumps";
  fs::create_directories(dumps);
  pid_t pid = StartProbe(dir, {dir / "script", dumps, "", {}});
  EXPECT_EQ(ExitStatusWithin(pid, 10000), 4);
  EXPECT_NE(FileText(dir / "stderr").find("dump ../outside"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "outside.txt"));
  EXPECT_TRUE(fs::exists(dumps + "/exit.txt"));
}

}  // namespace
