// The terminal front end in a pseudo-terminal: what it sends to draw a screen and an update,
// the keys it reads, the message for a terminal that is too small, a resize, and the terminal
// handed back at the end.
#include "platform/frontend/tty.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace pf {
namespace {

struct PtyChild {
  pid_t pid = -1;
  int master = -1;
};

PtyChild RunInPty(int cols, int rows, const std::function<int()>& body) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  PtyChild c;
  std::fflush(stdout);  // nothing of ours may reach the child's terminal
  c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    _exit(body());
  }
  return c;
}

// What the child writes until it has been quiet for a moment (or has ended). Cursor position
// requests are answered as a terminal does, with the answers given in turn (the last one for the
// rest): by default the cursor stands after two columns of row 1.
std::string ReadUntilQuiet(
    int master, int quietMs = 300, std::vector<std::string> answers = {"\x1b[1;3R"}) {
  std::string out;
  size_t answered = 0, given = 0;
  for (int rounds = 0; rounds < 100; ++rounds) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0) break;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    for (size_t at; (at = out.find("\x1b[6n", answered)) != std::string::npos; answered = at + 4) {
      if (answers.empty()) continue;
      const std::string& answer = answers[std::min(given++, answers.size() - 1)];
      if (write(master, answer.data(), answer.size()) < 0) return out;
    }
  }
  return out;
}

