// Fuzzes the terminal's key decoder with what a terminal or a paste may send, read in pieces of
// any size, the terminal resized between them. The input is a list of steps, each a control
// byte and the piece of terminal bytes it names:
//   bits 0-5  length of the piece (0-63 bytes, fewer at the end of the input)
//   bits 6-7  0: the piece is read, then the decoder is asked for complete keys
//             1: the same, then the escape delay passes (unfinished sequences resolve)
//             2: the terminal is resized first (to 80 x 25, 80 x 24 or too small, in turn), and
//                the screen is laid out for the new size
//             3: the piece is first searched for a cursor position report, as at start
// Checked besides crashes and undefined behaviour: the keys do not depend on where the bytes
// were split (the same bytes read at once give the same keys), every key is one the machine
// can take, and a cursor position report is taken out as one contiguous run of bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/tty_cells.h"
#include "platform/frontend/tty_keys.h"
#include "platform/machine.h"

namespace {

using pf::TermEvent;

bool SameEvent(const TermEvent& a, const TermEvent& b) {
  return a.kind == b.kind && a.shift == b.shift && a.bytes == b.bytes &&
         (a.kind != TermEvent::Kind::kPhysKey || a.key == b.key);
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// The keys of bytes read at once, the escape delay passed at the end.
std::vector<TermEvent> DecodedAtOnce(const std::string& bytes) {
  pf::TermKeyDecoder decoder;
  decoder.Feed(bytes);
  return decoder.Take(true);
}

// Whether text is a cursor position report: ESC [ digits ; digits R.
bool IsCursorReport(std::string_view text) {
  if (text.size() < 6 || text.substr(0, 2) != "\x1b[" || text.back() != 'R') return false;
  std::string_view numbers = text.substr(2, text.size() - 3);
  size_t semicolon = numbers.find(';');
  auto digits = [](std::string_view d) {
    return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return semicolon != std::string_view::npos && digits(numbers.substr(0, semicolon)) &&
         digits(numbers.substr(semicolon + 1));
}

// The piece is what was left with one report put back somewhere.
void CheckCursorReport(const std::string& piece, const std::string& rest) {
  Check(piece.size() > rest.size());
  const size_t removed = piece.size() - rest.size();
  bool found = false;
  for (size_t at = 0; at <= rest.size() && !found; ++at)
    found = piece.compare(0, at, rest, 0, at) == 0 &&
            piece.compare(at + removed, std::string::npos, rest, at) == 0 &&
            IsCursorReport(std::string_view(piece).substr(at, removed));
  Check(found);
}

enum class Size { kFull, kShort, kTooSmall };

// The screen the front end would show for the size; its cell count is checked.
void LayOut(const pf::Machine& machine, Size size) {
  if (size == Size::kTooSmall) return;
  pf::TermScreen screen = pf::ComposeTermScreen(machine, pf::TermColours(256));
  if (size == Size::kShort) screen = pf::FitInto24Rows(screen, machine.cursorRow).cells;
  Check(
      screen.size() ==
      static_cast<size_t>(pf::kTextCols * (size == Size::kShort ? pf::kShortRows : pf::kTextRows)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pf::Machine machine;
  static const bool locale = pf::EnsureUtf8Ctype();
  Check(locale);
  FuzzedDataProvider input(data, size);
  pf::TermKeyDecoder decoder;
  std::vector<TermEvent> events;  // since the last time the escape delay passed
  std::string bytes;              // read since then
  Size screen = Size::kFull;
  auto compareWithReadingAtOnce = [&] {
    std::vector<TermEvent> once = DecodedAtOnce(bytes);
    Check(once.size() == events.size());
    for (size_t i = 0; i < once.size(); ++i) Check(SameEvent(once[i], events[i]));
    events.clear();
    bytes.clear();
  };
  while (input.remaining_bytes() > 0) {
    const uint8_t control = input.ConsumeIntegral<uint8_t>();
    std::string piece = input.ConsumeBytesAsString(control & 0x3F);
    const int kind = control >> 6;
    if (kind == 2) {
      screen = static_cast<Size>((static_cast<int>(screen) + 1) % 3);
      LayOut(machine, screen);
    }
    if (kind == 3) {
      std::string rest = piece;
      if (pf::TakeCursorReport(rest)) CheckCursorReport(piece, rest);
      piece = rest;
    }
    decoder.Feed(piece);
    bytes += piece;
    const bool idle = kind == 1;
    for (TermEvent& e : decoder.Take(idle)) {
      Check(e.kind != TermEvent::Kind::kNone);
      Check(e.kind != TermEvent::Kind::kBytes || !e.bytes.empty());
      if (screen != Size::kTooSmall) pf::ApplyTermEvent(machine, e);  // keys wait while too small
      events.push_back(std::move(e));
    }
    if (idle) {
      Check(!decoder.Pending());
      compareWithReadingAtOnce();
    }
  }
  for (TermEvent& e : decoder.Take(true)) events.push_back(std::move(e));
  compareWithReadingAtOnce();
  machine.FlushKeys();
  machine.TakeRollUp();
  machine.TakeRollDown();
  return 0;
}
