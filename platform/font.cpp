// The 16-dot screen font. Where each glyph comes from:
//
//   single bytes 0x20-0x7E    unifont's ASCII, except 0x5C, which the machine shows as a yen sign
//   single bytes 0xA1-0xDF    unifont's half-width katakana U+FF61-U+FF9F
//   JIS row 9  (0x8540-)      half-width ASCII: the glyphs of the single bytes 0x21-0x7E
//   JIS row 10 (0x859F-)      half-width katakana; the voiced and small kana that have no
//                             half-width form are composed here (see KanaExtra)
//   JIS row 11 (0x8640-)      box drawing, 8 x 16, drawn by rule (BoxGlyph); the few brackets
//                             and quotes beside it come from unifont, squeezed to 8 pixels
//   JIS row 12 (0x869F-)      box drawing, 16 x 16, drawn by rule
//   every other code          unifont, through the CP932 conversion of sjis.h
//
// The font file is read once, at the first glyph asked for. Without it every unifont glyph is
// blank (the rule-drawn ones still appear), so a missing package never stops a program.
#include "platform/font.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sjis.h"
#include "text/utf8.h"

namespace pf {
namespace {

using GlyphMap = std::unordered_map<uint32_t, Glyph>;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One line of a .hex font: "CODE:BITMAP", CODE 4 to 6 hex digits, BITMAP 32 hex digits (8 x 16,
// one byte a row) or 64 (16 x 16, two bytes a row), most significant bit leftmost.
bool ParseHexLine(const std::string& line, uint32_t& code, Glyph& glyph) {
  size_t colon = line.find(':');
  if (colon == std::string::npos || colon < 4 || colon > 6) return false;
  code = 0;
  for (size_t i = 0; i < colon; ++i) {
    int d = HexDigit(line[i]);
    if (d < 0) return false;
    code = code * 16 + static_cast<uint32_t>(d);
  }
  size_t digits = line.size() - colon - 1;
  if (digits != 32 && digits != 64) return false;
  int perRow = static_cast<int>(digits / 16);  // 2 or 4 hex digits a row
  glyph.width = perRow * 4;
  for (int row = 0; row < 16; ++row) {
    uint32_t value = 0;
    for (int i = 0; i < perRow; ++i) {
      int d = HexDigit(line[colon + 1 + row * perRow + i]);
      if (d < 0) return false;
      value = value * 16 + static_cast<uint32_t>(d);
    }
    glyph.rows[row] = static_cast<uint16_t>(value << (16 - glyph.width));
  }
  return true;
}

GlyphMap LoadUnifont() {
  GlyphMap map;
  std::FILE* f = std::fopen(PAVO_UNIFONT_PATH, "r");
  if (!f) return map;
  std::string line;
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c != '\n') {
      if (c != '\r' && line.size() < 200) line.push_back(static_cast<char>(c));
      continue;
    }
    uint32_t code;
    Glyph g;
    if (ParseHexLine(line, code, g)) map[code] = g;
    line.clear();
  }
  std::fclose(f);
  return map;
}

const Glyph* UnifontGlyph(uint32_t codePoint) {
  static const GlyphMap font = LoadUnifont();
  auto it = font.find(codePoint);
  return it == font.end() ? nullptr : &it->second;
}

// First code point of a UTF-8 text; 0 when there is none.
uint32_t FirstCodePoint(const std::string& utf8) {
  if (utf8.empty()) return 0;
  const text::Utf8Char c = text::FirstUtf8Char(utf8);
  return c.valid ? c.codePoint : 0;
}

Glyph Blank(int width) {
  Glyph g;
  g.width = width;
  return g;
}

// 16 pixels into 8: each output pixel is lit when either of its two source pixels is.
Glyph Squeezed(const Glyph& wide) {
  Glyph g = Blank(8);
  for (int row = 0; row < 16; ++row)
    for (int x = 0; x < 8; ++x)
      if (wide.rows[row] & (0xC000 >> (2 * x))) g.rows[row] |= static_cast<uint16_t>(0x8000 >> x);
  return g;
}

// An 8-pixel glyph in the middle of a 16-pixel cell.
Glyph Centred(const Glyph& narrow) {
  Glyph g = Blank(16);
  for (int row = 0; row < 16; ++row) g.rows[row] = static_cast<uint16_t>(narrow.rows[row] >> 4);
  return g;
}

// The unifont glyph of a code point fitted to the given width.
Glyph FittedUnifont(uint32_t codePoint, int width) {
  const Glyph* g = UnifontGlyph(codePoint);
  if (!g) return Blank(width);
  if (g->width == width) return *g;
  return width == 8 ? Squeezed(*g) : Centred(*g);
}

// --- Box drawing (U+2500-U+254B) -----------------------------------------------------------
// Each character is four arms (up, down, left, right), each absent (0), light (1) or heavy (2),
// or a dashed line. The table follows the Unicode character names.
struct BoxArms {
  uint8_t up, down, left, right;
  uint8_t dashes;  // 0 solid; 3 or 2: a dash of that many pixels in every 4
};

constexpr BoxArms kBoxArms[0x4C] = {
    {0, 0, 1, 1, 0}, {0, 0, 2, 2, 0}, {1, 1, 0, 0, 0}, {2, 2, 0, 0, 0},  // 2500 ─ ━ │ ┃
    {0, 0, 1, 1, 3}, {0, 0, 2, 2, 3}, {1, 1, 0, 0, 3}, {2, 2, 0, 0, 3},  // 2504 ┄ ┅ ┆ ┇
    {0, 0, 1, 1, 2}, {0, 0, 2, 2, 2}, {1, 1, 0, 0, 2}, {2, 2, 0, 0, 2},  // 2508 ┈ ┉ ┊ ┋
    {0, 1, 0, 1, 0}, {0, 1, 0, 2, 0}, {0, 2, 0, 1, 0}, {0, 2, 0, 2, 0},  // 250C ┌ ┍ ┎ ┏
    {0, 1, 1, 0, 0}, {0, 1, 2, 0, 0}, {0, 2, 1, 0, 0}, {0, 2, 2, 0, 0},  // 2510 ┐ ┑ ┒ ┓
    {1, 0, 0, 1, 0}, {1, 0, 0, 2, 0}, {2, 0, 0, 1, 0}, {2, 0, 0, 2, 0},  // 2514 └ ┕ ┖ ┗
    {1, 0, 1, 0, 0}, {1, 0, 2, 0, 0}, {2, 0, 1, 0, 0}, {2, 0, 2, 0, 0},  // 2518 ┘ ┙ ┚ ┛
    {1, 1, 0, 1, 0}, {1, 1, 0, 2, 0}, {2, 1, 0, 1, 0}, {1, 2, 0, 1, 0},  // 251C ├ ┝ ┞ ┟
    {2, 2, 0, 1, 0}, {2, 1, 0, 2, 0}, {1, 2, 0, 2, 0}, {2, 2, 0, 2, 0},  // 2520 ┠ ┡ ┢ ┣
    {1, 1, 1, 0, 0}, {1, 1, 2, 0, 0}, {2, 1, 1, 0, 0}, {1, 2, 1, 0, 0},  // 2524 ┤ ┥ ┦ ┧
    {2, 2, 1, 0, 0}, {2, 1, 2, 0, 0}, {1, 2, 2, 0, 0}, {2, 2, 2, 0, 0},  // 2528 ┨ ┩ ┪ ┫
    {0, 1, 1, 1, 0}, {0, 1, 2, 1, 0}, {0, 1, 1, 2, 0}, {0, 1, 2, 2, 0},  // 252C ┬ ┭ ┮ ┯
    {0, 2, 1, 1, 0}, {0, 2, 2, 1, 0}, {0, 2, 1, 2, 0}, {0, 2, 2, 2, 0},  // 2530 ┰ ┱ ┲ ┳
    {1, 0, 1, 1, 0}, {1, 0, 2, 1, 0}, {1, 0, 1, 2, 0}, {1, 0, 2, 2, 0},  // 2534 ┴ ┵ ┶ ┷
    {2, 0, 1, 1, 0}, {2, 0, 2, 1, 0}, {2, 0, 1, 2, 0}, {2, 0, 2, 2, 0},  // 2538 ┸ ┹ ┺ ┻
    {1, 1, 1, 1, 0}, {1, 1, 2, 1, 0}, {1, 1, 1, 2, 0}, {1, 1, 2, 2, 0},  // 253C ┼ ┽ ┾ ┿
    {2, 1, 1, 1, 0}, {1, 2, 1, 1, 0}, {2, 2, 1, 1, 0}, {2, 1, 2, 1, 0},  // 2540 ╀ ╁ ╂ ╃
    {2, 1, 1, 2, 0}, {1, 2, 2, 1, 0}, {1, 2, 1, 2, 0}, {2, 1, 2, 2, 0},  // 2544 ╄ ╅ ╆ ╇
    {1, 2, 2, 2, 0}, {2, 2, 2, 1, 0}, {2, 2, 1, 2, 0}, {2, 2, 2, 2, 0},  // 2548 ╈ ╉ ╊ ╋
};

void Light(Glyph& g, int x, int y) { g.rows[y] |= static_cast<uint16_t>(0x8000 >> x); }

// Whether position p along a dashed line is lit: a 3-pixel dash lights 1-3 of every 4 along a
// horizontal and 0-2 along a vertical; a 2-pixel dash lights 1-2 in both directions.
bool DashLit(int dashes, int p, bool vertical) {
  int phase = p % 4;
  if (dashes == 3) return vertical ? phase <= 2 : phase >= 1;
  if (dashes == 2) return phase == 1 || phase == 2;
  return true;
}

// Columns (or rows) a line of the given weight occupies: light at the centre c, heavy at c-1
// and c for a vertical (x centre W/2), c and c+1 for a horizontal (y centre 7).
struct Span {
  int first, last;
};
Span VerticalColumns(int weight, int width) {
  int c = width / 2;
  return weight == 2 ? Span{c - 1, c} : Span{c, c};
}
Span HorizontalRows(int weight) { return weight == 2 ? Span{7, 8} : Span{7, 7}; }

// The glyph of box-drawing character U+2500 + index in a cell of the given width. Arms run from
// the centre to the cell's edge: a horizontal arm begins at the near column of the centre
// vertical (the heaviest vertical present), a vertical arm at the near row of the centre
// horizontal (the heaviest horizontal present).
Glyph BoxGlyph(int index, int width) {
  const BoxArms& a = kBoxArms[index];
  Glyph g = Blank(width);
  Span centreV = VerticalColumns(std::max<int>(std::max(a.up, a.down), 1), width);
  Span centreH = HorizontalRows(std::max<int>(std::max(a.left, a.right), 1));
  auto horizontal = [&](int weight, int x0, int x1) {
    if (!weight) return;
    Span rows = HorizontalRows(weight);
    for (int y = rows.first; y <= rows.last; ++y)
      for (int x = x0; x <= x1; ++x)
        if (DashLit(a.dashes, x, false)) Light(g, x, y);
  };
  auto vertical = [&](int weight, int y0, int y1) {
    if (!weight) return;
    Span cols = VerticalColumns(weight, width);
    for (int x = cols.first; x <= cols.last; ++x)
      for (int y = y0; y <= y1; ++y)
        if (DashLit(a.dashes, y, true)) Light(g, x, y);
  };
  horizontal(a.left, 0, centreV.last);
  horizontal(a.right, centreV.first, width - 1);
  vertical(a.up, 0, centreH.last);
  vertical(a.down, centreH.first, 15);
  return g;
}

// --- JIS row 10, cells 64-94: kana without a half-width form ---------------------------------
// The small and archaic kana are their full-width glyphs squeezed into 8 pixels; the voiced ones
// are the half-width base kana, moved one pixel left and down, with the voiced mark (dakuten)
// or semi-voiced mark (handakuten) in the top right corner of the cell.
enum Mark : uint8_t { kSqueeze, kDakuten, kHandakuten };
struct KanaExtra {
  uint32_t codePoint;  // full-width kana (kSqueeze) or the half-width base kana
  Mark mark;
};
constexpr KanaExtra kRow10Extras[31] = {
    {0x30F0, kSqueeze}, {0x30F1, kSqueeze}, {0x30EE, kSqueeze}, {0x30F5, kSqueeze},  // ヰヱヮヵ
    {0x30F6, kSqueeze}, {0xFF73, kDakuten}, {0xFF76, kDakuten}, {0xFF77, kDakuten},  // ヶヴガギ
    {0xFF78, kDakuten}, {0xFF79, kDakuten}, {0xFF7A, kDakuten}, {0xFF7B, kDakuten},  // グゲゴザ
    {0xFF7C, kDakuten}, {0xFF7D, kDakuten}, {0xFF7E, kDakuten}, {0xFF7F, kDakuten},  // ジズゼゾ
    {0xFF80, kDakuten}, {0xFF81, kDakuten}, {0xFF82, kDakuten}, {0xFF83, kDakuten},  // ダヂヅデ
    {0xFF84, kDakuten}, {0xFF8A, kDakuten}, {0xFF8A, kHandakuten}, {0xFF8B, kDakuten},  // ドバパビ
    {0xFF8B, kHandakuten}, {0xFF8C, kDakuten}, {0xFF8C, kHandakuten},
    {0xFF8D, kDakuten},                                                // ピブプベ
    {0xFF8D, kHandakuten}, {0xFF8E, kDakuten}, {0xFF8E, kHandakuten},  // ペボポ
};

// The marks, rows from the top, in the top right corner of an 8-pixel cell.
constexpr uint8_t kDakutenRows[2] = {0x0A, 0x05};           // two short strokes
constexpr uint8_t kHandakutenRows[3] = {0x02, 0x05, 0x02};  // a small ring

Glyph VoicedKana(uint32_t base, Mark mark) {
  Glyph g = FittedUnifont(base, 8);
  for (int row = 15; row > 0; --row) g.rows[row] = static_cast<uint16_t>(g.rows[row - 1] << 1);
  g.rows[0] = 0;
  const uint8_t* markRows = mark == kDakuten ? kDakutenRows : kHandakutenRows;
  int markHeight = mark == kDakuten ? 2 : 3;
  for (int row = 0; row <= markHeight; ++row) {
    g.rows[row] &= static_cast<uint16_t>(~0x0F00);  // a clear margin around the mark
    if (row < markHeight) g.rows[row] |= static_cast<uint16_t>(markRows[row] << 8);
  }
  return g;
}

// --- Choosing the source of a code -----------------------------------------------------------

Glyph SingleByteGlyph(uint8_t b) {
  if (b == 0x5C) return FittedUnifont(0x00A5, 8);
  if (b >= 0x20 && b <= 0x7E) return FittedUnifont(b, 8);
  if (b >= 0xA1 && b <= 0xDF) return FittedUnifont(0xFF61 + (b - 0xA1), 8);
  return Blank(8);
}

// Cell number 1-94 of a trail byte within its JIS row (odd rows: 0x40-0x9E, even: 0x9F-0xFC).
int JisCell(uint8_t trail) {
  if (trail >= 0x9F) return trail - 0x9E;
  return trail <= 0x7E ? trail - 0x3F : trail - 0x40;
}

Glyph UnifontOfSjis(uint8_t b1, uint8_t b2, int width) {
  uint32_t cp = FirstCodePoint(SjisCharToUtf8(b1, b2));
  return cp ? FittedUnifont(cp, width) : Blank(width);
}

// JIS rows 9 to 12: lead 0x85 (rows 9, 10) and 0x86 (rows 11, 12).
Glyph MachineRowGlyph(uint8_t b1, uint8_t b2) {
  int cell = JisCell(b2);
  if (b1 == 0x85 && b2 <= 0x9E) return SingleByteGlyph(static_cast<uint8_t>(0x20 + cell));
  if (b1 == 0x85) {
    if (cell <= 63) return SingleByteGlyph(static_cast<uint8_t>(0xA0 + cell));
    const KanaExtra& k = kRow10Extras[cell - 64];
    return k.mark == kSqueeze ? FittedUnifont(k.codePoint, 8) : VoicedKana(k.codePoint, k.mark);
  }
  if (b2 <= 0x9E) {
    if (b2 >= 0x43 && b2 <= 0x8F) return BoxGlyph(b2 - (b2 <= 0x7E ? 0x43 : 0x44), 8);
    return b2 == 0x40 ? Blank(8) : UnifontOfSjis(b1, b2, 8);
  }
  if (b2 >= 0xA2 && b2 <= 0xED) return BoxGlyph(b2 - 0xA2, 16);
  return Blank(16);
}

bool ValidTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

Glyph MakeGlyph(uint8_t b1, uint8_t b2) {
  if (b2 == 0) return SingleByteGlyph(b1);
  int width = SjisColumns(b1, b2) * 8;
  if (!SjisIsLead(b1) || !ValidTrail(b2)) return Blank(width);
  if (b1 == 0x85 || b1 == 0x86) return MachineRowGlyph(b1, b2);
  return UnifontOfSjis(b1, b2, width);
}

}  // namespace

const Glyph& GlyphOf(uint8_t b1, uint8_t b2) {
  // Every glyph is made at its first use and kept; a made glyph never changes, so the reference
  // stays valid.
  static std::vector<Glyph> glyphs(0x10000);
  static std::vector<bool> made(0x10000, false);
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  size_t index = static_cast<size_t>(b1) << 8 | b2;
  if (!made[index]) {
    glyphs[index] = MakeGlyph(b1, b2);
    made[index] = true;
  }
  return glyphs[index];
}

}  // namespace pf
