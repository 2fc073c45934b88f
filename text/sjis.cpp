#include "text/sjis.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>

#include "text/utf8.h"

namespace text {
namespace {

// The code page's tables as the build machine's iconv has them (text/make_cp932_table.cpp).
#include "cp932_table.inc"

// The table's second column for a first column of key (sorted by it), or 0 for none.
template <size_t N>
uint16_t Lookup(const uint16_t (&table)[N][2], unsigned key) {
  const auto* found = std::lower_bound(std::begin(table), std::end(table), key,
      [](const uint16_t(&row)[2], unsigned wanted) { return row[0] < wanted; });
  return found != std::end(table) && (*found)[0] == key ? (*found)[1] : 0;
}

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr char32_t kHalfWidthMark = 0xFE00;           // after a character of rows 9 to 11
constexpr char32_t kFullWidthMark = 0xFE01;           // after a character of row 12

// Cell number 1-94 of a trail byte within its JIS row pair half.
int CellOfOddRow(uint8_t trail) { return trail <= 0x7E ? trail - 0x3F : trail - 0x40; }

// Row 10, cells 64-94: half-width forms of these katakana, which Unicode only has full-size.
constexpr const char* kRow10Tail[31] = {"ヰ", "ヱ", "ヮ", "ヵ", "ヶ", "ヴ", "ガ", "ギ", "グ", "ゲ",
    "ゴ", "ザ", "ジ", "ズ", "ゼ", "ゾ", "ダ", "ヂ", "ヅ", "デ", "ド", "バ", "パ", "ビ", "ピ", "ブ",
    "プ", "ベ", "ペ", "ボ", "ポ"};

// Row 11 outside the box-drawing block (0x8640-0x8642, 0x8690-0x869E).
constexpr const char* kRow11Marks[15] = {
    "’", "”", "‘", "“", "〔", "〕", "〈", "〉", "《", "》", "『", "』", "【", "】", "─"};

bool IsMachineRow(uint8_t lead) { return lead == 0x85 || lead == 0x86; }

// The machine's own rows 9 to 12 (0x8540-0x86FC), which no generic table holds.
std::string MachineRowChar(uint8_t lead, uint8_t trail) {
  if (lead == 0x85 && trail <= 0x9E) {  // row 9: half-width ASCII
    int cell = CellOfOddRow(trail);
    char c = static_cast<char>(0x20 + cell);
    if (c == '\\') return "¥";
    return std::string(1, c);
  }
  if (lead == 0x85) {  // row 10: half-width katakana
    int cell = trail - 0x9E;
    if (cell <= 63) return Utf8Of(0xFF61 + cell - 1);
    return kRow10Tail[cell - 64];
  }
  if (trail <= 0x9E) {  // row 11: half-width box drawing
    if (trail == 0x40) return " ";
    if (trail == 0x41) return "〝";
    if (trail == 0x42) return "〟";
    if (trail <= 0x7E) return Utf8Of(0x2500 + trail - 0x43);
    if (trail <= 0x8F) return Utf8Of(0x2500 + trail - 0x44);
    return kRow11Marks[trail - 0x90];
  }
  // row 12: full-width box drawing
  if (trail >= 0xA2 && trail <= 0xED) return Utf8Of(0x2500 + trail - 0xA2);
  return " ";
}

std::string ConvertChar(uint8_t b1, uint8_t b2) {
  if (b2 == 0 && !SjisIsLead(b1)) {
    if (b1 < 0x80) return std::string(1, static_cast<char>(b1));
    if (b1 >= 0xA1 && b1 <= 0xDF) return Utf8Of(0xFF61 + b1 - 0xA1);
    return "";
  }
  if (!SjisIsLead(b1) || !SjisIsTrail(b2)) return "";
  if (IsMachineRow(b1)) return MachineRowChar(b1, b2);
  const uint16_t codePoint = Lookup(kCp932Pairs, b1 << 8 | b2);
  return codePoint == 0 ? "" : Utf8Of(codePoint);
}

// Texts of at most four bytes, made once for each key and read afterwards without a lock (the
// front ends ask for the same characters on every frame, the tools convert whole tables, from
// several threads at once). A slot holds the bytes and the length plus one, 0 while the text
// is not made; two threads that make the same text store the same slot. The slots start as
// zeros and untouched ones take no memory.
template <size_t Keys>
class ShortTexts {
 public:
  // Appends the text of key to out, made by make() the first time; false for an empty text.
  template <typename Make>
  bool AppendTo(size_t key, const Make& make, std::string& out) {
    uint64_t slot = slots_[key].load(std::memory_order_acquire);
    if (slot == 0) {
      const std::string text = make();
      if (text.size() > kMostBytes) {  // no text of these tables, but it would be kept whole
        out += text;
        return true;
      }
      slot = Pack(text);
      slots_[key].store(slot, std::memory_order_release);
    }
    char bytes[kMostBytes];
    std::memcpy(bytes, &slot, kMostBytes);
    const size_t length = (slot >> 32) - 1;
    out.append(bytes, length);
    return length > 0;
  }

