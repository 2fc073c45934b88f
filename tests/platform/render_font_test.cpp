// The screen font: the widths of every kind of code, the machine's box-drawing rows drawn by
// rule, the half-width rows built from the ASCII and katakana glyphs, and the unifont glyphs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/font.h"

namespace {

using pf::Glyph;
using pf::GlyphOf;

// A glyph as text, one string a row, '#' for a lit pixel.
std::vector<std::string> Art(const Glyph& g) {
  std::vector<std::string> rows;
  for (uint16_t bits : g.rows) {
    std::string row;
    // Bit 15 of a row is its leftmost pixel, so an 8-pixel glyph uses only the high byte: 0x0F00
    // at width 8 gives "....####". Bits to the right of the width are not shown.
    for (int x = 0; x < g.width; ++x) row += (bits & (0x8000 >> x)) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Looks at all 16 bits of each row whatever the width, so a stray bit outside an 8-pixel glyph's
// cell also makes it count as not blank.
bool IsBlank(const Glyph& g) {
  for (uint16_t bits : g.rows)
    if (bits) return false;
  return true;
}

// The glyph of a code point read straight from the font file; false when the file is missing.
bool UnifontLine(const std::string& code, Glyph& glyph) {
  // When the file cannot be opened the first getline fails and the loop never runs, so a missing
  // font and a missing code point both return false. The tests that need the font then skip
  // instead of failing.
  std::ifstream in("/usr/share/unifont/unifont_jp.hex");
  std::string line;
  while (std::getline(in, line)) {
    // The colon is part of the compared prefix, and position 0 restricts rfind to the start of the
    // line, so the digits of a bitmap cannot match.
    if (line.rfind(code + ":", 0) != 0) continue;
    std::string hex = line.substr(code.size() + 1);
    // A glyph has 16 rows, so the number of hex digits gives its width: 32 digits are 2 a row and
    // 8 pixels, 64 digits are 4 a row and 16 pixels.
    int perRow = static_cast<int>(hex.size() / 16);
    glyph.width = perRow * 4;
    for (int row = 0; row < 16; ++row) {
      unsigned value = std::stoul(hex.substr(row * perRow, perRow), nullptr, 16);
      // Moves the row to the left end of the 16 bits, as in the glyphs under test: 0x18 at width 8
      // becomes 0x1800, while a 16-pixel row stays as it is.
      glyph.rows[row] = static_cast<uint16_t>(value << (16 - glyph.width));
    }
    return true;
  }
  return false;
}

// For a single-byte code b2 is 0, the form in which GlyphOf is given it.
struct WidthCase {
  uint8_t b1, b2;
  int width;
};

TEST(RenderFont, WidthFollowsTheMachinesColumnRule) {
  const WidthCase cases[] = {
      {'A', 0, 8}, {0x5C, 0, 8}, {0xA1, 0, 8}, {0xDF, 0, 8},                   // single bytes
      {0x85, 0x40, 8}, {0x85, 0x9E, 8}, {0x85, 0x9F, 8}, {0x85, 0xFC, 8},      // rows 9, 10
      {0x86, 0x40, 8}, {0x86, 0x43, 8}, {0x86, 0x9E, 8},                       // row 11
      {0x86, 0x9F, 16}, {0x86, 0xA3, 16}, {0x86, 0xA4, 16}, {0x86, 0xFC, 16},  // row 12
      {0x82, 0xA0, 16}, {0x88, 0x9F, 16}, {0x87, 0x40, 16}, {0x83, 0xBF, 16},  // standard codes
      {0x88, 0x20, 16},                                                        // bad trail byte
  };
  for (const WidthCase& c : cases)
    EXPECT_EQ(GlyphOf(c.b1, c.b2).width, c.width) << std::hex << int(c.b1) << " " << int(c.b2);
}

// The art holds 16 strings of 8 or 16 characters. Comparing it with Art() as a whole therefore
// checks the width and the row count along with the pixels.
struct BoxCase {
  uint8_t b1, b2;
  const char* name;
  std::vector<std::string> art;
};

// Light lines at x = 4 and y = 7, heavy ones at x = 3-4 and y = 7-8; arms run from the centre
// lines to the edges; dashes repeat every 4 pixels.
TEST(RenderFont, HalfWidthBoxDrawingIsDrawnByRule) {
  const BoxCase cases[] = {
      {0x86, 0x4F, "light down and right",
          {"........", "........", "........", "........", "........", "........", "........",
              "....####", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...",
              "....#...", "....#..."}},
      {0x86, 0x52, "heavy down and right",
          {"........", "........", "........", "........", "........", "........", "........",
              "...#####", "...#####", "...##...", "...##...", "...##...", "...##...", "...##...",
              "...##...", "...##..."}},
      {0x86, 0x5B, "light up and left",
          {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...",
              "#####...", "........", "........", "........", "........", "........", "........",
              "........", "........"}},
      {0x86, 0x60, "vertical light and right heavy",
          {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...",
              "....####", "....####", "....#...", "....#...", "....#...", "....#...", "....#...",
              "....#...", "....#..."}},
      {0x86, 0x8F, "heavy vertical and horizontal",
          {"...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...",
              "########", "########", "...##...", "...##...", "...##...", "...##...", "...##...",
              "...##...", "...##..."}},
      {0x86, 0x47, "light triple dash horizontal",
          {"........", "........", "........", "........", "........", "........", "........",
              ".###.###", "........", "........", "........", "........", "........", "........",
              "........", "........"}},
      {0x86, 0x49, "light triple dash vertical",
          {"....#...", "....#...", "....#...", "........", "....#...", "....#...", "....#...",
              "........", "....#...", "....#...", "....#...", "........", "....#...", "....#...",
              "....#...", "........"}},
      {0x86, 0x4C, "heavy quadruple dash horizontal",
          {"........", "........", "........", "........", "........", "........", "........",
              ".##..##.", ".##..##.", "........", "........", "........", "........", "........",
              "........", "........"}},
  };
  for (const BoxCase& c : cases) EXPECT_EQ(Art(GlyphOf(c.b1, c.b2)), c.art) << c.name;
}

TEST(RenderFont, FullWidthBoxDrawingIsDrawnByRule) {
  const BoxCase cases[] = {
      {0x86, 0xA3, "rule character: heavy horizontal",
          {"................", "................", "................", "................",
              "................", "................", "................", "################",
              "################", "................", "................", "................",
              "................", "................", "................", "................"}},
      {0x86, 0xA4, "rule character: light vertical",
          {"........#.......", "........#.......", "........#.......", "........#.......",
              "........#.......", "........#.......", "........#.......", "........#.......",
              "........#.......", "........#.......", "........#.......", "........#.......",
              "........#.......", "........#.......", "........#.......", "........#......."}},
      {0x86, 0xB2, "light down and left",
          {"................", "................", "................", "................",
              "................", "................", "................", "#########.......",
              "........#.......", "........#.......", "........#.......", "........#.......",
              "........#.......", "........#.......", "........#.......", "........#......."}},
      {0x86, 0xC5, "heavy vertical and right",
          {".......##.......", ".......##.......", ".......##.......", ".......##.......",
              ".......##.......", ".......##.......", ".......##.......", ".......#########",
              ".......#########", ".......##.......", ".......##.......", ".......##.......",
              ".......##.......", ".......##.......", ".......##.......", ".......##......."}},
  };
  for (const BoxCase& c : cases) EXPECT_EQ(Art(GlyphOf(c.b1, c.b2)), c.art) << c.name;
}

TEST(RenderFont, UnassignedCellsOfTheMachineRowsAreBlank) {
  const WidthCase cases[] = {{0x86, 0x40, 8}, {0x86, 0x9F, 16}, {0x86, 0xA1, 16}, {0x86, 0xEE, 16},
      {0x86, 0xFC, 16}, {0x88, 0x20, 16}, {0x01, 0, 8}, {0x81, 0, 8}};
  for (const WidthCase& c : cases)
    EXPECT_TRUE(IsBlank(GlyphOf(c.b1, c.b2))) << std::hex << int(c.b1) << " " << int(c.b2);
}

// Byte 0x5C is the yen sign in the Japanese single-byte set and the backslash in ASCII. The second
// comparison fails if the byte is looked up as ASCII.
TEST(RenderFont, BackslashByteShowsAsYenSign) {
  Glyph yen, backslash;
  if (!UnifontLine("00A5", yen) || !UnifontLine("005C", backslash)) GTEST_SKIP() << "no unifont";
  EXPECT_EQ(Art(GlyphOf(0x5C, 0)), Art(yen));
  EXPECT_NE(Art(GlyphOf(0x5C, 0)), Art(backslash));
}

TEST(RenderFont, RowNineIsHalfWidthAscii) {
  struct {
    uint8_t trail, ascii;
  } cases[] = {{0x40, '!'}, {0x60, 'A'}, {0x7B, 0x5C}, {0x7E, '_'}, {0x80, '`'}, {0x9D, '}'}};
  for (auto c : cases) {
    EXPECT_EQ(Art(GlyphOf(0x85, c.trail)), Art(GlyphOf(c.ascii, 0))) << std::hex << int(c.trail);
  }
  EXPECT_FALSE(IsBlank(GlyphOf(0x85, 0x60)));
}

// The trail byte is the single-byte katakana code minus 2 over the whole run: 0xA1 is at 0x9F,
// 0xB7 at 0xB5 and 0xDF at 0xDD.
TEST(RenderFont, RowTenStartsWithTheHalfWidthKatakana) {
  EXPECT_EQ(Art(GlyphOf(0x85, 0x9F)), Art(GlyphOf(0xA1, 0)));
  EXPECT_EQ(Art(GlyphOf(0x85, 0xB5)), Art(GlyphOf(0xB7, 0)));
  EXPECT_EQ(Art(GlyphOf(0x85, 0xDD)), Art(GlyphOf(0xDF, 0)));
}

// ガ (0x85E4) is the half-width カ moved one pixel left and down, with the voiced mark in the
// top right corner; パ (0x85F4) differs from バ (0x85F3) only in that corner.
TEST(RenderFont, VoicedHalfWidthKanaKeepTheMarkInsideTheCell) {
  Glyph ka;
  if (!UnifontLine("FF76", ka)) GTEST_SKIP() << "no unifont";
  const Glyph& ga = GlyphOf(0x85, 0xE4);
  ASSERT_EQ(ga.width, 8);
  // The mask 0x0F00 selects x = 4 to 7. The mark is two slanted strokes: 0x0A00 lights x = 4 and
  // 6, and 0x0500 below it lights x = 5 and 7.
  EXPECT_EQ(ga.rows[0] & 0x0F00, 0x0A00);
  EXPECT_EQ(ga.rows[1] & 0x0F00, 0x0500);
  // Row 3 must equal row 2 of the plain kana shifted left by one, and so on down. Rows 0 to 2 are
  // left out of this comparison, and the cast drops a pixel pushed out at the left edge.
  for (int row = 3; row < 16; ++row)
    EXPECT_EQ(ga.rows[row], static_cast<uint16_t>(ka.rows[row - 1] << 1)) << row;

  const Glyph& ba = GlyphOf(0x85, 0xF3);
  const Glyph& pa = GlyphOf(0x85, 0xF4);
  EXPECT_NE(Art(ba), Art(pa));
  for (int row = 4; row < 16; ++row) EXPECT_EQ(ba.rows[row], pa.rows[row]) << row;
  // The semi-voiced mark is a small ring: x = 6 in row 0, x = 5 and 7 in row 1, and x = 6 again in
  // row 2.
  EXPECT_EQ(pa.rows[0] & 0x0F00, 0x0200);
  EXPECT_EQ(pa.rows[1] & 0x0F00, 0x0500);
  EXPECT_EQ(pa.rows[2] & 0x0F00, 0x0200);
}

// Small and archaic kana have no half-width glyph: their full-width ones are squeezed.
TEST(RenderFont, KanaWithoutHalfWidthFormAreSqueezed) {
  Glyph wi;
  if (!UnifontLine("30F0", wi) || wi.width != 16) GTEST_SKIP() << "no 16-pixel glyph";
  const Glyph& g = GlyphOf(0x85, 0xDE);
  ASSERT_EQ(g.width, 8);
  for (int row = 0; row < 16; ++row)
    for (int x = 0; x < 8; ++x) {
      // Each target pixel stands for two source pixels and is lit when either is, so one-pixel
      // strokes survive. For x = 3 the mask is 0x0300, source columns 6 and 7.
      bool source = wi.rows[row] & (0xC000 >> (2 * x));
      bool lit = g.rows[row] & (0x8000 >> x);
      EXPECT_EQ(lit, source) << "row " << row << " x " << x;
    }
}

TEST(RenderFont, StandardCodesComeFromUnifont) {
  Glyph a, kanji;
  if (!UnifontLine("3042", a) || !UnifontLine("4E9C", kanji)) GTEST_SKIP() << "no unifont";
  EXPECT_EQ(Art(GlyphOf(0x82, 0xA0)), Art(a));      // あ
  EXPECT_EQ(Art(GlyphOf(0x88, 0x9F)), Art(kanji));  // 亜
}

// A two-column code whose unifont glyph is 8 pixels wide (Greek alpha) sits in the middle.
TEST(RenderFont, NarrowUnifontGlyphIsCentredInAFullWidthCell) {
  Glyph alpha;
  if (!UnifontLine("03B1", alpha) || alpha.width != 8) GTEST_SKIP() << "no 8-pixel alpha";
  const Glyph& g = GlyphOf(0x83, 0xBF);
  ASSERT_EQ(g.width, 16);
  // The narrow glyph is left-aligned, so a shift by 4 moves it from x = 0-7 to x = 4-11 and leaves
  // 4 empty pixels on each side: 0xFF00 becomes 0x0FF0.
  for (int row = 0; row < 16; ++row) EXPECT_EQ(g.rows[row], alpha.rows[row] >> 4) << row;
  EXPECT_FALSE(IsBlank(g));
}

}  // namespace
