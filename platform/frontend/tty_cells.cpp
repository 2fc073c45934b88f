#include "platform/frontend/tty_cells.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <utility>

#include "platform/font.h"
#include "platform/sjis.h"

namespace pf {
namespace {

struct Rgb8 {
  int r, g, b;
};

// The usual colours of the first 16 terminal colours (xterm's defaults).
constexpr Rgb8 kAnsiColours[16] = {
    {0, 0, 0},     {205, 0, 0},   {0, 205, 0},   {205, 205, 0}, {0, 0, 238},     {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0}, {0, 255, 0},     {255, 255, 0},
    {92, 92, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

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
constexpr const char* kVoicedHalfKanaBase[] = {
    "ｲ", "ｴ", "ﾜ", "ｶ", "ｹ", "ｳ", "ｶ", "ｷ", "ｸ", "ｹ", "ｺ", "ｻ", "ｼ", "ｽ", "ｾ", "ｿ",
    "ﾀ", "ﾁ", "ﾂ", "ﾃ", "ﾄ", "ﾊ", "ﾊ", "ﾋ", "ﾋ", "ﾌ", "ﾌ", "ﾍ", "ﾍ", "ﾎ", "ﾎ"};

// One-column stand-ins for the brackets of the half-width box row, which Unicode has only in
// full width.
constexpr std::pair<char32_t, const char*> kNarrowBrackets[] = {
    {U'〔', "["}, {U'〕', "]"}, {U'〈', "<"}, {U'〉', ">"}, {U'《', "<"},
    {U'》', ">"}, {U'『', "["}, {U'』', "]"}, {U'【', "["}, {U'】', "]"}};

// Right arms of the box-drawing characters U+2500-U+254B: '-' none, 'l' light, 'h' heavy,
// 'd' the character is itself a dashed horizontal. A two-column box character that the
// terminal draws in one column is continued by its right arm in the second.
constexpr char kBoxRightArm[] =
    "lh--dd--dd--lhlh"   // 2500-250F
    "----lhlh----lhll"   // 2510-251F
    "lhhh--------llhh"   // 2520-252F
    "llhhllhhllhhllhh"   // 2530-253F
    "llllhlhhhlhh";      // 2540-254B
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
void ShowGraphicsBehind(TermCell& t, const Machine& m, int col, int row, const TermColours& colours) {
  const GraphicsPlane& g = m.graphics;
  int x = col * kCellWidth, y = row * kCellHeight;
  auto terminal = [&](int colour) { return colours.Nearest(g.palette[colour]); };
  if (!IsBlank(t)) {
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
      case kNarrowDbcs:
        out[col].glyph = visible ? NarrowGlyph(c.b1, c.b2) : " ";
        break;
      case kWideLeft: {
        Cell right = col + 1 < kTextCols ? m.text.Get(col + 1, row) : Cell{};
        if (right.kind != kWideRight || right.b1 != c.b1 || right.b2 != c.b2) {
          out[col].glyph = " ";  // half a character: nothing to draw
          break;
        }
        auto [left, filler] = visible ? WideGlyph(c.b1, c.b2) : std::pair<std::string, std::string>{" ", " "};
        out[col].glyph = left;
        ++col;
        out[col] = filler.empty() ? out[col - 1] : StyledCell(right.attr, colours);
        out[col].glyph = filler;
        break;
      }
      case kWideRight:  // without its left half
        out[col].glyph = " ";
        break;
      default:
        out[col].glyph = visible ? SingleGlyph(c.b1) : " ";
        break;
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
             : terminalColours >= 256         ? 256
             : terminalColours >= 16          ? 16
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

TermScreen ComposeTermScreen(const Machine& m, const TermColours& colours) {
  TermScreen screen(kTextCols * kTextRows);
  for (int row = 0; row < kTextRows; ++row) {
    TermCell* line = &screen[row * kTextCols];
    ComposeRowGlyphs(m, row, colours, line);
    for (int col = 0; col < kTextCols; ++col) {
      if (m.graphics.shown && !line[col].glyph.empty()) ShowGraphicsBehind(line[col], m, col, row, colours);
      if (line[col].glyph.empty()) line[col].bg = line[col - 1].bg;
    }
  }
  if (m.graphics.shown) OverlayGraphicsText(m, colours, screen);
  return screen;
}

TermScreen FoldFunctionKeyLine(const TermScreen& screen) {
  TermScreen folded(screen.begin(), screen.begin() + kShortRows * kTextCols);
  const TermCell* keyLine = &screen[kShortRows * kTextCols];
  TermCell* lastRow = &folded[(kShortRows - 1) * kTextCols];
  for (int start = 0; start < kTextCols;) {
    if (IsBlank(keyLine[start])) {
      ++start;
      continue;
    }
    int end = start;
    bool room = true;
    for (; end < kTextCols && !IsBlank(keyLine[end]); ++end) room = room && IsBlank(lastRow[end]);
    if (room) std::copy(keyLine + start, keyLine + end, lastRow + start);
    start = end;
  }
  return folded;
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

std::vector<int> ChangedCells(const TermScreen& shown, const TermScreen& next) {
  std::vector<int> changed;
  for (size_t i = 0; i < next.size(); ++i)
    if (i >= shown.size() || !(shown[i] == next[i])) changed.push_back(static_cast<int>(i));
  return changed;
}

std::u32string CodePoints(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = length > 0 && i + length <= s.size();
    for (int k = 1; ok && k < length; ++k) {
      uint8_t t = static_cast<uint8_t>(s[i + k]);
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    out += ok ? cp : U'\uFFFD';
    i += ok ? length : 1;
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
