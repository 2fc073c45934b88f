// The terminal front end. ncursesw draws the screen (it knows each terminal's sequences and
// sends only what differs from what the terminal shows); keys are read straight from the
// terminal and decoded by our own table (tty_keys), so that every key of the machine, a lone
// ESC and typed Japanese text arrive exactly as the programs expect them.
#include "platform/frontend/tty.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "platform/frontend/screen_damage.h"
#include "platform/frontend/tty_cells.h"
#include "platform/frontend/tty_keys.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace pf {
namespace {

volatile std::sig_atomic_t g_resized = 0;
void OnResize(int) {
  g_resized = 1;
  WakeUp();
}

struct TermSize {
  int cols = 0, rows = 0;
  // 80 x 24 is enough: the screen is then fitted into 24 rows (FitInto24Rows).
  bool Fits() const { return cols >= kTextCols && rows >= kShortRows; }
  bool HasAllRows() const { return cols >= kTextCols && rows >= kTextRows; }
  int ShownRows() const { return rows >= kTextRows ? kTextRows : kShortRows; }
  // Where the screen starts so that it stands in the middle of a larger terminal.
  int OriginCol() const { return cols > kTextCols ? (cols - kTextCols) / 2 : 0; }
  int OriginRow() const { return rows > kTextRows ? (rows - kTextRows) / 2 : 0; }
  bool operator==(const TermSize&) const = default;
};

TermSize CurrentSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row};
}

// The message for a terminal that is too small, in lines that fit its width.
std::vector<std::string> TooSmallMessage(TermSize size) {
  return WrapWords(
      "The terminal is " + std::to_string(size.cols) + " x " + std::to_string(size.rows) +
          " characters; the program needs at least 80 x 24. Please make the window larger.",
      size.cols > 0 ? size.cols : kTextCols);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// Writes a control sequence straight to the terminal, after what the terminal library has sent.
void SendToTerminal(const std::string& bytes) {
  std::fputs(bytes.c_str(), stdout);
  std::fflush(stdout);
}

// A string capability of the terminal's terminfo entry; null when it has none.
const char* Capability(const char* name) {
  char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// Whether the terminal can move the cursor to any cell (a "dumb" terminal cannot).
bool CanAddressCursor() { return Capability("cup") != nullptr; }

// Cursor styles of the terminfo extension Ss (DECSCUSR), where the terminal has it.
constexpr int kStyleDefault = 0, kStyleSteadyBlock = 2;

void SetCursorStyle(int style) {
  const char* ss = Capability("Ss");
  if (!ss) return;
  // putp writes through standard output's buffer, beside the terminal library's own (which
  // curs_set has just flushed): flushed at once, the style stays in order.
  putp(tiparm(ss, style));
  std::fflush(stdout);
}

// The console cursor's shape on the terminal: 0 hidden, 1 solid block, 2 normal. A shown
// cursor is first made normally visible (cnorm), which undoes the hiding on every terminal;
// "very visible" (cvvis) alone does not in tmux and screen. The block is then the very visible
// cursor and the steady block style, where the terminal has them.
void ShowCursorShape(int shape) {
  if (shape == 0) {
    curs_set(0);
    return;
  }
  curs_set(1);
  if (shape == 1) curs_set(2);
  SetCursorStyle(shape == 1 ? kStyleSteadyBlock : kStyleDefault);
}

// The terminal's own cursor, as the user had it.
void RestoreCursor() {
  curs_set(1);
  SetCursorStyle(kStyleDefault);
}

// The console cursor's shape as the terminal shows it: 0 hidden, 1 block, 2 normal.
int CursorShape(const Machine& m) {
  return m.cursorShape == 1 || m.cursorShape == 2 ? m.cursorShape : 0;
}

attr_t CursesAttributes(const TermCell& cell) {
  attr_t a = A_NORMAL;
  if (cell.reverse) a |= A_REVERSE;
  if (cell.blink) a |= A_BLINK;
  if (cell.underline) a |= A_UNDERLINE;
  if (cell.lineSet) a |= A_ALTCHARSET;
  return a;
}

class TtyFrontend : public Frontend {
 public:
  bool Open(std::string& error);
  ~TtyFrontend() override { Close(); }

  void Present(Machine& m) override;
  bool WaitInput(Machine& m, int timeoutMs) override;
  uint64_t NowMs(Machine&) override { return Elapsed(); }
  void Delay(Machine&, int ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void BellRang(Machine&) override { beep(); }
  void Suspend(Machine&) override;
  void DiscardTypedAhead(Machine&) override;
  void Resume(Machine& m) override;
  void Shutdown(Machine&) override { Close(); }

 private:
  uint64_t Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_)
        .count();
  }
  void Close();
  void FitTerminal();
  bool FindAmbiguousWidth(std::string& error);
  int ColumnsOf(const std::string& text);
  std::optional<CursorReport> AskCursorPosition();
  void WaitForResize(int timeoutMs);
  void TakeNewSize();
  bool HandleResize();
  void ShowTooSmall(TermSize size);
  void DrawCell(int index, const TermCell& cell);
  void PlaceCursor(const Machine& m);
  bool ReadTerminal();
  void Decode(Machine& m);

  SCREEN* screen_ = nullptr;
  TermColours colours_{8};
  TermWidths widths_;
  ScreenDamage<TermCell> shown_;  // what the terminal shows
  ShortScreen rowsShown_;         // in a terminal of 24 rows: which rows it shows
  TermKeyDecoder decoder_;
  uint64_t lastByteMs_ = 0;
  int cursorShape_ = -1;  // shown on the terminal; -1: unknown
  bool tooSmall_ = false;
  TermSize size_;  // of the terminal
  TermSize sizeAtStart_;
  bool askedForRows_ = false;  // the terminal was asked for 25 rows at start
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// How long the terminal is given to answer at start (a terminal that never answers a cursor
// position request only delays the start by this much).
constexpr int kAnswerWaitMs = 500;

bool TtyFrontend::Open(std::string& error) {
  WakeFd();  // the pipe exists before a resize can wake it
  // Our own resize handler, installed first, so the terminal library leaves SIGWINCH to us.
  struct sigaction sa {};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
  SetBreakGuard(true);

  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error =
        "TERM is not set, so the type of the terminal is not known. Start the program in a "
        "terminal window, or set TERM (for example TERM=xterm-256color).";
    return false;
  }
  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_) {
    error = std::string("The terminal type \"") + term + "\" is not known.";
    return false;
  }
  set_term(screen_);
  size_ = CurrentSize();
  if (!CanAddressCursor()) {
    error = std::string("The terminal type \"") + term +
            "\" cannot place the cursor; the program needs a full-screen terminal (xterm, tmux, "
            "screen, the Linux console ...).";
    delscreen(screen_);
    screen_ = nullptr;
    return false;
  }
  raw();  // no signals from the keyboard: Ctrl-C is the byte 0x03, STOP and Ctrl-S do nothing
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  typeahead(-1);  // finish every screen update even while keys are arriving
  scrollok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    colours_ = TermColours(COLORS);
  }
  FitTerminal();
  if (!size_.Fits()) {
    error = JoinLines(TooSmallMessage(size_));
    Close();
    return false;
  }
  if (!FindAmbiguousWidth(error)) {
    Close();
    return false;
  }
  return true;
}

