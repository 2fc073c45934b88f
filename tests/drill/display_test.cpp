// Without a display to run on (no terminal, no window system, a display that does not answer)
// the drill program says why in one line on standard error and ends with status 1 at once. In a
// window on a display without a sound device it runs silently: nothing on standard error. Keys
// typed into the window reach it, and when the display goes away it ends at once, its grade
// table intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/drill/drill_run.h"
#include "tests/drill/grade_runs.h"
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

// A display name that no X server answers at: a number without a server's socket.
std::string SilentDisplayName() {
  int number = 4711;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  return ":" + std::to_string(number);
}

// SDL would fall back to a driver that shows nothing and run for ever; the time limit stops
// such a run.
TEST(DrillDisplay, WindowOnADisplayThatDoesNotAnswerIsRefusedAtOnce) {
  drill_test::TempDir runtime;
  const std::string silent = SilentDisplayName();
  struct Case {
    std::vector<std::string> environment;
    std::string message;
  } cases[] = {
      {{"DISPLAY=" + silent}, "no display answers at DISPLAY=" + silent + "."},
      {{"DISPLAY=no display here"}, "no display answers at DISPLAY=no display here."},
      {{"WAYLAND_DISPLAY=no-compositor"}, "no display answers at WAYLAND_DISPLAY=no-compositor."},
      {{"WAYLAND_DISPLAY=no-compositor", "XDG_RUNTIME_DIR=" + runtime.Path()},
          "no display answers at WAYLAND_DISPLAY=no-compositor."},
      {{"DISPLAY=" + silent, "WAYLAND_DISPLAY=w9"},
          "no display answers at DISPLAY=" + silent + " or WAYLAND_DISPLAY=w9."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment[0]);
    // The desktop libraries SDL starts keep some memory until the end (see below).
    std::vector<std::string> environment = {"PAVO_DISPLAY=window", "DISPLAY=", "WAYLAND_DISPLAY=",
        "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR=", "LSAN_OPTIONS=detect_leaks=0"};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    auto start = std::chrono::steady_clock::now();
    auto run = testing_support::RunProgram(
        {"/usr/bin/timeout", "-s", "KILL", "10", PAVOCAI_BINARY}, environment);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "cannot open a window: " + c.message +
                           " Start it on a desktop, or use the terminal (PAVO_DISPLAY=tty).\n");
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
  ~VirtualDisplay() { Stop(); }
  // Ends the server; its clients lose their connection.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST(DrillDisplay, WindowWithoutASoundDeviceRunsSilently) {
  VirtualDisplay display;
  if (display.Name().empty()) GTEST_SKIP() << "no Xvfb";
  drill_test::TempDir dir;
  drill_test::WriteSjisLines(
      dir / "PAVOCAI1.CFG", {"タイトル＝最初のコース,1,ONE,記録しない", "成績記録＝しない"});
  drill_test::WriteSjisLines(dir / "pavo.dat", {"コース一覧"});
  // The main menu clicks as it highlights its first line, which opens the sound device. After
  // two seconds the program is still running and is told to end.
  auto run = testing_support::RunProgram({"/usr/bin/timeout", "-s", "TERM", "2", PAVOCAI_BINARY},
      {"PAVO_DISPLAY=window", "DISPLAY=" + display.Name(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=",
          // The desktop libraries under the window system keep some memory until the end: the
          // leak checker of a sanitizer build would report them on standard error.
          "LSAN_OPTIONS=detect_leaks=0"},
      dir.Path());
  EXPECT_EQ(run.exitStatus, 124) << "the window did not stay up: " << run.err;
  EXPECT_EQ(run.err, "");
}

// A drill program in a window on the display, with a time limit around it so that a program
// that does not end fails the test instead of hanging it.
std::vector<std::string> WindowCommand() {
  return {"/usr/bin/timeout", "-s", "KILL", "30", PAVOCAI_BINARY};
}
std::vector<std::string> WindowEnvironment(const VirtualDisplay& display) {
  return {"PAVO_DISPLAY=window", "DISPLAY=" + display.Name(),
      "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "LSAN_OPTIONS=detect_leaks=0"};
}

// Runs xdotool on the display (with a time limit); true when it succeeded.
bool Xdotool(const VirtualDisplay& display, std::vector<std::string> arguments) {
  std::vector<std::string> argv = {"/usr/bin/timeout", "20", "/usr/bin/xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return testing_support::RunProgram(argv, {"DISPLAY=" + display.Name()}).exitStatus == 0;
}

bool WaitForTheWindow(const VirtualDisplay& display) {
  return Xdotool(display, {"search", "--sync", "--name", "PAVO", "windowfocus", "--sync"});
}

// The keys go through the window system to the program, which sleeps on the X connection.
TEST(DrillDisplay, WindowTakesKeysFromTheDisplay) {
  VirtualDisplay display;
  if (display.Name().empty() || access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "no Xvfb or xdotool";
  drill_test::TempDir dir;
  drill_test::WriteSjisLines(
      dir / "PAVOCAI1.CFG", {"タイトル＝最初のコース,1,ONE,記録しない", "成績記録＝しない"});
  drill_test::WriteSjisLines(dir / "pavo.dat", {"コース一覧"});
  std::atomic<bool> ended{false};
  // The end line of the main menu, chosen with ↓ and Return; pressed again while the program
  // runs, as a key pressed before the menu is up is discarded as typed ahead.
  std::thread keys([&] {
    if (!WaitForTheWindow(display)) return;
    for (int i = 0; i < 40 && !ended; ++i) {
      Xdotool(display, {"key", "Down", "Return"});
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  auto run = testing_support::RunProgram(WindowCommand(), WindowEnvironment(display), dir.Path());
  ended = true;
  keys.join();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

// The X server ends while the program runs with its grade table open: the program ends at
// once as after a hang-up, with one line on standard error, and the finished lesson's record
// is in the table, the table and its index consistent.
TEST(DrillDisplay, WindowEndsAtOnceWhenItsDisplayGoesAway) {
  VirtualDisplay display;
  if (display.Name().empty() || access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "no Xvfb or xdotool";
  drill_test::TempDir dir;
  grade_runs::WriteCourseDirectory(dir.Path());
  std::string firstCourse = grade_runs::FinishEveryCourse("Aoi", "done");
  firstCourse.resize(firstCourse.find("dump done-1\n"));
  ASSERT_EQ(drill_test::RunDrill(dir.Path(), {}, firstCourse).exitStatus, 3);
  const std::string table = dir / "SEITODB.DBF";
  ASSERT_EQ(grade_runs::ReadRecords(table).size(), 1u);

  std::chrono::steady_clock::time_point gone;
  std::thread stopper([&] {
    if (WaitForTheWindow(display)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    gone = std::chrono::steady_clock::now();
    display.Stop();
  });
  auto run = testing_support::RunProgram(WindowCommand(), WindowEnvironment(display), dir.Path());
  auto ended = std::chrono::steady_clock::now();
  stopper.join();
  // It takes a few milliseconds; the bound only tells an end from a hang under a loaded machine.
  EXPECT_LT(ended - gone, std::chrono::seconds(5));
  EXPECT_EQ(run.exitStatus, 128 + SIGHUP);
  EXPECT_EQ(run.err, "the window's display has gone away; the program ends.\n");
  auto records = grade_runs::ReadRecords(table);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Aoi");
  std::string check;
  EXPECT_EQ(grade_runs::DbftoolCheck(table, dir / "SEITODB.NDX", &check), 0) << check;
}

TEST(DrillDisplay, HeadlessMakesTheDumpDirectoryWhenItIsMissing) {
  drill_test::TempDir dir;
  const std::string dumps = dir / "not/there/yet";
  auto run = testing_support::RunProgram({PAVOCAI_BINARY, "--no-such-option"},
      {"PAVO_DISPLAY=headless", "PAVO_DUMP_DIR=" + dumps}, dir.Path());
  EXPECT_EQ(run.exitStatus, 3);  // the error report waits for a key; the script is empty
  for (const char* name : {"end.txt", "end.attr", "end.png", "exit.txt"})
    EXPECT_TRUE(std::filesystem::exists(dumps + "/" + name)) << name;
  EXPECT_EQ(run.err, "");
}

}  // namespace
