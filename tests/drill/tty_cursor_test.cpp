// The drill program in tmux, as a student meets it: the terminal's cursor is on in the name
// field and in the answer field (where ruled frames draw nothing else to show where to type),
// for tmux's own terminal type and for screen's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/drill/drill_run.h"
#include "tests/support/program_output.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;

class TmuxSession {
 public:
  TmuxSession(const std::string& term, const std::string& dir)
      : socket_("pavo-cursor-" + std::to_string(getpid())) {
    Tmux({"new-session", "-d", "-x", "80", "-y", "25", "-e", "TERM=" + term, "-c", dir,
          std::string("exec '") + PAVOCAI_BINARY + "' ."});
  }
  ~TmuxSession() { Tmux({"kill-server"}); }

  std::string Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/tmux", "-L", socket_});
    return RunProgram(args).out;
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }
  // Waits until the pane shows the text; false after five seconds.
  bool WaitFor(const std::string& text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      if (Tmux({"capture-pane", "-p"}).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // "flag column,row" of the pane's cursor once the program has drawn (tmux lags behind).
  std::string Cursor() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return Tmux({"display-message", "-p", "#{cursor_flag} #{cursor_x},#{cursor_y}"});
  }

 private:
  std::string socket_;
};

TEST(DrillTtyCursor, OnInTheNameFieldAndTheAnswerField) {
#ifndef PAVO_EXAMPLE_COURSES
  GTEST_SKIP() << "the example courses are not built";
#else
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "no tmux";
  for (const char* term : {"tmux-256color", "screen"}) {
    SCOPED_TRACE(term);
    drill_test::TempDir dir;
    fs::copy(PAVO_EXAMPLE_COURSES, dir.path());
    TmuxSession tmux(term, dir.path());
    ASSERT_TRUE(tmux.WaitFor("何かキーを押して下さい"));  // the course description
    EXPECT_EQ(tmux.Cursor(), "0 79,24\n");                // off while a menu runs
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("新しく登録する"));
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("氏名を入力して下さい"));
    EXPECT_EQ(tmux.Cursor(), "1 9,9\n");  // the start of the name field
    tmux.Keys({"Taro", "Enter"});
    ASSERT_TRUE(tmux.WaitFor("コース一覧"));
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("難易度を決めて下さい"));
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("解答入力"));
    EXPECT_EQ(tmux.Cursor(), "1 0,9\n");  // the start of the answer field
    tmux.Keys({"went"});
    ASSERT_TRUE(tmux.WaitFor("went"));
    EXPECT_EQ(tmux.Cursor(), "1 4,9\n");  // after the typed answer
  }
#endif
}

}  // namespace
