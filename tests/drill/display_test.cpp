// Without a display to run on (no terminal, no window system, an unknown display name) the
// drill program says why in one line on standard error and ends with status 1 at once. In a
// window on a display without a sound device it runs silently: nothing on standard error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/drill/drill_run.h"
#include "tests/support/program_output.h"

namespace {

TEST(DrillDisplay, WithoutADisplayOneMessageAndStatusOneAtOnce) {
  struct Case {
    std::vector<std::string> environment;
    std::string message;
  } cases[] = {
      {{"PAVO_DISPLAY=tty"}, "Standard input and output must be a terminal"},
      {{"PAVO_DISPLAY=window", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
       "cannot open a window: there is no display"},
      {{"PAVO_DISPLAY=paper"}, "PAVO_DISPLAY must be tty, window, headless or stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment[0]);
    auto start = std::chrono::steady_clock::now();
    auto run = testing_support::RunProgram({PAVOCAI_BINARY}, c.environment);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line only:\n" << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// A virtual X display for the test's lifetime; skipped where Xvfb is not installed.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
            "1024x768x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number and then a line end, in two writes, once it is
    // ready; the pipe stays open until both have arrived, or the second write fails and the
    // server ends.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST(DrillDisplay, WindowWithoutASoundDeviceRunsSilently) {
  VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "no Xvfb";
  drill_test::TempDir dir;
  drill_test::WriteSjisLines(dir / "PAVOCAI1.CFG",
                             {"タイトル＝最初のコース,1,ONE,記録しない", "成績記録＝しない"});
  drill_test::WriteSjisLines(dir / "pavo.dat", {"コース一覧"});
  // The main menu clicks as it highlights its first line, which opens the sound device. After
  // two seconds the program is still running and is told to end.
  auto run = testing_support::RunProgram(
      {"/usr/bin/timeout", "-s", "TERM", "2", PAVOCAI_BINARY},
      {"PAVO_DISPLAY=window", "DISPLAY=" + display.name(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=",
       // The desktop libraries under the window system keep some memory until the end: the
       // leak checker of a sanitizer build would report them on standard error.
       "LSAN_OPTIONS=detect_leaks=0"},
      dir.path());
  EXPECT_EQ(run.exitStatus, 124) << "the window did not stay up: " << run.err;
  EXPECT_EQ(run.err, "");
}

TEST(DrillDisplay, HeadlessMakesTheDumpDirectoryWhenItIsMissing) {
  drill_test::TempDir dir;
  const std::string dumps = dir / "not/there/yet";
  auto run = testing_support::RunProgram(
      {PAVOCAI_BINARY, "--no-such-option"},
      {"PAVO_DISPLAY=headless", "PAVO_DUMP_DIR=" + dumps}, dir.path());
  EXPECT_EQ(run.exitStatus, 3);  // the error report waits for a key; the script is empty
  for (const char* name : {"end.txt", "end.attr", "end.png", "exit.txt"})
    EXPECT_TRUE(std::filesystem::exists(dumps + "/" + name)) << name;
  EXPECT_EQ(run.err, "");
}

}  // namespace
