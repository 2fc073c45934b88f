/*
 * Converts between Shift-JIS and UTF-8 one character at a time, and measures and cuts Shift-JIS
 * text by its lead bytes. Toward UTF-8, text goes through CachedChar, which has ConvertChar fill a
 * slot at its first use; single bytes are worked out by arithmetic, lead bytes 0x85 and 0x86 by
 * the machine's own rows, and the other pairs by iconv. Along that path an empty string means that
 * the code has no character. Toward Shift-JIS, Utf8ToSjis splits the input by its first bytes and
 * hands each non-ASCII piece to iconv.
 */
#include "platform/sjis.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace pf {
namespace {

// One conversion descriptor per direction, opened at first use.
class Converter {
 public:
  // A failed iconv_open yields -1; Convert then returns false for any input and the destructor has
  // nothing to close.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  // Converts all of in; false when some part could not be converted.
  bool Convert(std::string_view in, std::string& out) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    // Puts the descriptor back into its initial state, since an earlier conversion may have
    // stopped halfway.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[64];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, dst - buffer);
      // E2BIG only means that the buffer is full: its bytes are already appended and the loop goes
      // on with the rest. After any other error, out keeps what was converted so far.
      if (r == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// Reached only through ConvertChar, which CachedChar runs under its lock, so one thread at a time
// uses this descriptor.
Converter& FromCp932() {
  static Converter c("UTF-8", "CP932");
  return c;
}
Converter& ToCp932() {
  static Converter c("CP932", "UTF-8");
  return c;
}

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Cell number 1-94 of a trail byte within its JIS row pair half.
int CellOfOddRow(uint8_t trail) { return trail <= 0x7E ? trail - 0x3F : trail - 0x40; }

// Row 10, cells 64-94: half-width forms of these katakana, which Unicode only has full-size.
constexpr const char* kRow10Tail[31] = {
    "ヰ", "ヱ", "ヮ", "ヵ", "ヶ", "ヴ", "ガ", "ギ", "グ", "ゲ", "ゴ", "ザ", "ジ", "ズ", "ゼ", "ゾ",
    "ダ", "ヂ", "ヅ", "デ", "ド", "バ", "パ", "ビ", "ピ", "ブ", "プ", "ベ", "ペ", "ボ", "ポ"};

// Row 11 outside the box-drawing block (0x8640-0x8642, 0x8690-0x869E).
constexpr const char* kRow11Marks[15] = {"’", "”", "‘", "“", "〔", "〕", "〈", "〉",
                                         "《", "》", "『", "』", "【", "】", "─"};

// The machine's own rows 9 to 12 (0x8540-0x86FC), which no generic table holds.
std::string MachineRowChar(uint8_t lead, uint8_t trail) {
  if (lead == 0x85 && trail <= 0x9E) {  // row 9: half-width ASCII
    // Cells 1 to 94 map to 0x21 to 0x7E: trail 0x60 is cell 33 and gives 0x41, 'A'.
    int cell = CellOfOddRow(trail);
    char c = static_cast<char>(0x20 + cell);
    if (c == '\\') return "¥";
    return std::string(1, c);
  }
  if (lead == 0x85) {  // row 10: half-width katakana
    // Trail 0x9F is cell 1 and gives U+FF61, 0xDD is cell 63 and gives U+FF9F; from 0xDE on the
    // table takes over, ending with 0xFC at index 30.
    int cell = trail - 0x9E;
    if (cell <= 63) return Utf8Of(0xFF61 + cell - 1);
    return kRow10Tail[cell - 64];
  }
  if (trail <= 0x9E) {  // row 11: half-width box drawing
    if (trail == 0x40) return " ";
    if (trail == 0x41) return "〝";
    if (trail == 0x42) return "〟";
    if (trail <= 0x7E) return Utf8Of(0x2500 + trail - 0x43);
    // 0x7F is no trail byte, so the offset grows by one after it: 0x7E gives U+253B and 0x80 gives
    // U+253C.
    if (trail <= 0x8F) return Utf8Of(0x2500 + trail - 0x44);
    return kRow11Marks[trail - 0x90];
  }
  // row 12: full-width box drawing
  if (trail >= 0xA2 && trail <= 0xED) return Utf8Of(0x2500 + trail - 0xA2);
  // Row 12 codes outside the drawing block, and the trails 0x9F to 0xA1 before it, show as a
  // space.
  return " ";
}

bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

std::string ConvertChar(uint8_t b1, uint8_t b2) {
  if (b2 == 0 && !SjisIsLead(b1)) {
    if (b1 < 0x80) return std::string(1, static_cast<char>(b1));
    // Half-width katakana lie in the same order in both codes: 0xB1 gives U+FF71.
    if (b1 >= 0xA1 && b1 <= 0xDF) return Utf8Of(0xFF61 + b1 - 0xA1);
    return "";
  }
  // A lead byte passed alone has b2 = 0, which is no trail byte, so it ends here as well.
  if (!SjisIsLead(b1) || !IsTrail(b2)) return "";
  // Must come before iconv, so that these rows follow the machine's own tables.
  if (b1 == 0x85 || b1 == 0x86) return MachineRowChar(b1, b2);
  std::string out;
  char pair[2] = {static_cast<char>(b1), static_cast<char>(b2)};
  if (!FromCp932().Convert(std::string_view(pair, 2), out)) return "";
  return out;
}

}  // namespace

// Picks the shortest form for the code point, six bits to each continuation byte: U+FF71 becomes
// EF BD B1.
std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Counts columns, not bytes: the pair 0x85 0x60 is two bytes long but takes one column.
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
    // With width 2, "A" followed by a double-byte character is cut to "A", and SjisFit then adds
    // one space. A lone lead byte at the end is dropped too.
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

namespace {

// The UTF-8 text of every code, made once: the front ends ask for the same characters on every
// frame and the tools convert whole tables, from several threads at once (a text is made under
// the lock and never changes afterwards).
const std::string& CachedChar(uint8_t b1, uint8_t b2) {
  static const auto cache = std::make_unique<std::array<std::string, 65536>>();
  static const auto known = std::make_unique<std::array<std::atomic<bool>, 65536>>();
  static std::mutex making;
  unsigned key = (b1 << 8) | b2;
  // The acquire pairs with the release store below: a thread that sees the flag set also sees the
  // finished text, and can read it without the lock.
  if (!(*known)[key].load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(making);
    // Another thread may have made the text while this one waited for the lock.
    if (!(*known)[key].load(std::memory_order_relaxed)) {
      (*cache)[key] = ConvertChar(b1, b2);
      (*known)[key].store(true, std::memory_order_release);
    }
  }
  return (*cache)[key];
}

}  // namespace

std::string SjisCharToUtf8(uint8_t b1, uint8_t b2) { return CachedChar(b1, b2); }

std::string SjisToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {  // ASCII stands for itself
      out += static_cast<char>(b);
      continue;
    }
    const std::string* c = nullptr;
    if (SjisIsLead(b) && i + 1 < s.size()) {
      c = &CachedChar(b, static_cast<uint8_t>(s[i + 1]));
      // The second byte is used up only when the pair has a character. Otherwise the lead byte
      // alone becomes U+FFFD and the next byte is read afresh: 0x81 0x20 gives U+FFFD and a space.
      if (!c->empty()) ++i;
    } else if (!SjisIsLead(b)) {
      c = &CachedChar(b, 0);
    }
    if (c && !c->empty())
      out += *c;
    else
      out += kReplacement;
  }
  return out;
}