// The columns the terminal takes for a text written at the start of a row, by the cursor
// position it reports afterwards; -1 when it does not answer. The row is cleared again.
int TtyFrontend::ColumnsOf(const std::string& text) {
  SendToTerminal("\r" + text);
  std::optional<CursorReport> report = AskCursorPosition();
  SendToTerminal("\r\x1b[K");
  return report ? report->col - 1 : -1;
}

// Whether the terminal draws the ambiguous-width characters in two columns: PAVO_AMBIGUOUS says
// so (wide or narrow), or the terminal shows by the cursor how wide two of them are. Where they
// are wide, the DEC line-drawing set is measured too (some terminals draw it wide as well).
bool TtyFrontend::FindAmbiguousWidth(std::string& error) {
  const char* setting = std::getenv("PAVO_AMBIGUOUS");
  std::string given = setting ? setting : "";
  if (!given.empty() && given != "wide" && given != "narrow") {
    error = "PAVO_AMBIGUOUS must be wide or narrow, not \"" + given + "\".";
    return false;
  }
  widths_.ambiguousWide = given.empty() ? ColumnsOf("━○") > 2 : given == "wide";
  const char* enter = Capability("smacs");
  const char* leave = Capability("rmacs");
  if (widths_.ambiguousWide && enter && leave)
    widths_.lineSetNarrow = ColumnsOf(std::string(enter) + "q" + leave) == 1;
  return true;
}

