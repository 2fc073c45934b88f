#include "platform/frontend/tty_keys.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/sjis.h"
#include "text/utf8.h"

namespace pf {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kLongestSequence = 32;

// The keys a terminal can name in an escape sequence, and what each is on the machine.
struct KeyTarget {
  bool isPhys;
  PhysKey phys;  // isPhys
  uint8_t byte;  // otherwise: the byte the key types
};
constexpr KeyTarget Phys(PhysKey k) { return {true, k, 0}; }
constexpr KeyTarget Byte(uint8_t b) { return {false, PhysKey::kF1, b}; }

// Page Down moves forward (ROLL UP), Page Up back (ROLL DOWN); End is the HELP key.
constexpr KeyTarget kPageUp = Phys(PhysKey::kRollDown);
constexpr KeyTarget kPageDown = Phys(PhysKey::kRollUp);
constexpr KeyTarget kHome = Phys(PhysKey::kHomeClr);
constexpr KeyTarget kEnd = Phys(PhysKey::kHelp);

// CSI sequences: ESC '[' parameters final. `number` is the first parameter (0 when absent; for
// the letter finals a 1 counts as absent, as in ESC [ 1 ; 2 A), the second parameter the
// modifier (2 = SHIFT, with further bits for Alt and Ctrl).
struct CsiEntry {
  char final;
  int number;
  KeyTarget target;
  bool shift;  // the sequence itself means SHIFT (rxvt's ESC [ a)
};
constexpr CsiEntry kCsiTable[] = {
    {'A', 0, Phys(PhysKey::kUp), false},
    {'B', 0, Phys(PhysKey::kDown), false},
    {'C', 0, Phys(PhysKey::kRight), false},
    {'D', 0, Phys(PhysKey::kLeft), false},
    {'a', 0, Phys(PhysKey::kUp), true},
    {'b', 0, Phys(PhysKey::kDown), true},
    {'c', 0, Phys(PhysKey::kRight), true},
    {'d', 0, Phys(PhysKey::kLeft), true},
    {'H', 0, kHome, false},
    {'F', 0, kEnd, false},
    {'Z', 0, Byte(0x09), true},  // SHIFT+TAB
    {'P', 0, Phys(PhysKey::kF1), false},
    {'Q', 0, Phys(PhysKey::kF2), false},
    {'R', 0, Phys(PhysKey::kF3), false},
    {'S', 0, Phys(PhysKey::kF4), false},
    {'~', 1, kHome, false},
    {'~', 2, Phys(PhysKey::kIns), false},
    {'~', 3, Phys(PhysKey::kDel), false},
    {'~', 4, kEnd, false},
    {'~', 5, kPageUp, false},
    {'~', 6, kPageDown, false},
    {'~', 7, kHome, false},
    {'~', 8, kEnd, false},
    {'~', 11, Phys(PhysKey::kF1), false},
    {'~', 12, Phys(PhysKey::kF2), false},
    {'~', 13, Phys(PhysKey::kF3), false},
    {'~', 14, Phys(PhysKey::kF4), false},
    {'~', 15, Phys(PhysKey::kF5), false},
    {'~', 17, Phys(PhysKey::kF6), false},
    {'~', 18, Phys(PhysKey::kF7), false},
    {'~', 19, Phys(PhysKey::kF8), false},
    {'~', 20, Phys(PhysKey::kF9), false},
    {'~', 21, Phys(PhysKey::kF10), false},
};

// SS3 sequences: ESC 'O' [modifier] final (the cursor keys in application mode, F1-F4).
struct Ss3Entry {
  char final;
  KeyTarget target;
};
constexpr Ss3Entry kSs3Table[] = {
    {'A', Phys(PhysKey::kUp)}, {'B', Phys(PhysKey::kDown)}, {'C', Phys(PhysKey::kRight)},
    {'D', Phys(PhysKey::kLeft)}, {'H', kHome}, {'F', kEnd}, {'P', Phys(PhysKey::kF1)},
    {'Q', Phys(PhysKey::kF2)}, {'R', Phys(PhysKey::kF3)}, {'S', Phys(PhysKey::kF4)},
    {'M', Byte(0x0D)},  // keypad Enter
};

// The Linux console's F1-F5: ESC '[' '[' 'A' ... 'E'.
constexpr PhysKey kLinuxConsoleF[] = {
    PhysKey::kF1, PhysKey::kF2, PhysKey::kF3, PhysKey::kF4, PhysKey::kF5};

// The result of looking at the start of the buffer.
struct Parsed {
  enum Status { kComplete, kIncomplete } status = kIncomplete;
  size_t length = 0;  // bytes taken (kComplete)
  TermEvent event;
};

Parsed Complete(size_t length, TermEvent e) {
  return Parsed{Parsed::kComplete, length, std::move(e)};
}
Parsed Incomplete() { return Parsed{}; }

TermEvent BytesEvent(std::string bytes, bool shift = false) {
  TermEvent e;
  e.kind = TermEvent::Kind::kBytes;
  e.bytes = std::move(bytes);
  e.shift = shift;
  return e;
}

TermEvent EventOf(const KeyTarget& t, bool shift) {
  if (!t.isPhys) return BytesEvent(std::string(1, static_cast<char>(t.byte)), shift);
  TermEvent e;
  e.kind = TermEvent::Kind::kPhysKey;
  e.key = t.phys;
  e.shift = shift;
  // SHIFT+HOME/CLR has an entry of its own in the table.
  if (shift && t.phys == PhysKey::kHomeClr) e.key = PhysKey::kShiftHomeClr;
  return e;
}

// Modifier parameter of xterm's sequences: 1 + (1 SHIFT, 2 Alt, 4 Ctrl, 8 Meta).
bool ShiftInModifier(int modifier) { return modifier >= 2 && ((modifier - 1) & 1) != 0; }

// A Unicode character typed as such: its Shift-JIS bytes, or a beep when it has none.
TermEvent CharacterEvent(std::string_view utf8, bool shift) {
  std::string sjis;
  if (!Utf8ToSjis(utf8, sjis)) {
    TermEvent e;
    e.kind = TermEvent::Kind::kBeep;
    return e;
  }
  return BytesEvent(sjis, shift);
}

// The byte a plain key gives: DEL and BS are both Backspace (0x08), the rest as it is.
TermEvent PlainByteEvent(uint8_t b, bool shift) {
  if (b == 0x7F) b = 0x08;
  return BytesEvent(std::string(1, static_cast<char>(b)), shift);
}

// A key reported by its character code with modifiers: xterm's ESC [ 27 ; mod ; code ~ and the
// ESC [ code ; mod u form (this is how a terminal can tell SHIFT+Return from Return).
TermEvent CodedKeyEvent(uint32_t code, int modifier) {
  bool shift = ShiftInModifier(modifier);
  if (code < 0x80) return PlainByteEvent(static_cast<uint8_t>(code), shift);
  if (code > 0x10FFFF) return TermEvent{};
  return CharacterEvent(Utf8Of(code), shift);
}

// Parameters of a CSI sequence: up to three numbers separated by ';'. False when the sequence
// has a private marker or other bytes that no key sequence uses.
bool ParseCsiParams(std::string_view params, std::array<int, 3>& out, int& count) {
  out = {0, 0, 0};
  count = params.empty() ? 0 : 1;
  for (char c : params) {
    if (c == ';') {
      if (count == 3) return false;
      ++count;
    } else if (c >= '0' && c <= '9') {
      int& n = out[count - 1];
      if (n > 100000) return false;
      n = n * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

TermEvent CsiEvent(std::string_view params, char final) {
  std::array<int, 3> p;
  int count;
  if (!ParseCsiParams(params, p, count)) return TermEvent{};
  if (final == '~' && p[0] == 27 && count == 3) return CodedKeyEvent(p[2], p[1]);
  if (final == 'u' && count >= 1) return CodedKeyEvent(p[0], p[1]);
  int number = (final != '~' && p[0] == 1) ? 0 : p[0];
  for (const CsiEntry& e : kCsiTable)
    if (e.final == final && e.number == number)
      return EventOf(e.target, e.shift || ShiftInModifier(p[1]));
  return TermEvent{};
}

// ESC '[' ...: parameters 0x30-0x3F, intermediates 0x20-0x2F, a final byte 0x40-0x7E.
Parsed ParseCsi(std::string_view buf) {
  if (buf.size() < 3) return Incomplete();
  if (buf[2] == '[') {  // the Linux console's F1-F5
    if (buf.size() < 4) return Incomplete();
    int index = buf[3] - 'A';
    if (index >= 0 && index < 5) return Complete(4, EventOf(Phys(kLinuxConsoleF[index]), false));
    return Complete(4, TermEvent{});
  }
  size_t i = 2;
  while (i < buf.size() && buf[i] >= 0x30 && buf[i] <= 0x3F) ++i;
  size_t paramsEnd = i;
  while (i < buf.size() && buf[i] >= 0x20 && buf[i] <= 0x2F) ++i;
  if (i == buf.size()) return Incomplete();
  uint8_t final = static_cast<uint8_t>(buf[i]);
  if (final < 0x40 || final > 0x7E) return Complete(i, TermEvent{});  // broken off: drop it
  if (paramsEnd != i) return Complete(i + 1, TermEvent{});  // intermediates: no key uses them
  return Complete(i + 1, CsiEvent(buf.substr(2, paramsEnd - 2), static_cast<char>(final)));
}

// ESC 'O' [modifier digits] final.
Parsed ParseSs3(std::string_view buf) {
  size_t i = 2;
  int modifier = 0;
  while (i < buf.size() && buf[i] >= '0' && buf[i] <= '9' && i < 4)
    modifier = modifier * 10 + (buf[i++] - '0');
  if (i == buf.size()) return Incomplete();
  for (const Ss3Entry& e : kSs3Table)
    if (e.final == buf[i]) return Complete(i + 1, EventOf(e.target, ShiftInModifier(modifier)));
  return Complete(i + 1, TermEvent{});
}

TermEvent EscKey() { return BytesEvent("\x1b"); }

Parsed ParseEscape(std::string_view buf) {
  if (buf.size() < 2) return Incomplete();
  if (buf[1] == '[') return ParseCsi(buf);
  if (buf[1] == 'O') return ParseSs3(buf);
  // ESC and another byte (Alt+key): the ESC key; the byte is decoded next on its own, so the
  // program sees ESC with more waiting, as for any multi-byte key.
  return Complete(1, EscKey());
}

// A character as text/utf8.h cuts it; bytes that are no character are dropped, and the first
// bytes of one wait for the rest.
Parsed ParseUtf8(std::string_view buf) {
  const text::Utf8Char c = text::FirstUtf8Char(buf);
  if (c.cutOff) return Incomplete();
  if (!c.valid) return Complete(c.length, TermEvent{});  // not UTF-8: dropped
  return Complete(c.length, CharacterEvent(buf.substr(0, c.length), false));
}

Parsed ParseOne(std::string_view buf) {
  uint8_t b = static_cast<uint8_t>(buf[0]);
  if (b == kEsc) return ParseEscape(buf);
  if (b < 0x80) return Complete(1, PlainByteEvent(b, false));
  return ParseUtf8(buf);
}

// What the start of an unfinished sequence means once nothing more comes.
Parsed ResolveUnfinished(std::string_view buf) {
  if (static_cast<uint8_t>(buf[0]) == kEsc) return Complete(1, EscKey());
  return Complete(buf.size(), TermEvent{});  // the first bytes of a UTF-8 character
}

// The number at bytes[pos...] (at most five digits); pos moves past it. -1 when none is there.
int TakeNumber(std::string_view bytes, size_t& pos) {
  size_t start = pos;
  int n = 0;
  while (pos < bytes.size() && pos - start < 5 && bytes[pos] >= '0' && bytes[pos] <= '9')
    n = n * 10 + (bytes[pos++] - '0');
  return pos == start ? -1 : n;
}

}  // namespace

std::optional<CursorReport> TakeCursorReport(std::string& bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t pos = at + 2;
    int row = TakeNumber(bytes, pos);
    if (row < 0 || pos >= bytes.size() || bytes[pos] != ';') continue;
    ++pos;
    int col = TakeNumber(bytes, pos);
    if (col < 0 || pos >= bytes.size() || bytes[pos] != 'R') continue;
    bytes.erase(at, pos + 1 - at);
    return CursorReport{row, col};
  }
  return std::nullopt;
}

void ApplyTermEvent(Machine& m, const TermEvent& e) {
  switch (e.kind) {
    case TermEvent::Kind::kPhysKey: m.PressKey(e.key, e.shift); break;
    case TermEvent::Kind::kBytes: m.PushBytes(e.bytes, e.shift); break;
    case TermEvent::Kind::kBeep: m.Bell(); break;
    case TermEvent::Kind::kNone: break;
  }
}

std::vector<TermEvent> TermKeyDecoder::Take(bool idle) {
  std::vector<TermEvent> events;
  size_t pos = 0;
  while (pos < buffer_.size()) {
    std::string_view rest = std::string_view(buffer_).substr(pos);
    // A sequence is looked at only as far as the longest key's, so that what follows it (and
    // where the reads happened to end) cannot change what it means.
    std::string_view window = rest.substr(0, kLongestSequence);
    Parsed p = ParseOne(window);
    if (p.status == Parsed::kIncomplete) {
      // No key sequence is this long: a terminal that stopped half-way.
      if (!idle && window.size() < kLongestSequence) break;
      p = ResolveUnfinished(window);
    }
    if (p.event.kind != TermEvent::Kind::kNone) events.push_back(std::move(p.event));
    pos += p.length;
  }
  buffer_.erase(0, pos);
  return events;
}

}  // namespace pf