 private:
  static constexpr size_t kMostBytes = 4;
  static uint64_t Pack(const std::string& text) {
    uint32_t bytes = 0;
    std::memcpy(&bytes, text.data(), text.size());
    return (uint64_t{text.size() + 1} << 32) | bytes;
  }
  std::array<std::atomic<uint64_t>, Keys> slots_{};
};

// The UTF-8 text of each Shift-JIS code (b1 << 8 | b2; at most 3 bytes, every character of the
// code page and of the machine's rows being in the Basic Multilingual Plane).
constinit ShortTexts<65536> g_utf8OfCode;

bool AppendCharUtf8(uint8_t b1, uint8_t b2, std::string& out) {
  return g_utf8OfCode.AppendTo((b1 << 8) | b2, [b1, b2] { return ConvertChar(b1, b2); }, out);
}

// The mark that follows a machine-row character in reversible text.
char32_t MarkOf(uint8_t lead, uint8_t trail) {
  return SjisColumns(lead, trail) == 1 ? kHalfWidthMark : kFullWidthMark;
}

// Every marked machine-row character and its code. Where two codes show the same character
// (the bar at 86 9E and the line at 86 43, the blank cells of row 12), the lower code is the one
// read back.
const std::map<std::string, std::string, std::less<>>& MarkedMachineChars() {
  static const auto table = [] {
    std::map<std::string, std::string, std::less<>> codes;
    for (unsigned lead = 0x85; lead <= 0x86; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (!SjisIsTrail(static_cast<uint8_t>(trail))) continue;
        const auto b1 = static_cast<uint8_t>(lead), b2 = static_cast<uint8_t>(trail);
        codes.emplace(MachineRowChar(b1, b2) + Utf8Of(MarkOf(b1, b2)),
            std::string{static_cast<char>(b1), static_cast<char>(b2)});
      }
    return codes;
  }();
  return table;
}

bool IsMark(const Utf8Char& c) {
  return c.valid && (c.codePoint == kHalfWidthMark || c.codePoint == kFullWidthMark);
}

// A machine-row character with its mark at the start of utf8 (whose first character is c): its
// code appended to out, and the bytes taken; 0 for anything else.
size_t MachineRowCode(std::string_view utf8, const Utf8Char& c, std::string& out) {
  if (!c.valid || c.length == utf8.size()) return 0;
  const Utf8Char next = FirstUtf8Char(utf8.substr(c.length));
  if (!IsMark(next)) return 0;
  const auto& marked = MarkedMachineChars();
  const auto found = marked.find(utf8.substr(0, c.length + next.length));
  if (found == marked.end()) return 0;
  out += found->second;
  return c.length + next.length;
}

// The bytes below 0x80 from `at` on, eight at a time while they last.
size_t AsciiRun(std::string_view s, size_t at) {
  size_t end = at;
  for (uint64_t word; end + sizeof word <= s.size(); end += sizeof word) {
    std::memcpy(&word, s.data() + end, sizeof word);
    if (word & 0x8080808080808080u) break;
  }
  while (end < s.size() && static_cast<uint8_t>(s[end]) < 0x80) ++end;
  return end - at;
}

// The code at s[i] (a byte of 0x80 or more, and the trail byte of a pair) appended as UTF-8,
// U+FFFD for a byte that is no code; returns the bytes taken.
size_t AppendCodeUtf8(std::string_view s, size_t i, bool marked, std::string& out) {
  const auto b = static_cast<uint8_t>(s[i]);
  if (SjisIsLead(b) && i + 1 < s.size()) {
    const auto trail = static_cast<uint8_t>(s[i + 1]);
    if (AppendCharUtf8(b, trail, out)) {
      if (marked && IsMachineRow(b)) out += Utf8Of(MarkOf(b, trail));
      return 2;
    }
  } else if (!SjisIsLead(b) && AppendCharUtf8(b, 0, out)) {
    return 1;
  }
  out += kReplacement;
  return 1;
}

void AppendUtf8(std::string_view s, bool marked, std::string& out) {
  for (size_t i = 0; i < s.size();) {
    const size_t run = AsciiRun(s, i);  // ASCII stands for itself
    out.append(s.data() + i, run);
    i += run;
    if (i < s.size()) i += AppendCodeUtf8(s, i, marked, out);
  }
}

std::string ToUtf8(std::string_view s, bool marked) {
  std::string out;
  out.reserve(s.size());
  AppendUtf8(s, marked, out);
  return out;
}

// The Shift-JIS code of one character that is not a marked machine-row one, appended; '?'
// and false when it has none.
bool AppendCharSjis(const Utf8Char& c, std::string& out) {
  if (c.valid && c.codePoint < 0x80) {
    out += static_cast<char>(c.codePoint);
    return true;
  }
  // The code page has codes only for characters of the Basic Multilingual Plane.
  const uint16_t code =
      c.valid && c.codePoint <= 0xFFFF ? Lookup(kCp932OfCharacter, c.codePoint) : 0;
  if (code == 0) {
    out += '?';
    return false;
  }
  if (code > 0xFF) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
  return true;
}

}  // namespace

int SjisWidth(std::string_view s) {
  int width = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (SjisIsLead(b) && i + 1 < s.size()) {
      width += SjisColumns(b, static_cast<uint8_t>(s[i + 1]));
      ++i;
    } else {
      ++width;
    }
  }
  return width;
}