// A terminal smaller than 80 x 25 is asked for 25 rows (CSI 8 ; rows ; columns t, which many
// terminals honour and the others ignore). A cursor position request sent behind it tells when
// the terminal has taken the request; a window system may resize a moment later, which is
// waited for only while the size is not enough to start.
void TtyFrontend::FitTerminal() {
  sizeAtStart_ = size_;
  if (size_.HasAllRows()) return;
  SendToTerminal("\x1b[8;" + std::to_string(kTextRows) + ";" +
                 std::to_string(std::max(size_.cols, kTextCols)) + "t");
  askedForRows_ = true;
  AskCursorPosition();
  WaitForResize(size_.Fits() ? 0 : kAnswerWaitMs);
}

// Sends ESC [ 6 n and waits for the answer; keys typed meanwhile are kept for the decoder.
std::optional<CursorReport> TtyFrontend::AskCursorPosition() {
  SendToTerminal("\x1b[6n");
  std::string received;
  std::optional<CursorReport> report;
  const uint64_t deadline = Elapsed() + kAnswerWaitMs;
  for (uint64_t now = Elapsed(); !report && now < deadline; now = Elapsed()) {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(deadline - now)) <= 0) continue;
    char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    received.append(buf, static_cast<size_t>(n));
    report = TakeCursorReport(received);
  }
  decoder_.Feed(received);
  lastByteMs_ = Elapsed();
  return report;
}

// Waits up to timeoutMs for SIGWINCH and takes the new size.
void TtyFrontend::WaitForResize(int timeoutMs) {
  const uint64_t deadline = Elapsed() + static_cast<uint64_t>(timeoutMs);
  for (uint64_t now = Elapsed(); !g_resized && now < deadline; now = Elapsed()) {
    pollfd pfd{WakeFd(), POLLIN, 0};
    poll(&pfd, 1, static_cast<int>(deadline - now));
    DrainWakeUps();
  }
  if (g_resized) TakeNewSize();
}

void TtyFrontend::Close() {
  if (!screen_) return;
  RestoreCursor();
  // The rows the terminal had, where it gave us 25 at our asking.
  if (askedForRows_ && size_.rows == kTextRows && sizeAtStart_.rows != kTextRows &&
      sizeAtStart_.rows > 0)
    SendToTerminal(
        "\x1b[8;" + std::to_string(sizeAtStart_.rows) + ";" + std::to_string(size_.cols) + "t");
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  signal(SIGWINCH, SIG_DFL);
}

// Tells the terminal library the size the terminal has now.
void TtyFrontend::TakeNewSize() {
  g_resized = 0;
  size_ = CurrentSize();
  if (size_.cols > 0 && size_.rows > 0) resizeterm(size_.rows, size_.cols);
}

// After SIGWINCH: tells the terminal library the new size and forgets what is shown. True when
// the size changed.
bool TtyFrontend::HandleResize() {
  if (!g_resized) return false;
  TakeNewSize();
  werase(stdscr);
  clearok(curscr, TRUE);
  shown_.RepaintAll();
  tooSmall_ = !size_.Fits();
  if (tooSmall_) ShowTooSmall(size_);
  return true;
}

void TtyFrontend::ShowTooSmall(TermSize size) {
  werase(stdscr);
  std::vector<std::string> lines = TooSmallMessage(size);
  for (int row = 0; row < size.rows && row < static_cast<int>(lines.size()); ++row)
    mvwaddstr(stdscr, row, 0, lines[row].c_str());
  ShowCursorShape(0);
  cursorShape_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
}

void TtyFrontend::DrawCell(int index, const TermCell& cell) {
  wchar_t text[CCHARW_MAX + 1] = {};
  std::u32string cps = CodePoints(cell.glyph);
  for (size_t i = 0; i < cps.size() && i < CCHARW_MAX; ++i) text[i] = static_cast<wchar_t>(cps[i]);
  int pair = has_colors() ? alloc_pair(cell.fg, cell.bg) : 0;
  if (pair < 0) pair = 0;
  cchar_t cc;
  setcchar(&cc, text, CursesAttributes(cell), 0, &pair);
  mvwadd_wch(
      stdscr, size_.OriginRow() + index / kTextCols, size_.OriginCol() + index % kTextCols, &cc);
}

void TtyFrontend::PlaceCursor(const Machine& m) {
  int shape = CursorShape(m);
  if (shape != cursorShape_) {
    ShowCursorShape(shape);
    cursorShape_ = shape;
  }
  int row = size_.ShownRows() < kTextRows ? rowsShown_.TerminalRow(m.cursorRow) : m.cursorRow;
  if (shape != 0) wmove(stdscr, size_.OriginRow() + row, size_.OriginCol() + m.cursorCol);
}

