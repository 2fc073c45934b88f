#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/beeper.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace con {
namespace {

// Console state beyond what the machine holds (the cursor is the machine's).
struct State {
  int left = 1, top = 1, right = pf::kTextCols, bottom = pf::kTextRows;  // screen, 1-based
  uint16_t attr = 15;
  int pendingLead = -1;   // a lead byte whose trail byte has not been written yet
  bool inEscape = false;  // an escape sequence is being collected
  std::string escape;     // its bytes after the ESC
  int visibleShape = 2;   // the shape ESC [>5l brings back
  bool shift = false;     // SHIFT state of the last key byte
  std::optional<pf::MachineSnapshot> lastEmptyPoll;  // the machine at the last poll without a key
  long scrolledRows = 0;
};
State g_state;

pf::Machine& M() { return pf::CurrentMachine(); }

void MarkFkeyLineChange(bool shown) {
  M().fkeyLineShown = shown;
  M().DrawKeyLine();
}

void ScrollWindowUp() {
  ++g_state.scrolledRows;
  auto& text = M().text;
  for (int row = g_state.top - 1; row < g_state.bottom - 1; ++row)
    for (int col = g_state.left - 1; col < g_state.right; ++col)
      text.Set(col, row, text.Get(col, row + 1));
  pf::Cell blank{' ', 0, pf::AttrByteOf(g_state.attr), pf::kSingle};
  for (int col = g_state.left - 1; col < g_state.right; ++col)
    text.Set(col, g_state.bottom - 1, blank);
}

void LineFeed() {
  if (M().cursorRow + 1 >= g_state.bottom) {
    ScrollWindowUp();
    M().cursorRow = g_state.bottom - 1;
  } else {
    ++M().cursorRow;
  }
}

void NewLineAfterEdge() {
  M().cursorCol = g_state.left - 1;
  LineFeed();
}

// Writing over half of a two-column character leaves its other half as a blank.
void BreakWideCharAt(int col, int row) {
  auto& text = M().text;
  pf::Cell c = text.Get(col, row);
  if (c.kind == pf::kWideLeft && col + 1 < pf::kTextCols)
    text.Set(col + 1, row, pf::Cell{' ', 0, text.Get(col + 1, row).attr, pf::kSingle});
  if (c.kind == pf::kWideRight && col > 0)
    text.Set(col - 1, row, pf::Cell{' ', 0, text.Get(col - 1, row).attr, pf::kSingle});
}

void PutCharCells(uint8_t b1, uint8_t b2) {
  int width = b2 && pf::SjisColumns(b1, b2) == 2 ? 2 : 1;
  if (M().cursorCol + width > g_state.right) NewLineAfterEdge();
  int col = M().cursorCol, row = M().cursorRow;
  uint8_t attr = pf::AttrByteOf(g_state.attr);
  auto& text = M().text;
  for (int i = 0; i < width; ++i) BreakWideCharAt(col + i, row);
  if (width == 2) {
    text.Set(col, row, pf::Cell{b1, b2, attr, pf::kWideLeft});
    text.Set(col + 1, row, pf::Cell{b1, b2, attr, pf::kWideRight});
  } else {
    text.Set(col, row, pf::Cell{b1, b2, attr, b2 ? pf::kNarrowDbcs : pf::kSingle});
  }
  M().cursorCol += width;
  if (M().cursorCol >= g_state.right) NewLineAfterEdge();
}

// ESC [>1h / [>1l / [>5h / [>5l. Returns true while the byte belongs to such a sequence; a
// byte that cannot continue one ends the sequence (the ESC is dropped) and is written normally.
bool CollectEscape(uint8_t b) {
  static const std::string known[] = {"[>1h", "[>1l", "[>5h", "[>5l"};
  g_state.escape += static_cast<char>(b);
  for (const auto& k : known) {
    if (g_state.escape == k) {
      if (k == "[>1h") MarkFkeyLineChange(false);
      if (k == "[>1l") MarkFkeyLineChange(true);
      if (k == "[>5h") M().cursorShape = 0;
      if (k == "[>5l") M().cursorShape = g_state.visibleShape;
      g_state.inEscape = false;
      return true;
    }
    if (k.compare(0, g_state.escape.size(), g_state.escape) == 0) return true;
  }
  g_state.inEscape = false;
  return false;
}

void PutByte(uint8_t b) {
  if (g_state.inEscape && CollectEscape(b)) return;
  if (b == 0x1B && g_state.pendingLead < 0) {
    g_state.inEscape = true;
    g_state.escape.clear();
    return;
  }
  if (g_state.pendingLead >= 0) {
    uint8_t lead = static_cast<uint8_t>(g_state.pendingLead);
    g_state.pendingLead = -1;
    PutCharCells(lead, b);
    return;
  }
  switch (b) {
    case '\r': M().cursorCol = g_state.left - 1; return;
    case '\n': LineFeed(); return;
    case 0x07: Beep(); return;
    case 0x08:
      if (M().cursorCol > g_state.left - 1) --M().cursorCol;
      return;
    default: break;
  }
  if (pf::SjisIsLead(b)) {
    g_state.pendingLead = b;
    return;
  }
  PutCharCells(b, 0);
}

std::string Format(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string s(n > 0 ? n : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), n + 1, format, args);
  return s;
}