std::string SjisCut(std::string_view sjis, size_t width) {
  size_t end = 0;
  while (end < sjis.size()) {
    size_t length = SjisIsLead(static_cast<uint8_t>(sjis[end])) ? 2 : 1;
    if (end + length > width || end + length > sjis.size()) break;
    end += length;
  }
  return std::string(sjis.substr(0, end));
}

std::string SjisFit(std::string_view sjis, size_t width) {
  std::string text = SjisCut(sjis, width);
  text.resize(width, ' ');
  return text;
}

std::string Sjis(std::string_view utf8) {
  std::string out;
  Utf8ToSjis(utf8, out);
  return out;
}

std::string SjisCharToUtf8(uint8_t b1, uint8_t b2) {
  std::string out;
  AppendCharUtf8(b1, b2, out);
  return out;
}

std::string SjisToUtf8(std::string_view sjis) { return ToUtf8(sjis, false); }

std::string SjisToReversibleUtf8(std::string_view sjis) { return ToUtf8(sjis, true); }

void AppendReversibleUtf8(std::string_view sjis, std::string& out) { AppendUtf8(sjis, true, out); }

bool Utf8ToSjis(std::string_view utf8, std::string& out) {
  bool ok = true;
  for (size_t i = 0; i < utf8.size();) {
    // ASCII stands for itself, but for the last character of a run that more text follows:
    // with a mark after it, it is a character of the machine's row 9.
    size_t run = AsciiRun(utf8, i);
    if (run > 0 && i + run < utf8.size()) --run;
    out.append(utf8.data() + i, run);
    i += run;
    if (i == utf8.size()) break;
    const Utf8Char c = FirstUtf8Char(utf8.substr(i));
    if (size_t taken = MachineRowCode(utf8.substr(i), c, out)) {
      i += taken;
      continue;
    }
    ok = AppendCharSjis(c, out) && ok;
    i += c.length;
  }
  return ok;
}

}  // namespace text