void TtyFrontend::Present(Machine& m) {
  if (!screen_) return;
  HandleResize();
  if (tooSmall_) return;
  TermScreen next = ComposeTermScreen(m, colours_, widths_);
  rowsShown_ = ShortScreen{};
  if (size_.ShownRows() < kTextRows) {
    rowsShown_ = FitInto24Rows(next, CursorShape(m) != 0 ? m.cursorRow : -1);
    next = std::move(rowsShown_.cells);
  }
  for (int i : shown_.Changed(next))
    if (!next[i].glyph.empty()) DrawCell(i, next[i]);  // an empty cell is the wide glyph's half
  shown_.Flushed(std::move(next));
  PlaceCursor(m);
  wnoutrefresh(stdscr);
  doupdate();
}

// Reads what the terminal has sent. False when the terminal is gone.
bool TtyFrontend::ReadTerminal() {
  char buf[4096];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)));
  lastByteMs_ = Elapsed();
  return true;
}

void TtyFrontend::Decode(Machine& m) {
  bool idle = Elapsed() >= lastByteMs_ + kEscapeDelayMs;
  std::vector<TermEvent> events = decoder_.Take(idle);
  if (tooSmall_) {  // typed without seeing the screen: not taken, and the bell says so
    if (!events.empty()) beep();
    return;
  }
  int bells = m.BellCount();
  for (const TermEvent& e : events) ApplyTermEvent(m, e);
  if (m.BellCount() != bells) beep();  // a typed character that has no Shift-JIS code
}

bool TtyFrontend::WaitInput(Machine& m, int timeoutMs) {
  const bool forever = timeoutMs < 0;
  const uint64_t deadline = Elapsed() + (forever ? 0 : static_cast<uint64_t>(timeoutMs));
  const uint64_t inputsBefore = m.InputsReceived();
  for (;;) {
    DrainWakeUps();  // before the flags are looked at: a signal from now on ends the poll
    if (HandleResize()) Present(m);
    if (m.KeyQueued() || m.InputsReceived() != inputsBefore) return m.KeyQueued();
    if (TerminationRequested()) return false;
    uint64_t now = Elapsed();
    // An unfinished sequence is waited for until the escape delay has passed, whatever the
    // timeout, so that a lone ESC is always told from the start of a key sequence.
    int wait = -1;
    if (decoder_.Pending()) {
      uint64_t resolveAt = lastByteMs_ + kEscapeDelayMs;
      if (now >= resolveAt) {
        Decode(m);
        continue;
      }
      wait = static_cast<int>(resolveAt - now);
    } else if (!forever) {
      if (now >= deadline) return false;
      wait = static_cast<int>(deadline - now);
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    int ready = poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) return m.KeyQueued();
    if (ready > 0 && fds[0].revents != 0) {
      if (!ReadTerminal()) {
        raise(SIGHUP);  // the terminal closed: the program shuts down as on a hang-up
        return m.KeyQueued();
      }
      Decode(m);
    }
  }
}

void TtyFrontend::DiscardTypedAhead(Machine&) {
  char buf[4096];
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  while (
      poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) && read(STDIN_FILENO, buf, sizeof buf) > 0) {
  }
  decoder_.Clear();
}

void TtyFrontend::Suspend(Machine&) {
  if (!screen_) return;
  def_prog_mode();
  RestoreCursor();
  cursorShape_ = -1;
  endwin();
}

void TtyFrontend::Resume(Machine& m) {
  if (!screen_) return;
  reset_prog_mode();
  decoder_.Clear();
  g_resized = 1;  // the size may have changed while the child ran
  Present(m);
}

}  // namespace

std::unique_ptr<Frontend> MakeTty(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error =
        "Standard input and output must be a terminal (for scripted runs set "
        "PAVO_DISPLAY=headless).";
    return nullptr;
  }
  // A pseudo-terminal whose size nobody set; the terminal library would make one up.
  if (TermSize reported = CurrentSize(); reported.cols == 0 || reported.rows == 0) {
    error =
        "The terminal does not tell its size (it says 0 x 0). Set it, for example with "
        "\"stty rows 25 cols 80\", or start the program in a terminal window.";
    return nullptr;
  }
  if (!EnsureUtf8Ctype()) {
    error = "No UTF-8 locale is available; the terminal front end needs one (e.g. C.UTF-8).";
    return nullptr;
  }
  auto tty = std::make_unique<TtyFrontend>();
  if (!tty->Open(error)) return nullptr;
  return tty;
}

}  // namespace pf
