// The drill program in tmux, as a student meets it: the terminal's cursor is on in the name
// field and in the answer field (where ruled frames draw nothing else to show where to type),
// for tmux's own terminal type and for screen's; in a terminal larger than 80 x 25 the screen
// stands in the middle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/frontend/tty_cells.h"
#include "tests/drill/drill_run.h"
#include "tests/support/program_output.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;

class TmuxSession {
 public:
  // The drill program in the directory; `wrapper` runs it inside another terminal program.
  TmuxSession(const std::string& term, const std::string& dir, int cols = 80, int rows = 25,
      const std::string& wrapper = "")
      : socket_("pavo-tty-" + std::to_string(getpid()) + "-" + std::to_string(++g_sessions)) {
    Tmux({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows), "-e",
        "TERM=" + term, "-c", dir, "exec " + wrapper + " '" + PAVOCAI_BINARY + "' ."});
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
  static inline int g_sessions = 0;  // each session a server of its own
  std::string socket_;
};

#ifdef PAVO_EXAMPLE_COURSES
class DrillTty : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "no tmux";
    fs::copy(PAVO_EXAMPLE_COURSES, dir_.Path());
  }
  drill_test::TempDir dir_;
};

TEST_F(DrillTty, CursorOnInTheNameFieldAndTheAnswerField) {
  for (const char* term : {"tmux-256color", "screen"}) {
    SCOPED_TRACE(term);
    for (const char* f : {"SEITODB.DBF", "SEITODB.NDX"}) fs::remove(dir_ / f);
    TmuxSession tmux(term, dir_.Path());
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
}

// The pane's rows without the trailing blanks.
std::vector<std::string> Rows(const std::string& pane) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t end; (end = pane.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string row = pane.substr(start, end - start);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

TEST_F(DrillTty, ALargerTerminalShowsTheScreenInItsMiddle) {
  struct Size {
    int cols, rows, left, top;  // left, top: blank columns and rows before the screen
  } sizes[] = {{80, 25, 0, 0}, {100, 31, 10, 3}, {121, 40, 20, 7}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows));
    TmuxSession tmux("tmux-256color", dir_.Path(), size.cols, size.rows);
    ASSERT_TRUE(tmux.WaitFor("何かキーを押して下さい"));
    std::vector<std::string> rows = Rows(tmux.Tmux({"capture-pane", "-p"}));
    ASSERT_EQ(rows.size(), static_cast<size_t>(size.rows));
    for (int r = 0; r < size.top; ++r) EXPECT_EQ(rows[r], "") << "row " << r;
    // The function-key line is the screen's row 25, its first label at column 4 (index 3).
    EXPECT_EQ(rows[size.top + 24].find("C1"), static_cast<size_t>(size.left + 3));
    for (size_t r = size.top + 25; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << "row " << r;
  }
}

// In 80 x 24 (tmux keeps its size when asked for 25 rows) rows 1 to 23 are those of 80 x 25, and
// row 24 shows the function-key line while nothing else stands there: the first screen, the
// name dialog, the main menu and a question with the cursor in the answer field.
TEST_F(DrillTty, An80x24TerminalShowsRows1To23AndTheFunctionKeys) {
  drill_test::TempDir other;  // each its own grade table
  fs::copy(PAVO_EXAMPLE_COURSES, other.Path());
  TmuxSession full("tmux-256color", dir_.Path(), 80, 25),
      short_("tmux-256color", other.Path(), 80, 24);
  struct Step {
    std::vector<std::string> keys;
    const char* waitFor;
    const char* label;  // on the last row
  } steps[] = {
      {{}, "何かキーを押して下さい", "C1"},
      {{"Enter"}, "新しく登録する", "C1"},
      {{"Enter"}, "氏名を入力して下さい", "C1"},
      {{"Taro", "Enter"}, "コース一覧", "成 績"},
      {{"Enter"}, "難易度を決めて下さい", "ﾋﾝﾄ"},
      {{"Enter"}, "解答入力", "ﾋﾝﾄ"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.waitFor);
    for (TmuxSession* tmux : {&full, &short_}) {
      if (!step.keys.empty()) tmux->Keys(step.keys);
      ASSERT_TRUE(tmux->WaitFor(step.waitFor));
    }
    std::string cursorFull = full.Cursor(), cursorShort = short_.Cursor();
    std::vector<std::string> rowsFull = Rows(full.Tmux({"capture-pane", "-p"})),
                             rowsShort = Rows(short_.Tmux({"capture-pane", "-p"}));
    ASSERT_EQ(rowsFull.size(), 25u);
    ASSERT_EQ(rowsShort.size(), 24u);
    for (int r = 0; r < 23; ++r) EXPECT_EQ(rowsShort[r], rowsFull[r]) << "row " << r + 1;
    EXPECT_EQ(rowsShort[23], rowsFull[24]);
    EXPECT_NE(rowsShort[23].find(step.label), std::string::npos);
    if (cursorFull[0] == '1') {  // where the student types
      EXPECT_EQ(cursorShort, cursorFull);
    }
  }
}

// The lecture's page number on row 24 stands where the function-key line's first label would
// go: in 80 x 24 the empty row 23 is left out instead, and every row with text shows.
TEST_F(DrillTty, An80x24TerminalShowsTheLecturePageNumberAndItsGuide) {
  drill_test::TempDir other;
  fs::copy(PAVO_EXAMPLE_COURSES, other.Path());
  TmuxSession full("tmux-256color", dir_.Path(), 80, 25),
      short_("tmux-256color", other.Path(), 80, 24);
  for (TmuxSession* tmux : {&full, &short_}) {
    ASSERT_TRUE(tmux->WaitFor("何かキーを押して下さい"));
    tmux->Keys({"Enter"});
    ASSERT_TRUE(tmux->WaitFor("新しく登録する"));
    tmux->Keys({"Enter"});
    ASSERT_TRUE(tmux->WaitFor("氏名を入力して下さい"));
    tmux->Keys({"Ken", "Enter"});
    ASSERT_TRUE(tmux->WaitFor("コース一覧"));
    tmux->Keys({"Up", "Up", "Enter"});  // from the end line up to the lecture
    ASSERT_TRUE(tmux->WaitFor("1 page"));
    tmux->Keys({"NPage"});
    ASSERT_TRUE(tmux->WaitFor("2 page"));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> rowsFull = Rows(full.Tmux({"capture-pane", "-p"})),
                           rowsShort = Rows(short_.Tmux({"capture-pane", "-p"}));
  ASSERT_EQ(rowsFull.size(), 25u);
  ASSERT_EQ(rowsFull[22], "");
  rowsFull.erase(rowsFull.begin() + 22);
  EXPECT_EQ(rowsShort, rowsFull);
  EXPECT_NE(rowsShort[23].find("ROLL"), std::string::npos);
}

// The column at which a text starts on a row of the pane (wide characters count two), -1: none.
int ColumnOf(const std::string& row, const std::string& text) {
  size_t at = row.find(text);
  return at == std::string::npos ? -1 : pf::GlyphColumns(row.substr(0, at) + " ") - 1;
}

// GNU screen with cjkwidth on draws the ambiguous-width characters (frames, arrows) in two
// columns: the drill program finds that out and keeps the 80-column layout, every text where
// it stands in tmux.
TEST_F(DrillTty, ATerminalWithWideAmbiguousCharactersKeepsTheLayout) {
  if (access("/usr/bin/screen", X_OK) != 0) GTEST_SKIP() << "no GNU screen";
  ASSERT_TRUE(pf::EnsureUtf8Ctype());
  const std::string rc = dir_ / "cjk.screenrc";
  {
    // autodetach off: screen ends with the tmux session instead of staying in the background.
    std::ofstream(rc) << "cjkwidth on\ndefutf8 on\nstartup_message off\nautodetach off\n";
  }
  drill_test::TempDir other;
  fs::copy(PAVO_EXAMPLE_COURSES, other.Path());
  TmuxSession plain("tmux-256color", dir_.Path()),
      cjk("tmux-256color", other.Path(), 80, 25,
          "/usr/bin/screen -c '" + rc + "' -S pavo-cjk-" + std::to_string(getpid()));
  const char* texts[] = {"コース説明", "中学２・３年生", "キーでコース", "F10 キー",
      "何かキーを押して下さい", "C1", "^Z"};
  for (TmuxSession* tmux : {&plain, &cjk}) ASSERT_TRUE(tmux->WaitFor("何かキーを押して下さい"));
  std::vector<std::string> rowsPlain = Rows(plain.Tmux({"capture-pane", "-p"})),
                           rowsCjk = Rows(cjk.Tmux({"capture-pane", "-p"}));
  ASSERT_EQ(rowsCjk.size(), rowsPlain.size());
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    int found = 0;
    for (size_t r = 0; r < rowsPlain.size(); ++r) {
      int col = ColumnOf(rowsPlain[r], text);
      EXPECT_EQ(ColumnOf(rowsCjk[r], text), col) << "row " << r + 1;
      found += col >= 0;
    }
    EXPECT_EQ(found, 1);
  }
  EXPECT_EQ(rowsCjk[6].find("━"), std::string::npos);  // the frame went another way
  EXPECT_NE(rowsPlain[6].find("━"), std::string::npos);
}

TEST_F(DrillTty, AResizedTerminalCentresTheScreenAgain) {
  TmuxSession tmux("tmux-256color", dir_.Path());
  ASSERT_TRUE(tmux.WaitFor("何かキーを押して下さい"));
  tmux.Tmux({"resize-window", "-x", "90", "-y", "27"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<std::string> rows = Rows(tmux.Tmux({"capture-pane", "-p"}));
  ASSERT_EQ(rows.size(), 27u);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[25].find("C1"), 8u);
}
#endif

}  // namespace
