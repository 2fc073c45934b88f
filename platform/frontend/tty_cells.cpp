#include "platform/frontend/tty_cells.h"

#include <langinfo.h>
#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/font.h"
#include "platform/sjis.h"
#include "text/utf8.h"

namespace pf {
namespace {

struct Rgb8 {
  int r, g, b;
};

// The usual colours of the first 16 terminal colours (xterm's defaults).
constexpr Rgb8 kAnsiColours[16] = {{0, 0, 0}, {205, 0, 0}, {0, 205, 0}, {205, 205, 0}, {0, 0, 238},
    {205, 0, 205}, {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0}, {0, 255, 0},
    {255, 255, 0}, {92, 92, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The 256-colour terminals' colours 16-255: a 6 x 6 x 6 cube and 24 greys.
Rgb8 Colour256(int index) {
  if (index < 16) return kAnsiColours[index];
  if (index >= 232) {
    int level = 8 + 10 * (index - 232);
    return {level, level, level};
  }
  constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
  int i = index - 16;
  return {kCubeLevels[i / 36], kCubeLevels[(i / 6) % 6], kCubeLevels[i % 6]};
}

int DistanceSquared(Rgb8 a, Rgb8 b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// --- Glyphs ---------------------------------------------------------------------------------

// The half-width kana with a voiced mark (0x85DE-0x85FC) have no one-column Unicode form: the
// terminal shows the half-width kana without the mark.
constexpr uint8_t kFirstVoicedHalfKana = 0xDE;
constexpr const char* kVoicedHalfKanaBase[] = {"ｲ", "ｴ", "ﾜ", "ｶ", "ｹ", "ｳ", "ｶ", "ｷ", "ｸ", "ｹ",
    "ｺ", "ｻ", "ｼ", "ｽ", "ｾ", "ｿ", "ﾀ", "ﾁ", "ﾂ", "ﾃ", "ﾄ", "ﾊ", "ﾊ", "ﾋ", "ﾋ", "ﾌ", "ﾌ", "ﾍ", "ﾍ",
    "ﾎ", "ﾎ"};

// One-column stand-ins for the brackets of the half-width box row, which Unicode has only in
// full width.
constexpr std::pair<char32_t, const char*> kNarrowBrackets[] = {{U'〔', "["}, {U'〕', "]"},
    {U'〈', "<"}, {U'〉', ">"}, {U'《', "<"}, {U'》', ">"}, {U'『', "["}, {U'』', "]"},
    {U'【', "["}, {U'】', "]"}};

// Right arms of the box-drawing characters U+2500-U+254B: '-' none, 'l' light, 'h' heavy,
// 'd' the character is itself a dashed horizontal. A two-column box character that the
// terminal draws in one column is continued by its right arm in the second.
constexpr char kBoxRightArm[] =
    "lh--dd--dd--lhlh"  // 2500-250F
    "----lhlh----lhll"  // 2510-251F
    "lhhh--------llhh"  // 2520-252F
    "llhhllhhllhhllhh"  // 2530-253F
    "llllhlhhhlhh";     // 2540-254B
static_assert(sizeof(kBoxRightArm) == 0x4C + 1, "one entry per character U+2500-U+254B");

std::string RightHalfFiller(std::u32string_view cps, std::string_view utf8) {
  if (cps.size() != 1 || cps[0] < 0x2500 || cps[0] > 0x254B) return " ";
  switch (kBoxRightArm[cps[0] - 0x2500]) {
    case 'l': return "─";
    case 'h': return "━";
    case 'd': return std::string(utf8);
    default: return " ";
  }
}

std::string SingleGlyph(uint8_t b) {
  std::string g = SjisCharToUtf8(b, 0);
  return GlyphColumns(g) == 1 ? g : " ";
}

std::string NarrowGlyph(uint8_t b1, uint8_t b2) {
  std::string g = SjisCharToUtf8(b1, b2);
  if (GlyphColumns(g) == 1) return g;
  if (b1 == 0x85 && b2 >= kFirstVoicedHalfKana && b2 <= 0xFC)
    return kVoicedHalfKanaBase[b2 - kFirstVoicedHalfKana];
  std::u32string cps = CodePoints(g);
  for (const auto& [wide, narrow] : kNarrowBrackets)
    if (cps.size() == 1 && cps[0] == wide) return narrow;
  return "?";
}

// The two columns of a two-column character: the glyph and what goes in its right column
// (nothing when the terminal draws the glyph two columns wide).
std::pair<std::string, std::string> WideGlyph(uint8_t b1, uint8_t b2) {
  std::string g = SjisCharToUtf8(b1, b2);
  switch (GlyphColumns(g)) {
    case 2: return {g, ""};
    case 1: return {g, RightHalfFiller(CodePoints(g), g)};
    default: return {"?", " "};
  }
}

// --- Ambiguous-width characters ---------------------------------------------------------------

// The characters of East Asian width A below U+3000 (Unicode 14, combining marks left out, as
// the terminal draws those over the character before), then the private use area.
constexpr std::pair<char32_t, char32_t> kAmbiguousRanges[] = {
    {0x00A1, 0x00A1},
    {0x00A4, 0x00A4},
    {0x00A7, 0x00A8},
    {0x00AA, 0x00AA},
    {0x00AD, 0x00AE},
    {0x00B0, 0x00B4},
    {0x00B6, 0x00BA},
    {0x00BC, 0x00BF},
    {0x00C6, 0x00C6},
    {0x00D0, 0x00D0},
    {0x00D7, 0x00D8},
    {0x00DE, 0x00E1},
    {0x00E6, 0x00E6},
    {0x00E8, 0x00EA},
    {0x00EC, 0x00ED},
    {0x00F0, 0x00F0},
    {0x00F2, 0x00F3},
    {0x00F7, 0x00FA},
    {0x00FC, 0x00FC},
    {0x00FE, 0x00FE},
    {0x0101, 0x0101},
    {0x0111, 0x0111},
    {0x0113, 0x0113},
    {0x011B, 0x011B},
    {0x0126, 0x0127},
    {0x012B, 0x012B},
    {0x0131, 0x0133},
    {0x0138, 0x0138},
    {0x013F, 0x0142},
    {0x0144, 0x0144},
    {0x0148, 0x014B},
    {0x014D, 0x014D},
    {0x0152, 0x0153},
    {0x0166, 0x0167},
    {0x016B, 0x016B},
    {0x01CE, 0x01CE},
    {0x01D0, 0x01D0},
    {0x01D2, 0x01D2},
    {0x01D4, 0x01D4},
    {0x01D6, 0x01D6},
    {0x01D8, 0x01D8},
    {0x01DA, 0x01DA},
    {0x01DC, 0x01DC},
    {0x0251, 0x0251},
    {0x0261, 0x0261},
    {0x02C4, 0x02C4},
    {0x02C7, 0x02C7},
    {0x02C9, 0x02CB},
    {0x02CD, 0x02CD},
    {0x02D0, 0x02D0},
    {0x02D8, 0x02DB},
    {0x02DD, 0x02DD},
    {0x02DF, 0x02DF},
    {0x0391, 0x03A1},
    {0x03A3, 0x03A9},
    {0x03B1, 0x03C1},
    {0x03C3, 0x03C9},
    {0x0401, 0x0401},
    {0x0410, 0x044F},
    {0x0451, 0x0451},
    {0x2010, 0x2010},
    {0x2013, 0x2016},
    {0x2018, 0x2019},
    {0x201C, 0x201D},
    {0x2020, 0x2022},
    {0x2024, 0x2027},
    {0x2030, 0x2030},
    {0x2032, 0x2033},
    {0x2035, 0x2035},
    {0x203B, 0x203B},
    {0x203E, 0x203E},
    {0x2074, 0x2074},
    {0x207F, 0x207F},
    {0x2081, 0x2084},
    {0x20AC, 0x20AC},
    {0x2103, 0x2103},
    {0x2105, 0x2105},
    {0x2109, 0x2109},
    {0x2113, 0x2113},
    {0x2116, 0x2116},
    {0x2121, 0x2122},
    {0x2126, 0x2126},
    {0x212B, 0x212B},
    {0x2153, 0x2154},
    {0x215B, 0x215E},
    {0x2160, 0x216B},
    {0x2170, 0x2179},
    {0x2189, 0x2189},
    {0x2190, 0x2199},
    {0x21B8, 0x21B9},
    {0x21D2, 0x21D2},
    {0x21D4, 0x21D4},
    {0x21E7, 0x21E7},
    {0x2200, 0x2200},
    {0x2202, 0x2203},
    {0x2207, 0x2208},
    {0x220B, 0x220B},
    {0x220F, 0x220F},
    {0x2211, 0x2211},
    {0x2215, 0x2215},
    {0x221A, 0x221A},
    {0x221D, 0x2220},
    {0x2223, 0x2223},
    {0x2225, 0x2225},
    {0x2227, 0x222C},
    {0x222E, 0x222E},
    {0x2234, 0x2237},
    {0x223C, 0x223D},
    {0x2248, 0x2248},
    {0x224C, 0x224C},
    {0x2252, 0x2252},
    {0x2260, 0x2261},
    {0x2264, 0x2267},
    {0x226A, 0x226B},
    {0x226E, 0x226F},
    {0x2282, 0x2283},
    {0x2286, 0x2287},
    {0x2295, 0x2295},
    {0x2299, 0x2299},
    {0x22A5, 0x22A5},
    {0x22BF, 0x22BF},
    {0x2312, 0x2312},
    {0x2460, 0x24E9},
    {0x24EB, 0x254B},
    {0x2550, 0x2573},
    {0x2580, 0x258F},
    {0x2592, 0x2595},
    {0x25A0, 0x25A1},
    {0x25A3, 0x25A9},
    {0x25B2, 0x25B3},
    {0x25B6, 0x25B7},
    {0x25BC, 0x25BD},
    {0x25C0, 0x25C1},
    {0x25C6, 0x25C8},
    {0x25CB, 0x25CB},
    {0x25CE, 0x25D1},
    {0x25E2, 0x25E5},
    {0x25EF, 0x25EF},
    {0x2605, 0x2606},
    {0x2609, 0x2609},
    {0x260E, 0x260F},
    {0x261C, 0x261C},
    {0x261E, 0x261E},
    {0x2640, 0x2640},
    {0x2642, 0x2642},
    {0x2660, 0x2661},
    {0x2663, 0x2665},
    {0x2667, 0x266A},
    {0x266C, 0x266D},
    {0x266F, 0x266F},
    {0x269E, 0x269F},
    {0x26BF, 0x26BF},
    {0x26C6, 0x26CD},
    {0x26CF, 0x26D3},
    {0x26D5, 0x26E1},
    {0x26E3, 0x26E3},
    {0x26E8, 0x26E9},
    {0x26EB, 0x26F1},
    {0x26F4, 0x26F4},
    {0x26F6, 0x26F9},
    {0x26FB, 0x26FC},
    {0x26FE, 0x26FF},
    {0x273D, 0x273D},
    {0x2776, 0x277F},
    {0x2B56, 0x2B59},
    {0xE000, 0xF8FF},
};

// The DEC line-drawing letter of each box-drawing character U+2500-U+2573 by its arms: q - x |
// l ┌ k ┐ m └ j ┘ t ├ u ┤ w ┬ v ┴ n ┼; heavy, double, dashed and rounded drawn as the light
// ones; the diagonals in ASCII.
constexpr char kBoxLineSet[] =
    "qqxxqqxxqqxxllllkkkkmmmmjjjjtttttttt"        // 2500-2523
    "uuuuuuuuwwwwwwwwvvvvvvvvnnnnnnnnnnnnnnnn"    // 2524-254B
    "qqxxqxlllkkkmmmjjjtttuuuwwwvvvnnnlkjm/\\X";  // 254C-2573
static_assert(sizeof(kBoxLineSet) == 0x74 + 1, "one entry per character U+2500-U+2573");

// One-column stand-ins: the half-width forms where Unicode has them, else ASCII.
constexpr std::pair<char32_t, const char*> kStandIns[] = {
    {U'←', "￩"},
    {U'↑', "￪"},
    {U'→', "￫"},
    {U'↓', "￬"},
    {U'○', "￮"},
    {U'◯', "￮"},
    {U'■', "￭"},
    {U'●', "*"},
    {U'◎', "@"},
    {U'□', "#"},
    {U'△', "^"},
    {U'▲', "^"},
    {U'▽', "v"},
    {U'▼', "v"},
    {U'◇', "<"},
    {U'◆', "<"},
    {U'★', "*"},
    {U'☆', "*"},
    {U'※', "*"},
    {U'×', "x"},
    {U'÷', "/"},
    {U'±', "+"},
    {U'°', "o"},
    {U'§', "S"},
    {U'¨', "\""},
    {U'´', "'"},
    {U'¶', "P"},
    {U'‐', "-"},
    {U'―', "-"},
    {U'‘', "'"},
    {U'’', "'"},
    {U'“', "\""},
    {U'”', "\""},
    {U'†', "+"},
    {U'‡', "+"},
    {U'‥', ":"},
    {U'…', ":"},
    {U'‰', "%"},
    {U'′', "'"},
    {U'″', "\""},
    {U'℃', "C"},
    {U'⇒', ">"},
    {U'⇔', "="},
    {U'≠', "#"},
    {U'≒', "="},
    {U'≡', "="},
    {U'≦', "<"},
    {U'≧', ">"},
    {U'≪', "<"},
    {U'≫', ">"},
    {U'∞', "8"},
    {U'♪', "d"},
    {U'♂', "m"},
    {U'♀', "f"},
    {U'▀', " "},
    {U'░', " "},
};

// Latin letters for the Greek capitals U+0391-U+03A9 (and the small letters 0x20 above).
constexpr char kGreekLetters[] = "ABGDEZHQIKLMNXOPR?STUFCYW";

bool IsAmbiguousText(std::string_view utf8) {
  for (char32_t cp : CodePoints(utf8))
    if (IsAmbiguousWidth(cp)) return true;
  return false;
}

// A glyph the terminal draws in two columns where one is meant, replaced by its stand-in.
void ReplaceAmbiguousGlyph(TermCell& t, TermWidths widths) {
  std::u32string cps = CodePoints(t.glyph);
  if (cps.empty() || !IsAmbiguousText(t.glyph)) return;
  auto [glyph, lineSet] = NarrowStandIn(cps.size() == 1 ? cps[0] : U'\uFFFD', widths);
  t.glyph = glyph;
  t.lineSet = lineSet;
}

// --- Cells ----------------------------------------------------------------------------------

constexpr uint8_t kAttrVisible = 0x01, kAttrBlink = 0x02, kAttrReverse = 0x04,
                  kAttrUnderline = 0x08;

TermCell StyledCell(uint8_t attr, const TermColours& colours) {
  TermCell t;
  t.fg = colours.Text(attr >> 5);
  t.reverse = attr & kAttrReverse;
  t.blink = attr & kAttrBlink;
  t.underline = attr & kAttrUnderline;
  return t;
}

// The graphics colour that covers most of a pixel block (ties: the lower colour number).
uint8_t DominantColour(const GraphicsPlane& g, int x0, int y0, int width, int height) {
  std::array<int, 16> counts{};
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) ++counts[g.Get(x, y)];
  uint8_t best = 0;
  for (uint8_t c = 1; c < 16; ++c)
    if (counts[c] > counts[best]) best = c;
  return best;
}

constexpr int kCellWidth = kPlaneCellWidth;    // 8 pixels
constexpr int kCellHeight = kPlaneCellHeight;  // 16 pixels
constexpr int kHalf = kCellHeight / 2;         // a half cell: 8 x 8 pixels

// How a half cell of the plane is shown in one colour: a line through it (a whole row or
// column of one colour, as the axes and the pass line of a chart) shows in the line's colour
// even where it covers few of its pixels; otherwise the colour that covers most. A half cell
// of two colours without a line, the minor one scattered over at least 1/16 of it, is a
// pattern (the dotted background of a chart): base colour and dots.
struct HalfCell {
  uint8_t colour = 0;  // the line or the most frequent colour; the base of a pattern
  int dots = -1;       // the dots' colour of a pattern, -1: none
};

// The colour of a whole row or column of the 8 x 8 block other than `except`, -1 when none.
int LineColour(const GraphicsPlane& g, int x0, int y0, uint8_t except) {
  for (int i = 0; i < kHalf; ++i) {
    uint8_t row = g.Get(x0, y0 + i), col = g.Get(x0 + i, y0);
    bool rowWhole = row != except, colWhole = col != except;
    for (int k = 1; k < kHalf; ++k) {
      rowWhole = rowWhole && g.Get(x0 + k, y0 + i) == row;
      colWhole = colWhole && g.Get(x0 + i, y0 + k) == col;
    }
    if (rowWhole) return row;
    if (colWhole) return col;
  }
  return -1;
}

HalfCell LookOfHalf(const GraphicsPlane& g, int x0, int y0) {
  std::array<int, 16> counts{};
  for (int y = y0; y < y0 + kHalf; ++y)
    for (int x = x0; x < x0 + kHalf; ++x) ++counts[g.Get(x, y)];
  const uint8_t major = DominantColour(g, x0, y0, kHalf, kHalf);
  if (counts[major] == kHalf * kHalf) return {major, -1};
  if (int line = LineColour(g, x0, y0, major); line >= 0) return {static_cast<uint8_t>(line), -1};
  int colours = 0, minor = -1;
  for (int c = 0; c < 16; ++c) {
    if (counts[c] == 0) continue;
    ++colours;
    if (c != major) minor = c;
  }
  constexpr int kMinDots = kHalf * kHalf / 16;
  if (colours == 2 && counts[minor] >= kMinDots) return {major, minor};
  return {major, -1};
}

bool IsBlank(const TermCell& t) { return t.glyph == " " && !t.reverse && !t.underline; }

// Puts the graphics plane behind a cell: a blank cell shows it as two half cells (upper half as
// the foreground of '▀', lower half as the background), or as a light shade where both halves
// are the same pattern; any other cell gets the colour that covers most of it as its background.
// A terminal that draws the half block and the shade in two columns gets whole cells instead.
void ShowGraphicsBehind(TermCell& t, const Machine& m, int col, int row, const TermColours& colours,
    TermWidths widths) {
  const GraphicsPlane& g = m.graphics;
  int x = col * kCellWidth, y = row * kCellHeight;
  auto terminal = [&](int colour) { return colours.Nearest(g.palette[colour]); };
  if (!IsBlank(t) || widths.ambiguousWide) {
    t.bg = terminal(DominantColour(g, x, y, kCellWidth, kCellHeight));
    return;
  }
  HalfCell upper = LookOfHalf(g, x, y), lower = LookOfHalf(g, x, y + kHalf);
  t.blink = false;
  t.bg = terminal(lower.colour);
  if (upper.dots >= 0 && upper.dots == lower.dots && upper.colour == lower.colour) {
    t.glyph = "░";
    t.fg = terminal(upper.dots);
  } else if (terminal(upper.colour) == t.bg) {
    t.fg = colours.Text(7);
  } else {
    t.glyph = "▀";
    t.fg = terminal(upper.colour);
  }
}

// The glyphs of one row, by the machine's cell kinds.
void ComposeRowGlyphs(const Machine& m, int row, const TermColours& colours, TermCell* out) {
  for (int col = 0; col < kTextCols; ++col) {
    Cell c = m.text.Get(col, row);
    out[col] = StyledCell(c.attr, colours);
    bool visible = c.attr & kAttrVisible;
    switch (c.kind) {
      case kNarrowDbcs: out[col].glyph = visible ? NarrowGlyph(c.b1, c.b2) : " "; break;
      case kWideLeft: {
        Cell right = col + 1 < kTextCols ? m.text.Get(col + 1, row) : Cell{};
        if (right.kind != kWideRight || right.b1 != c.b1 || right.b2 != c.b2) {
          out[col].glyph = " ";  // half a character: nothing to draw
          break;
        }
        auto [left, filler] =
            visible ? WideGlyph(c.b1, c.b2) : std::pair<std::string, std::string>{" ", " "};
        out[col].glyph = left;
        ++col;
        out[col] = filler.empty() ? out[col - 1] : StyledCell(right.attr, colours);
        out[col].glyph = filler;
        break;
      }
      case kWideRight:  // without its left half
        out[col].glyph = " ";
        break;
      default: out[col].glyph = visible ? SingleGlyph(c.b1) : " "; break;
    }
  }
}

// Whether a character drawn on the plane still stands there: at least three quarters of the
// dots of its glyph in its colour (a character whose edge another drawing touched stays
// legible), and not every other pixel of its box in that colour too (a bar of its colour drawn
// over it hides it as well). Whatever is drawn over a character otherwise takes it away. A
// blank (a space of a label's padding) has no dots and leaves the graphics behind it showing.
bool StillDrawn(const GraphicsPlane& g, const PlaneTextCell& t) {
  const Glyph& glyph = GlyphOf(t.b1, t.b2);
  int dots = 0, dotsInColour = 0;
  bool background = false;
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < glyph.width; ++x) {
      bool dot = glyph.rows[y] & (0x8000 >> x);
      bool inColour = g.Get(t.x + x, t.y + y) == t.colour;
      dots += dot;
      dotsInColour += dot && inColour;
      background = background || (!dot && !inColour);
    }
  return dots > 0 && background && 4 * dotsInColour >= 3 * dots;
}

// Text drawn on the graphics plane, in its cells where the text screen is blank and the text is
// still drawn, in its colour over the graphics behind it.
void OverlayGraphicsText(const Machine& m, const TermColours& colours, TermScreen& screen) {
  for (int cell = 0; cell < kTextCols * kTextRows; ++cell) {
    const PlaneTextCell& t = m.graphics.text[cell];
    if (t.b1 == 0 || t.kind == kWideRight || !StillDrawn(m.graphics, t)) continue;
    const int cells = t.b2 ? 2 : 1, col = cell % kTextCols, row = cell / kTextCols;
    bool blank = true;
    for (int k = 0; k < cells; ++k) blank = blank && m.text.Get(col + k, row).b1 == ' ';
    if (!blank) continue;
    std::pair<std::string, std::string> glyph{SingleGlyph(t.b1), " "};
    if (t.kind == kWideLeft) glyph = WideGlyph(t.b1, t.b2);
    if (t.kind == kNarrowDbcs) glyph = {NarrowGlyph(t.b1, t.b2), " "};
    for (int k = 0; k < cells; ++k) {
      int bg = screen[cell + k].bg;  // the graphics behind the cell
      screen[cell + k] = TermCell{};
      screen[cell + k].fg = colours.Nearest(m.graphics.palette[t.colour]);
      screen[cell + k].bg = bg;
    }
    screen[cell].glyph = glyph.first;
    if (cells == 2) screen[cell + 1].glyph = glyph.second;
  }
}

}  // namespace

TermColours::TermColours(int terminalColours)
    : count_(terminalColours >= kDirectColours ? kDirectColours
             : terminalColours >= 256          ? 256
             : terminalColours >= 16           ? 16
                                               : 8) {}

int TermColours::Text(int machineColour) const {
  int blue = machineColour & 1, red = (machineColour >> 1) & 1, green = (machineColour >> 2) & 1;
  if (count_ == kDirectColours) return (red * 0xFF0000) | (green * 0xFF00) | (blue * 0xFF);
  int ansi = red | green << 1 | blue << 2;
  // The machine's colours are at full intensity: the bright set where the terminal has one.
  return (count_ >= 16 && ansi != 0) ? ansi + 8 : ansi;
}

int TermColours::Nearest(Rgb4 c) const {
  Rgb8 want{c.r * 17, c.g * 17, c.b * 17};
  if (count_ == kDirectColours) return want.r << 16 | want.g << 8 | want.b;
  int first = count_ == 256 ? 16 : 0;
  int best = first, bestDistance = -1;
  for (int i = first; i < count_; ++i) {
    int d = DistanceSquared(want, Colour256(i));
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

TermScreen ComposeTermScreen(const Machine& m, const TermColours& colours, TermWidths widths) {
  TermScreen screen(kTextCols * kTextRows);
  for (int row = 0; row < kTextRows; ++row) {
    TermCell* line = &screen[row * kTextCols];
    ComposeRowGlyphs(m, row, colours, line);
    for (int col = 0; col < kTextCols; ++col) {
      if (m.graphics.shown && !line[col].glyph.empty())
        ShowGraphicsBehind(line[col], m, col, row, colours, widths);
      if (line[col].glyph.empty()) line[col].bg = line[col - 1].bg;
    }
  }
  if (m.graphics.shown) OverlayGraphicsText(m, colours, screen);
  if (widths.ambiguousWide)
    for (TermCell& t : screen) ReplaceAmbiguousGlyph(t, widths);
  return screen;
}

bool IsAmbiguousWidth(char32_t cp) {
  for (const auto& [first, last] : kAmbiguousRanges)
    if (cp >= first && cp <= last) return true;
  return false;
}

std::pair<std::string, bool> NarrowStandIn(char32_t cp, TermWidths widths) {
  if (cp >= 0x2500 && cp <= 0x2573) {
    char letter = kBoxLineSet[cp - 0x2500];
    bool line = letter >= 'j' && letter <= 'x';
    if (line && widths.lineSetNarrow) return {std::string(1, letter), true};
    return {letter == 'q' ? "-" : letter == 'x' ? "|" : line ? "+" : std::string(1, letter), false};
  }
  for (const auto& [wide, narrow] : kStandIns)
    if (cp == wide) return {narrow, false};
  if (cp >= 0x0391 && cp <= 0x03C9) {
    int index = static_cast<int>(cp - (cp >= 0x03B1 ? 0x03B1 : 0x0391));
    char letter = index < 25 ? kGreekLetters[index] : '?';
    return {
        std::string(1, cp >= 0x03B1 && letter != '?' ? static_cast<char>(letter + 0x20) : letter),
        false};
  }
  if (cp >= 0x2460 && cp <= 0x2468)
    return {std::string(1, static_cast<char>('1' + (cp - 0x2460))), false};
  return {"?", false};
}

namespace {

// Lays the function-key line over row 24; false when row 24's text hid a label.
bool FoldFunctionKeyLine(const TermCell* keyLine, TermCell* lastRow) {
  bool everyLabel = true;
  for (int start = 0; start < kTextCols;) {
    if (IsBlank(keyLine[start])) {
      ++start;
      continue;
    }
    int end = start;
    bool room = true;
    for (; end < kTextCols && !IsBlank(keyLine[end]); ++end) room = room && IsBlank(lastRow[end]);
    if (room) std::copy(keyLine + start, keyLine + end, lastRow + start);
    everyLabel = everyLabel && room;
    start = end;
  }
  return everyLabel;
}

// A row of blanks of one background colour (the screen's, or a plane of one colour behind it):
// nothing shows there.
bool IsEmptyRow(const TermCell* row) {
  return std::all_of(
      row, row + kTextCols, [row](const TermCell& t) { return IsBlank(t) && t.bg == row[0].bg; });
}

}  // namespace

int ShortScreen::TerminalRow(int row) const {
  return std::min(row > leftOut ? row - 1 : row, kShortRows - 1);
}

ShortScreen FitInto24Rows(const TermScreen& screen, int keepRow) {
  ShortScreen fitted{
      TermScreen(screen.begin(), screen.begin() + kShortRows * kTextCols), kShortRows};
  const TermCell* keyLine = &screen[kShortRows * kTextCols];
  if (IsEmptyRow(keyLine)) return fitted;
  if (FoldFunctionKeyLine(keyLine, &fitted.cells[(kShortRows - 1) * kTextCols])) return fitted;
  for (int row = kShortRows - 1; row >= 0; --row) {
    if (row == keepRow || !IsEmptyRow(&screen[row * kTextCols])) continue;
    fitted.cells.assign(screen.begin(), screen.begin() + row * kTextCols);
    fitted.cells.insert(fitted.cells.end(), screen.begin() + (row + 1) * kTextCols, screen.end());
    fitted.leftOut = row;
    return fitted;
  }
  return fitted;
}

std::vector<std::string> WrapWords(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&] {
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  const size_t limit = static_cast<size_t>(std::max(width, 1));
  for (size_t pos = 0; pos < text.size();) {
    size_t end = std::min(text.find(' ', pos), text.size());
    std::string_view word = text.substr(pos, end - pos);
    pos = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > limit) flush();
    for (; word.size() > limit; word.remove_prefix(limit)) {  // too long for any line: cut
      flush();
      lines.emplace_back(word.substr(0, limit));
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  flush();
  return lines;
}

std::u32string CodePoints(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const text::Utf8Char c = text::FirstUtf8Char(s.substr(i));
    out += c.valid ? c.codePoint : U'\uFFFD';
    i += c.length;
  }
  return out;
}

int GlyphColumns(std::string_view utf8) {
  if (utf8.empty()) return -1;
  int columns = 0;
  for (char32_t cp : CodePoints(utf8)) {
    int w = wcwidth(static_cast<wchar_t>(cp));
    if (w < 0) return -1;
    columns += w;
  }
  return columns;
}

bool EnsureUtf8Ctype() {
  auto isUtf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
  std::setlocale(LC_CTYPE, "");
  if (isUtf8()) return true;
  return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && isUtf8();
}

}  // namespace pf