// Waits for a key byte for up to timeoutMs (-1: forever); true when one is queued.
bool AwaitKey(int timeoutMs) {
  if (M().KeyQueued()) return true;
  pf::Present();
  bool queued = pf::CurrentFrontend().WaitInput(M(), timeoutMs);
  if (pf::TerminationRequested()) pf::Exit(128 + pf::TerminationSignal(), true);
  return queued;
}

int TakeKey() {
  pf::KeyByte k = M().PopKey();
  g_state.shift = k.shift;
  return k.byte;
}

// A polling loop ("no byte: read again") that has changed nothing on the screen and not used
// the clock since its last empty poll can only be waiting for input: that poll sleeps until
// input arrives (or a signal ends the program) instead of waking up every few milliseconds.
// A poll that follows other work waits only briefly, so timed loops keep their pace.
constexpr int kPollMs = 20;

bool Poll() {
  bool idle = g_state.lastEmptyPoll && *g_state.lastEmptyPoll == M().Snapshot();
  if (AwaitKey(idle ? -1 : kPollMs)) {
    g_state.lastEmptyPoll.reset();
    return true;
  }
  g_state.lastEmptyPoll = M().Snapshot();
  return false;
}

}  // namespace

void TextMode() {
  g_state = State{};
  M().text.Clear();
  M().cursorCol = M().cursorRow = 0;
  M().DrawKeyLine();
}

void Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > pf::kTextCols || bottom > pf::kTextRows || left > right ||
      top > bottom)
    return;
  g_state.left = left;
  g_state.top = top;
  g_state.right = right;
  g_state.bottom = bottom;
  M().cursorCol = left - 1;
  M().cursorRow = top - 1;
}

void ClearWindow() {
  pf::Cell blank{' ', 0, pf::AttrByteOf(g_state.attr), pf::kSingle};
  for (int row = g_state.top - 1; row < g_state.bottom; ++row)
    for (int col = g_state.left - 1; col < g_state.right; ++col) M().text.Set(col, row, blank);
  M().cursorCol = g_state.left - 1;
  M().cursorRow = g_state.top - 1;
}

void GotoXY(int col, int row) {
  int c = g_state.left - 1 + col - 1, r = g_state.top - 1 + row - 1;
  if (col < 1 || row < 1 || c >= g_state.right || r >= g_state.bottom) return;
  M().cursorCol = c;
  M().cursorRow = r;
}

int WhereX() { return M().cursorCol - (g_state.left - 1) + 1; }
int WhereY() { return M().cursorRow - (g_state.top - 1) + 1; }

void SetAttr(uint16_t value) { g_state.attr = value; }
uint16_t Attr() { return g_state.attr; }

long ScrolledRows() { return g_state.scrolledRows; }

void Write(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) PutByte(static_cast<uint8_t>(bytes[i]));
}

void Puts(std::string_view s) { Write(s.data(), s.size()); }

void Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = Format(format, args);
  va_end(args);
  Puts(s);
}

void StdoutWrite(std::string_view s) {
  for (char c : s) {
    if (c == '\n') PutByte('\r');
    PutByte(static_cast<uint8_t>(c));
  }
}

void StdoutPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = Format(format, args);
  va_end(args);
  StdoutWrite(s);
}

void Beep() {
  M().Bell();
  pf::CurrentFrontend().BellRang(M());
}

void CursorType(int shape) {
  M().cursorShape = shape;
  if (shape != 0) g_state.visibleShape = shape;
}

int Getch() {
  while (!AwaitKey(-1)) {
  }
  return TakeKey();
}

int ReadNoWait() { return Poll() ? TakeKey() : -1; }

bool Kbhit() { return Poll(); }

bool MoreBytesWaiting() { return M().KeyQueued(); }

void FlushKeys() {
  pf::CurrentFrontend().DiscardTypedAhead(M());
  M().FlushKeys();
}

bool ShiftHeld() { return g_state.shift; }

RollKeys RollKeysPressed() { return {M().TakeRollUp(), M().TakeRollDown()}; }

}  // namespace con

namespace beeper {

void Sound(double frequency) {
  auto& m = pf::CurrentMachine();
  m.clockMs = pf::CurrentFrontend().NowMs(m);
  ++m.clockUses;
  m.ToneOn(frequency);
  pf::CurrentFrontend().ToneChanged(m);
}

void NoSound() { Sound(0); }

}  // namespace beeper