void Send(int master, const std::string& bytes) {
  ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

int ExitStatus(PtyChild& c) {
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteAscii(Machine& m, int col, int row, const std::string& s) {
  for (char ch : s) m.text.Set(col++, row, Cell{static_cast<uint8_t>(ch), 0, 0xE1, kSingle});
}

void WriteWide(Machine& m, int col, int row, const std::string& sjis) {
  for (size_t i = 0; i + 1 < sjis.size(); i += 2, col += 2) {
    uint8_t b1 = static_cast<uint8_t>(sjis[i]), b2 = static_cast<uint8_t>(sjis[i + 1]);
    m.text.Set(col, row, Cell{b1, b2, 0xE1, kWideLeft});
    m.text.Set(col + 1, row, Cell{b1, b2, 0xE1, kWideRight});
  }
}

// The terminal front end, or null after its refusal was printed for the test to read.
std::unique_ptr<Frontend> TtyOrMessage() {
  std::string error;
  auto tty = MakeTty(error);
  if (!tty) {
    std::printf("%s\n", error.c_str());
    std::fflush(stdout);
  }
  return tty;
}

// The program in the pseudo-terminal: a screen with Japanese text, then two keys, each shown
// in hexadecimal on a row of its own, then the end.
int KeyEchoProgram() {
  std::unique_ptr<Frontend> tty = TtyOrMessage();
  if (!tty) return 2;
  Machine m;
  WriteWide(m, 0, 0, Sjis("日本語"));
  WriteAscii(m, 0, 1, "Menu line one");
  m.cursorCol = 4;
  m.cursorRow = 2;
  tty->Present(m);
  for (int key = 0; key < 2; ++key) {
    if (!tty->WaitInput(m, 10000)) return 3;
    std::string hex;
    while (m.KeyQueued()) {
      char two[4];
      std::snprintf(two, sizeof two, "%02X", m.PopKey().byte);
      hex += two;
    }
    WriteAscii(m, 0, 10 + key, "key:" + hex);
    m.cursorShape = 0;  // hidden: the end must show it again
    tty->Present(m);
  }
  tty->Shutdown(m);
  return 0;
}

TEST(TtyFrontend, DrawsReadsKeysAndHandsTheTerminalBack) {
  PtyChild c = RunInPty(80, 25, KeyEchoProgram);
  ASSERT_GT(c.pid, 0);
  std::string first = ReadUntilQuiet(c.master);
  EXPECT_NE(first.find("日本語"), std::string::npos);
  EXPECT_NE(first.find("Menu line one"), std::string::npos);
  EXPECT_NE(first.find("C1"), std::string::npos);  // the function-key line

  Send(c.master, "\x1b[B");
  std::string update = ReadUntilQuiet(c.master);
  EXPECT_NE(update.find("key:0A"), std::string::npos);
  // Only the new text goes out, not the screen again.
  EXPECT_EQ(update.find("Menu line one"), std::string::npos);
  EXPECT_LT(update.size(), first.size() / 10);

  Send(c.master, "\x1b");  // a lone ESC
  std::string end = ReadUntilQuiet(c.master);
  EXPECT_NE(end.find("key:1B"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?1049l"), std::string::npos);  // the shell's screen is back
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos);    // with the cursor shown
  EXPECT_EQ(ExitStatus(c), 0);
}

// Keys typed while the program is busy, then discarded: only a key typed afterwards arrives.
int DiscardProgram() {
  std::string error;
  auto tty = MakeTty(error);
  if (!tty) return 2;
  Machine m;
  WriteAscii(m, 0, 0, "busy");
  tty->Present(m);
  usleep(400 * 1000);  // the test types ahead meanwhile
  tty->DiscardTypedAhead(m);
  WriteAscii(m, 0, 1, "flushed");
  tty->Present(m);
  if (!tty->WaitInput(m, 10000)) return 3;
  char hex[8];
  std::snprintf(hex, sizeof hex, "key:%02X", m.PopKey().byte);
  WriteAscii(m, 0, 2, hex);
  tty->Present(m);
  tty->Shutdown(m);
  return 0;
}

TEST(TtyFrontend, KeysTypedAheadAreDiscarded) {
  PtyChild c = RunInPty(80, 25, DiscardProgram);
  ASSERT_GT(c.pid, 0);
  EXPECT_NE(ReadUntilQuiet(c.master, 100).find("busy"), std::string::npos);
  Send(c.master, "ab\x1b[B");
  std::string flushed = ReadUntilQuiet(c.master, 1000);
  ASSERT_NE(flushed.find("flushed"), std::string::npos);
  Send(c.master, "x");
  std::string end = ReadUntilQuiet(c.master);
  EXPECT_NE(end.find("key:78"), std::string::npos);
  EXPECT_EQ(ExitStatus(c), 0);
}

void Resize(int master, int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master, TIOCSWINSZ, &ws);
}

// Shrunk below 80 x 24, the terminal shows a message in lines of its width, and what is typed
// meanwhile is not taken (the bell rings); at 80 x 24 and larger the screen is back.
TEST(TtyFrontend, ResizeBelow80x24ShowsAMessageAndKeysWait) {
  PtyChild c = RunInPty(80, 25, KeyEchoProgram);
  ASSERT_GT(c.pid, 0);
  ReadUntilQuiet(c.master);
  Resize(c.master, 30, 20);
  std::string message = ReadUntilQuiet(c.master);
  // Each line of at most 30 columns, no word broken.
  for (const char* line : {"The terminal is 30 x 20", "characters; the program needs",
           "at least 80 x 24. Please make", "the window larger."})
    EXPECT_NE(message.find(line), std::string::npos) << line;
  Send(c.master, "a");
  EXPECT_NE(ReadUntilQuiet(c.master).find('\a'), std::string::npos);  // the bell: not taken

  Resize(c.master, 80, 24);
  std::string redraw = ReadUntilQuiet(c.master);
  EXPECT_NE(redraw.find("日本語"), std::string::npos);
  EXPECT_NE(redraw.find("Menu line one"), std::string::npos);
  Send(c.master, "b");
  std::string key = ReadUntilQuiet(c.master);
  EXPECT_NE(key.find("key:62"), std::string::npos);
  EXPECT_EQ(key.find("key:61"), std::string::npos);
  Resize(c.master, 100, 30);
  EXPECT_NE(ReadUntilQuiet(c.master).find("Menu line one"), std::string::npos);
  Send(c.master, "c");
  ReadUntilQuiet(c.master);
  EXPECT_EQ(ExitStatus(c), 0);
}

// A terminal under 80 x 25 is asked for 25 rows. One that gives them shows every row and gets its
// own rows back at the end; one that does not shows the screen in 24 rows, function keys too.
TEST(TtyFrontend, Asks80x24For25Rows) {
  const std::string kAsk = "\x1b[8;25;80t", kGiveBack = "\x1b[8;24;80t";
  for (bool grants : {true, false}) {
    SCOPED_TRACE(grants ? "the terminal grants the rows" : "the terminal keeps its size");
    PtyChild c = RunInPty(80, 24, KeyEchoProgram);
    ASSERT_GT(c.pid, 0);
    std::string asked;
    for (int i = 0; i < 50 && asked.find("\x1b[6n") == std::string::npos; ++i)
      asked += ReadUntilQuiet(c.master, 100, {});
    EXPECT_NE(asked.find(kAsk), std::string::npos);
    if (grants) Resize(c.master, 80, 25);
    Send(c.master, "\x1b[1;1R");
    std::string first = ReadUntilQuiet(c.master);
    EXPECT_NE(first.find("Menu line one"), std::string::npos);
    EXPECT_NE(first.find("C1"), std::string::npos);
    Send(c.master, "a");
    ReadUntilQuiet(c.master);
    Send(c.master, "b");
    std::string end = ReadUntilQuiet(c.master);
    EXPECT_EQ(end.find(kGiveBack) != std::string::npos, grants);
    EXPECT_EQ(ExitStatus(c), 0);
  }
}

// A frame and symbols, then the end on a key.
int AmbiguousProgram() {
  std::unique_ptr<Frontend> tty = TtyOrMessage();
  if (!tty) return 2;
  Machine m;
  WriteWide(m, 0, 0, Sjis("━━○↑"));
  WriteAscii(m, 8, 0, "end");
  tty->Present(m);
  if (!tty->WaitInput(m, 10000)) return 3;
  tty->Shutdown(m);
  return 0;
}

// How wide the terminal draws ━ and ○ is measured at start (or PAVO_AMBIGUOUS says it); where
// they are wide, none is sent, and the frame goes in the line-drawing set where that is narrow.
TEST(TtyFrontend, AmbiguousWidthIsMeasuredAndWideOnesAreNotSent) {
  const std::string kNarrow = "\x1b[1;3R", kWidePair = "\x1b[1;5R", kOneColumn = "\x1b[1;2R";
  struct Case {
    const char* what;
    const char* setting;  // PAVO_AMBIGUOUS, null: unset
    std::vector<std::string> answers;
    bool wide, lineSet;
  } cases[] = {
      {"measured narrow", nullptr, {kNarrow}, false, false},
      {"measured wide, line-drawing set narrow", nullptr, {kWidePair, kOneColumn}, true, true},
      {"measured wide, line-drawing set wide too", nullptr, {kWidePair, kNarrow}, true, false},
      {"said wide", "wide", {kOneColumn}, true, true},
      {"said narrow", "narrow", {kWidePair}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string setting = c.setting ? c.setting : "";
    PtyChild child = RunInPty(80, 25, [setting] {
      if (!setting.empty()) setenv("PAVO_AMBIGUOUS", setting.c_str(), 1);
      return AmbiguousProgram();
    });
    ASSERT_GT(child.pid, 0);
    std::string out = ReadUntilQuiet(child.master, 300, c.answers);
    size_t probes = 0;
    for (size_t at = 0; (at = out.find("\x1b[6n", at)) != std::string::npos; ++at) ++probes;
    EXPECT_EQ(probes, size_t{c.setting ? 0u : 1u} + (c.wide ? 1u : 0u));
    std::string screen =
        out.substr(out.rfind("\x1b[6n") == std::string::npos ? 0 : out.rfind("\x1b[6n"));
    ASSERT_NE(screen.find("end"), std::string::npos);
    EXPECT_EQ(screen.find("━") == std::string::npos, c.wide);
    EXPECT_EQ(screen.find("○") == std::string::npos, c.wide);
    EXPECT_EQ(screen.find("￮") != std::string::npos, c.wide);
    EXPECT_EQ(screen.find("\x1b(0") != std::string::npos, c.lineSet);  // xterm's line-drawing set
    EXPECT_EQ(screen.find("--") != std::string::npos, c.wide && !c.lineSet);
    Send(child.master, "x");
    ReadUntilQuiet(child.master);
    EXPECT_EQ(ExitStatus(child), 0);
  }
}

// A program that hands the terminal to a "child" on the first key and takes it back.
int SuspendProgram() {
  std::string error;
  auto tty = MakeTty(error);
  if (!tty) return 2;
  Machine m;
  WriteWide(m, 0, 0, Sjis("日本語"));
  tty->Present(m);
  if (!tty->WaitInput(m, 10000)) return 3;
  m.FlushKeys();
  tty->Suspend(m);
  const char kChild[] = "child output\r\n";
  if (write(STDOUT_FILENO, kChild, sizeof kChild - 1) < 0) return 4;
  tty->Resume(m);
  if (!tty->WaitInput(m, 10000)) return 3;
  tty->Shutdown(m);
  return 0;
}

TEST(TtyFrontend, SuspendHandsTheTerminalOverAndResumeRedraws) {
  PtyChild c = RunInPty(80, 25, SuspendProgram);
  ASSERT_GT(c.pid, 0);
  ReadUntilQuiet(c.master);
  Send(c.master, "x");
  std::string out = ReadUntilQuiet(c.master);
  size_t left = out.find("\x1b[?1049l"), child = out.find("child output"),
         back = out.find("\x1b[?1049h"),
         redrawn = out.find("日本語", back == std::string::npos ? 0 : back);
  ASSERT_NE(left, std::string::npos);
  ASSERT_NE(child, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  ASSERT_NE(redrawn, std::string::npos);
  EXPECT_LT(left, child);
  EXPECT_LT(child, back);
  EXPECT_LT(back, redrawn);
  Send(c.master, "y");
  ReadUntilQuiet(c.master);
  EXPECT_EQ(ExitStatus(c), 0);
}

// Waits for input without limit, twice: the first wait ends with a ROLL key (no byte queued),
// the second with SIGTERM, which the platform turns into exit status 143.
int SleepingWaitProgram() {
  std::string error;
  auto tty = MakeTty(error);
  if (!tty) return 2;
  StartWith(std::move(tty));
  Machine& m = CurrentMachine();
  WriteAscii(m, 0, 0, "waiting");
  CurrentFrontend().Present(m);
  CurrentFrontend().WaitInput(m, -1);
  WriteAscii(m, 0, 1, m.TakeRollUp() ? "roll up" : "no roll");
  CurrentFrontend().Present(m);
  CurrentFrontend().WaitInput(m, -1);
  if (TerminationRequested()) Exit(128 + SIGTERM);
  return 3;
}

long ContextSwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long total = 0;
  for (std::string line; std::getline(status, line);)
    if (line.find("ctxt_switches:") != std::string::npos)
      total += std::stol(line.substr(line.find(':') + 1));
  return total;
}

TEST(TtyFrontend, AWaitWithoutLimitSleepsUntilAKeyOrASignal) {
  PtyChild c = RunInPty(80, 25, SleepingWaitProgram);
  ASSERT_GT(c.pid, 0);
  ASSERT_NE(ReadUntilQuiet(c.master, 200).find("waiting"), std::string::npos);
  long before = ContextSwitches(c.pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_LE(ContextSwitches(c.pid) - before, 2) << "woke up while nothing happened";

  Send(c.master, "\x1b[6~");  // Page Down: ROLL UP
  EXPECT_NE(ReadUntilQuiet(c.master, 200).find("roll up"), std::string::npos);

  auto start = std::chrono::steady_clock::now();
  kill(c.pid, SIGTERM);
  ReadUntilQuiet(c.master, 200);
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.master);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
}

// Shows the cursor shapes one after another, hidden between them, each after a key.
int CursorShapeProgram() {
  std::string error;
  auto tty = MakeTty(error);
  if (!tty) return 2;
  Machine m;
  m.cursorCol = 5;
  m.cursorRow = 3;
  for (int shape : {0, 1, 0, 2, 0}) {
    m.cursorShape = shape;
    WriteAscii(m, 0, 0, "shape " + std::to_string(shape));
    tty->Present(m);
    if (!tty->WaitInput(m, 10000)) return 3;
    m.FlushKeys();
  }
  tty->Shutdown(m);
  return 0;
}

TEST(TtyFrontend, EveryTerminalShowsTheCursorAfterHidingIt) {
  const std::string kShow = "\x1b[?25h", kHide = "\x1b[?25l", kBlock = "\x1b[2 q",
                    kDefaultStyle = "\x1b[0 q";
  struct Case {
    const char* term;
    bool hasStyles;  // the terminfo entry has Ss
  } cases[] = {
      {"tmux-256color", true}, {"screen", false}, {"xterm-256color", true}, {"linux", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    std::string term = c.term;
    PtyChild child = RunInPty(80, 25, [term] {
      setenv("TERM", term.c_str(), 1);
      return CursorShapeProgram();
    });
    ASSERT_GT(child.pid, 0);
    std::vector<std::string> screens;
    for (int i = 0; i < 5; ++i) {
      screens.push_back(ReadUntilQuiet(child.master, 200));
      Send(child.master, "x");
    }
    EXPECT_NE(screens[0].find(kHide), std::string::npos);
    for (int i : {1, 3}) EXPECT_NE(screens[i].find(kShow), std::string::npos) << "shape " << i;
    for (int i : {2, 4}) EXPECT_NE(screens[i].find(kHide), std::string::npos) << "hidden again";
    EXPECT_EQ(screens[1].find(kBlock) != std::string::npos, c.hasStyles);
    EXPECT_EQ(screens[3].find(kDefaultStyle) != std::string::npos, c.hasStyles);
    EXPECT_EQ(ExitStatus(child), 0);
  }
}

TEST(TtyFrontend, RefusesATerminalSmallerThan80x24) {
  struct Size {
    int cols, rows;
    const char* said;
  } sizes[] = {{79, 25, "79 x 25"}, {80, 23, "80 x 23"}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.said);
    PtyChild c = RunInPty(size.cols, size.rows, KeyEchoProgram);
    ASSERT_GT(c.pid, 0);
    std::string out = ReadUntilQuiet(c.master, 1500);
    EXPECT_NE(out.find(std::string("\x1b[8;25;80t")), std::string::npos);  // asked first
    EXPECT_NE(out.find(size.said), std::string::npos);
    EXPECT_NE(out.find("80 x 24"), std::string::npos);
    EXPECT_EQ(ExitStatus(c), 2);
  }
}

// A terminal type that cannot place the cursor, a width setting that means nothing.
TEST(TtyFrontend, RefusesASettingItCannotWorkWith) {
  struct Case {
    const char* variable;
    const char* value;
    const char* said;
  } cases[] = {
      {"TERM", "dumb", "\"dumb\" cannot place the cursor"},
      {"PAVO_AMBIGUOUS", "double", "PAVO_AMBIGUOUS must be wide or narrow, not \"double\""},
  };
  for (const Case& setting : cases) {
    SCOPED_TRACE(setting.variable);
    PtyChild c = RunInPty(80, 25, [setting] {
      setenv(setting.variable, setting.value, 1);
      return KeyEchoProgram();
    });
    ASSERT_GT(c.pid, 0);
    std::string out = ReadUntilQuiet(c.master);
    EXPECT_NE(out.find(setting.said), std::string::npos) << out;
    EXPECT_EQ(ExitStatus(c), 2);
  }
}

TEST(TtyFrontend, RefusesInputThatIsNoTerminal) {
  std::string error;
  PtyChild c = RunInPty(80, 25, [] {
    std::freopen("/dev/null", "r", stdin);
    return KeyEchoProgram();
  });
  ASSERT_GT(c.pid, 0);
  std::string out = ReadUntilQuiet(c.master);
  EXPECT_NE(out.find("must be a terminal"), std::string::npos);
  EXPECT_EQ(ExitStatus(c), 2);
}

// A terminal the program knows nothing of: no TERM, or a size of 0 x 0 (a pseudo-terminal
// whose size nobody set). The message says which, not that the window is too small.
TEST(TtyFrontend, RefusesATerminalItKnowsNothingOfAndSaysWhy) {
  struct Case {
    const char* what;
    int cols, rows;
    const char* term;  // null: unset
    std::string message;
  } cases[] = {
      {"no TERM", 80, 25, nullptr, "TERM is not set, so the type of the terminal is not known."},
      {"empty TERM", 80, 25, "", "TERM is not set, so the type of the terminal is not known."},
      {"0 x 0", 0, 0, "xterm-256color", "The terminal does not tell its size (it says 0 x 0)."},
      {"0 rows", 80, 0, "xterm-256color", "The terminal does not tell its size (it says 0 x 0)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyChild child = RunInPty(c.cols, c.rows, [&c] {
      if (c.term)
        setenv("TERM", c.term, 1);
      else
        unsetenv("TERM");
      return KeyEchoProgram();
    });
    ASSERT_GT(child.pid, 0);
    std::string out = ReadUntilQuiet(child.master);
    EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
    EXPECT_EQ(out.find("larger"), std::string::npos) << out;
    EXPECT_EQ(ExitStatus(child), 2);
  }
}

}  // namespace
}  // namespace pf