bool Utf8ToSjis(std::string_view utf8, std::string& out) {
  bool ok = true;
  size_t i = 0;
  while (i < utf8.size()) {
    uint8_t b = static_cast<uint8_t>(utf8[i]);
    // The top bits of the first byte give the length: 0xE3 starts three bytes. A stray
    // continuation byte counts as one.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence broken off by the end of the input is passed on short.
    if (i + len > utf8.size()) len = utf8.size() - i;
    std::string_view ch = utf8.substr(i, len);
    std::string converted;
    if (len == 1 && b < 0x80) {
      converted = std::string(1, static_cast<char>(b));
    } else if (!ToCp932().Convert(ch, converted) || converted.empty()) {
      // Replaces whatever a failed conversion left behind, so one bad piece gives exactly one '?'.
      converted = "?";
      ok = false;
    }
    out += converted;
    i += len;
  }
  return ok;
}

bool LooksLikeUtf8(std::string_view bytes) {
  bool nonAscii = false;
  size_t i = 0;
  while (i < bytes.size()) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    int len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII. Shift-JIS such as 0x82 0xA0 fails
    // here at once, as 0x82 cannot start a sequence.
    if (len == 0 || b == 0xC0 || b == 0xC1 || i + len > bytes.size()) return false;
    for (int k = 1; k < len; ++k)
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
    nonAscii = true;
    i += len;
  }
  // Pure ASCII and empty input give false, since they read the same in either encoding.
  return nonAscii;
}

}  // namespace pf
