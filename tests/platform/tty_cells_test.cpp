// The terminal's view of the text screen: glyphs laid out by the machine's widths, colours,
// attributes, the graphics plane behind blank cells, and which cells need sending.
#include "platform/frontend/tty_cells.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/font.h"
#include "platform/frontend/screen_damage.h"
#include "platform/machine.h"
#include "platform/sjis.h"

namespace pf {
namespace {

class TermCells : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(EnsureUtf8Ctype()); }

  // Writes a double-byte character at a 0-based column of row 1, by the machine's width rule.
  void PutDbcs(int col, uint8_t b1, uint8_t b2, uint8_t attr = 0xE1) {
    if (b1 == 0x85 || (b1 == 0x86 && b2 <= 0x9E)) {
      m_.text.Set(col, 0, Cell{b1, b2, attr, kNarrowDbcs});
    } else {
      m_.text.Set(col, 0, Cell{b1, b2, attr, kWideLeft});
      m_.text.Set(col + 1, 0, Cell{b1, b2, attr, kWideRight});
    }
  }
  TermScreen Compose() { return ComposeTermScreen(m_, colours_); }
  void WriteAscii(int col, int row, const std::string& text) {
    for (char ch : text) m_.text.Set(col++, row, Cell{static_cast<uint8_t>(ch), 0, 0xE1, kSingle});
  }
  // Text on the graphics plane as the graphics library draws it: its glyphs' dots, remembered.
  void DrawPlaneText(int x, int y, const std::string& sjis, uint8_t colour) {
    for (size_t i = 0, left = x; i < sjis.size(); ++i) {
      uint8_t b1 = static_cast<uint8_t>(sjis[i]), b2 = 0;
      if (SjisIsLead(b1) && i + 1 < sjis.size()) b2 = static_cast<uint8_t>(sjis[++i]);
      const Glyph& glyph = GlyphOf(b1, b2);
      for (int row = 0; row < 16; ++row)
        for (int col = 0; col < glyph.width; ++col)
          if (glyph.rows[row] & (0x8000 >> col))
            m_.graphics.Set(static_cast<int>(left) + col, y + row, colour);
      left += b2 ? 16 : 8;
    }
    m_.graphics.PutText(x, y, sjis, colour);
  }

  Machine m_;
  TermColours colours_{256};
};

struct GlyphCase {
  const char* what;
  uint8_t b1, b2;
  const char* left;   // glyph in the character's first column
  const char* right;  // in its second column ("" covered by a wide glyph); null: one column
};

void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.what; }

const GlyphCase kGlyphCases[] = {
    {"kanji, two columns", 0x93, 0xFA, "日", ""},
    {"row 11 light horizontal, one column", 0x86, 0x43, "─", nullptr},
    {"row 11 heavy corner, one column", 0x86, 0x52, "┏", nullptr},
    {"row 12 heavy horizontal rule, continued", 0x86, 0xA3, "━", "━"},
    {"row 12 light vertical rule, padded", 0x86, 0xA4, "│", " "},
    {"row 12 corner with a light right arm", 0x86, 0xAE, "┌", "─"},
    {"row 12 corner without a right arm", 0x86, 0xB2, "┐", " "},
    {"ambiguous-width circled one, padded", 0x87, 0x40, "①", " "},
    {"half-width katakana of row 10", 0x85, 0xB1, "ｳ", nullptr},
    {"voiced half-width kana: base kana", 0x85, 0xE4, "ｶ", nullptr},
    {"row 9 half-width letter", 0x85, 0x60, "A", nullptr},
};

class TermGlyphs : public TermCells, public testing::WithParamInterface<GlyphCase> {};

TEST_P(TermGlyphs, LaidOutByTheMachineWidth) {
  const GlyphCase& c = GetParam();
  PutDbcs(0, c.b1, c.b2);
  int width = c.right ? 2 : 1;
  m_.text.Set(width, 0, Cell{'X', 0, 0xE1, kSingle});
  TermScreen s = Compose();
  EXPECT_EQ(s[0].glyph, c.left);
  if (c.right) {
    EXPECT_EQ(s[1].glyph, c.right);
  }
  // The next character stands where the machine puts it, and the columns add up: the wide
  // glyph covers two, every other glyph one.
  EXPECT_EQ(s[width].glyph, "X");
  int columns = 0;
  for (int i = 0; i < width; ++i)
    if (!s[i].glyph.empty()) columns += GlyphColumns(s[i].glyph);
  EXPECT_EQ(columns, width);
}

INSTANTIATE_TEST_SUITE_P(Codes, TermGlyphs, testing::ValuesIn(kGlyphCases));

// A terminal that draws ambiguous-width characters in two columns: frames in the DEC
// line-drawing set (or ASCII where that is wide too), symbols as one-column stand-ins, each
// character in as many columns as the machine gives it.
TEST_F(TermCells, AmbiguousWidthCharactersHaveStandInsWhereTheyAreWide) {
  struct Case {
    const char* what;
    uint8_t b1, b2;
    const char* lineSet[2];  // left, right glyph with the line-drawing set ("" one column)
    const char* ascii[2];    // without it
  } cases[] = {
      {"kanji", 0x93, 0xFA, {"日", ""}, {"日", ""}},
      {"row 11 light horizontal", 0x86, 0x43, {"q", nullptr}, {"-", nullptr}},
      {"row 11 heavy corner", 0x86, 0x52, {"l", nullptr}, {"+", nullptr}},
      {"heavy horizontal, two columns", 0x84, 0xAA, {"q", "q"}, {"-", "-"}},
      {"heavy vertical, two columns", 0x84, 0xAB, {"x", " "}, {"|", " "}},
      {"heavy corner with a right arm", 0x84, 0xAC, {"l", "q"}, {"+", "-"}},
      {"up arrow", 0x81, 0xAA, {"￪", " "}, {"￪", " "}},
      {"white circle", 0x81, 0x9B, {"￮", " "}, {"￮", " "}},
      {"reference mark", 0x81, 0xA6, {"*", " "}, {"*", " "}},
      {"circled one", 0x87, 0x40, {"1", " "}, {"1", " "}},
      {"Greek small alpha", 0x83, 0xBF, {"a", " "}, {"a", " "}},
  };
  for (bool lineSet : {true, false}) {
    const TermWidths wide{true, lineSet};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (lineSet ? ", line-drawing set" : ", ASCII"));
      m_.text.Clear();
      PutDbcs(0, c.b1, c.b2);
      TermScreen s = ComposeTermScreen(m_, colours_, wide);
      const char* const* want = lineSet ? c.lineSet : c.ascii;
      EXPECT_EQ(s[0].glyph, want[0]);
      if (want[1]) {
        EXPECT_EQ(s[1].glyph, want[1]);
      }
      bool isLetter = std::string(want[0]).size() == 1 && want[0][0] >= 'j' && want[0][0] <= 'x';
      EXPECT_EQ(s[0].lineSet, lineSet && isLetter);
    }
  }
}

// Every code the machine can show, composed for a terminal with wide ambiguous characters:
// none is sent, and every glyph takes the columns the machine gives its character.
TEST_F(TermCells, NoAmbiguousCharacterReachesAWideTerminal) {
  const TermWidths wide{true, true};
  m_.graphics.shown = true;
  for (int b1 = 0x81; b1 <= 0xFC; ++b1) {
    if (b1 == 0xA0) b1 = 0xE0;
    m_.text.Clear();
    int col = 0, row = 0;
    for (int b2 = 0x40; b2 <= 0xFC; ++b2) {
      if (b2 == 0x7F) continue;
      bool narrow = b1 == 0x85 || (b1 == 0x86 && b2 <= 0x9E);
      if (col + (narrow ? 1 : 2) > kTextCols) {
        col = 0;
        ++row;
      }
      if (narrow) {
        m_.text.Set(col++, row,
            Cell{static_cast<uint8_t>(b1), static_cast<uint8_t>(b2), 0xE1, kNarrowDbcs});
      } else {
        m_.text.Set(
            col++, row, Cell{static_cast<uint8_t>(b1), static_cast<uint8_t>(b2), 0xE1, kWideLeft});
        m_.text.Set(
            col++, row, Cell{static_cast<uint8_t>(b1), static_cast<uint8_t>(b2), 0xE1, kWideRight});
      }
    }
    TermScreen s = ComposeTermScreen(m_, colours_, wide);
    for (int i = 0; i < kTextCols * kTextRows; ++i) {
      if (s[i].glyph.empty()) continue;
      SCOPED_TRACE(testing::Message() << std::hex << "lead 0x" << b1 << ", cell " << std::dec << i);
      for (char32_t cp : CodePoints(s[i].glyph)) ASSERT_FALSE(IsAmbiguousWidth(cp)) << s[i].glyph;
      bool coveredRight = i % kTextCols + 1 < kTextCols && s[i + 1].glyph.empty();
      ASSERT_EQ(GlyphColumns(s[i].glyph), coveredRight ? 2 : 1) << s[i].glyph;
    }
  }
}

TEST_F(TermCells, AttributeByteGivesColourAndFlags) {
  // Red (bit 6) reverse, green (bit 7) blink, blue (bit 5) underline, white plain.
  m_.text.Set(0, 0, Cell{'R', 0, 0x41 | 0x04, kSingle});
  m_.text.Set(1, 0, Cell{'G', 0, 0x81 | 0x02, kSingle});
  m_.text.Set(2, 0, Cell{'B', 0, 0x21 | 0x08, kSingle});
  m_.text.Set(3, 0, Cell{'W', 0, 0xE1, kSingle});
  TermColours eight(8);
  TermScreen s = ComposeTermScreen(m_, eight);
  EXPECT_EQ(s[0].fg, 1);  // the terminal's red
  EXPECT_TRUE(s[0].reverse);
  EXPECT_FALSE(s[0].blink);
  EXPECT_EQ(s[1].fg, 2);  // green
  EXPECT_TRUE(s[1].blink);
  EXPECT_EQ(s[2].fg, 4);  // blue
  EXPECT_TRUE(s[2].underline);
  EXPECT_EQ(s[3].fg, 7);
  EXPECT_FALSE(s[3].reverse || s[3].blink || s[3].underline);
  EXPECT_EQ(s[3].bg, 0);
  // Terminals with a bright set get the full-intensity colours.
  EXPECT_EQ(TermColours(16).Text(6), 11);  // yellow
}

TEST_F(TermCells, InvisibleCharacterIsNotDrawn) {
  PutDbcs(0, 0x93, 0xFA, 0xE0);  // visible bit clear
  TermScreen s = Compose();
  EXPECT_EQ(s[0].glyph, " ");
  EXPECT_EQ(s[1].glyph, " ");
}

TEST_F(TermCells, BrokenHalfOfAWideCharacterShowsBlank) {
  m_.text.Set(0, 0, Cell{0x93, 0xFA, 0xE1, kWideRight});  // right half without its left
  m_.text.Set(79, 0, Cell{0x93, 0xFA, 0xE1, kWideLeft});  // left half at the right edge
  TermScreen s = Compose();
  EXPECT_EQ(s[0].glyph, " ");
  EXPECT_EQ(s[79].glyph, " ");
}

TEST_F(TermCells, FunctionKeyLineIsRow25AsTheMachineHoldsIt) {
  TermScreen s = Compose();
  int col = Machine::KeyLabelColumn(1) - 1;
  const TermCell& label = s[24 * kTextCols + col + 1];
  EXPECT_EQ(label.glyph, "C");  // " C1  " in reverse video
  EXPECT_TRUE(label.reverse);
}

// In 24 rows the function-key line lies over row 24 where each label has room there; where
// row 24's text would hide one, the lowest empty row (not the cursor's) is left out instead.
TEST_F(TermCells, TwentyFourRowsShowEveryTextAndEveryLabel) {
  const int f1 = Machine::KeyLabelColumn(1) - 1, f2 = Machine::KeyLabelColumn(2) - 1;
  struct Case {
    const char* what;
    int textCol;    // where "xy" stands on row 24 (0-based), -1: nowhere
    bool fullRows;  // rows 1 to 23 all hold text
    int keepRow;    // the cursor's row
    int leftOut;    // the row not shown
    bool f1Shown;
    bool graphics = false;  // the (black) graphics plane shown behind the text
  } cases[] = {
      {"row 24 blank", -1, false, -1, 24, true},
      {"text left of every label", 0, false, -1, 24, true},
      {"text under the end of F1's label", f1 + 4, false, -1, 22, true},
      {"the same over the graphics plane", f1 + 4, false, -1, 22, true, true},
      {"text in the gap, under F2's first cell", f1 + 5, false, -1, 22, true},
      {"the cursor on the lowest empty row", f1 + 4, false, 22, 21, true},
      {"no empty row", f1 + 4, true, -1, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_.graphics.shown = c.graphics;
    m_.text.Clear();
    m_.DrawKeyLine();
    for (int row = 0; c.fullRows && row < 23; ++row)
      WriteAscii(0, row, "row " + std::to_string(row + 1));
    if (c.textCol >= 0) WriteAscii(c.textCol, 23, "xy");
    TermScreen full = Compose();
    ShortScreen fitted = FitInto24Rows(full, c.keepRow);
    ASSERT_EQ(fitted.cells.size(), size_t{kShortRows * kTextCols});
    EXPECT_EQ(fitted.leftOut, c.leftOut);
    // Every row but the one left out, in order, the last two perhaps folded into one.
    for (int row = 0; row < 23; ++row) {
      if (row == c.leftOut) continue;
      int shown = fitted.TerminalRow(row);
      for (int col = 0; col < kTextCols; ++col)
        ASSERT_EQ(fitted.cells[shown * kTextCols + col], full[row * kTextCols + col])
            << "row " << row + 1;
    }
    const TermCell* keys = &fitted.cells[fitted.TerminalRow(24) * kTextCols];
    const TermCell* row24 = &fitted.cells[fitted.TerminalRow(23) * kTextCols];
    EXPECT_EQ(keys[f1 + 1].glyph == "C" && keys[f1 + 1].reverse, c.f1Shown);
    EXPECT_TRUE(keys[f2 + 1].glyph == "C" && keys[f2 + 1].reverse);
    if (c.textCol >= 0) {
      EXPECT_EQ(row24[c.textCol].glyph, "x");
      EXPECT_EQ(row24[c.textCol + 1].glyph, "y");
    }
  }
}

TEST_F(TermCells, GraphicsShowBehindBlankCellsAsHalfBlocks) {
  m_.graphics.palette[1] = Rgb4{0, 0, 15};
  m_.graphics.palette[4] = Rgb4{15, 0, 0};
  m_.graphics.palette[2] = Rgb4{0, 15, 0};
  // Cell (0,0): upper half red, lower half blue. Cell (1,0): all green, with a letter on it.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) m_.graphics.Set(x, y, x >= 8 ? 2 : y < 8 ? 4 : 1);
  m_.text.Set(1, 0, Cell{'A', 0, 0xE1, kSingle});

  TermScreen hidden = Compose();
  EXPECT_EQ(hidden[0].glyph, " ");
  EXPECT_EQ(hidden[0].bg, 0);

  m_.graphics.shown = true;
  TermScreen s = Compose();
  EXPECT_EQ(s[0].glyph, "▀");
  EXPECT_EQ(s[0].fg, 196);  // red in the 256-colour cube
  EXPECT_EQ(s[0].bg, 21);   // blue
  EXPECT_EQ(s[1].glyph, "A");
  EXPECT_EQ(s[1].bg, 46);  // green behind the letter
  EXPECT_EQ(s[2].glyph, " ");
  EXPECT_EQ(s[2].bg, colours_.Nearest(m_.graphics.palette[0]));
}

TEST_F(TermCells, TextOnTheGraphicsPlaneAppearsAtItsNearestBlankCells) {
  m_.graphics.palette[6] = Rgb4{15, 15, 0};
  // "A" and a two-column character at pixel (83, 37): nearest cell column 10, row 2 (0-based).
  DrawPlaneText(83, 37, "A\x93\xfa", 6);
  m_.text.Set(13, 2, Cell{'x', 0, 0xE1, kSingle});  // text covers where a third byte would go

  TermScreen hidden = Compose();
  EXPECT_EQ(hidden[2 * 80 + 10].glyph, " ");

  m_.graphics.shown = true;
  TermScreen s = Compose();
  EXPECT_EQ(s[2 * 80 + 10].glyph, "A");
  EXPECT_EQ(s[2 * 80 + 10].fg, colours_.Nearest(Rgb4{15, 15, 0}));
  EXPECT_EQ(s[2 * 80 + 11].glyph, "日");
  EXPECT_EQ(s[2 * 80 + 12].glyph, "");
  EXPECT_EQ(s[2 * 80 + 13].glyph, "x");  // the text screen stays on top
}

// One-pixel lines and dotted patterns on the plane, in the half cells of cell (10, 5): what the
// upper and lower half show (a pattern as a light shade of its dots over its base colour).
TEST_F(TermCells, LinesAndPatternsShowInTheHalfCells) {
  m_.graphics.palette[7] = Rgb4{15, 15, 15};
  m_.graphics.palette[11] = Rgb4{10, 0, 10};
  const int x0 = 80, y0 = 80, white = colours_.Nearest(Rgb4{15, 15, 15}),
            black = colours_.Nearest(Rgb4{0, 0, 0}), magenta = colours_.Nearest(Rgb4{10, 0, 10});
  struct Case {
    const char* what;
    std::function<void(GraphicsPlane&)> draw;
    std::string glyph;
    int fg, bg;
  } cases[] = {
      {"a vertical line at the cell's left edge",
          [&](GraphicsPlane& g) {
            for (int y = 0; y < 16; ++y) g.Set(x0, y0 + y, 7);
          },
          " ", -1, white},
      {"a horizontal line through the upper half",
          [&](GraphicsPlane& g) {
            for (int x = 0; x < 8; ++x) g.Set(x0 + x, y0 + 3, 7);
          },
          "▀", white, black},
      {"a horizontal line through the lower half",
          [&](GraphicsPlane& g) {
            for (int x = 0; x < 8; ++x) g.Set(x0 + x, y0 + 15, 7);
          },
          "▀", black, white},
      {"dots over the whole cell",
          [&](GraphicsPlane& g) {
            for (int y = 0; y < 16; y += 2)
              for (int x = (y / 2) % 2; x < 8; x += 4) g.Set(x0 + x, y0 + y, 11);
          },
          "░", magenta, black},
      {"a few stray dots",
          [&](GraphicsPlane& g) {
            g.Set(x0 + 2, y0 + 2, 7);
            g.Set(x0 + 5, y0 + 12, 7);
          },
          " ", -1, black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_.graphics.Clear();
    m_.graphics.shown = true;
    c.draw(m_.graphics);
    TermCell cell = Compose()[5 * 80 + 10];
    EXPECT_EQ(cell.glyph, c.glyph);
    if (c.fg >= 0) {
      EXPECT_EQ(cell.fg, c.fg);
    }
    EXPECT_EQ(cell.bg, c.bg);
  }
}

// Text drawn on the plane shows while its dots are there; drawing over them takes it away.
TEST_F(TermCells, TextDrawnOverOnThePlaneIsNoLongerShown) {
  m_.graphics.palette[6] = Rgb4{15, 15, 0};
  m_.graphics.shown = true;
  DrawPlaneText(160, 64, "AB", 6);
  EXPECT_EQ(Compose()[4 * 80 + 20].glyph, "A");
  EXPECT_EQ(Compose()[4 * 80 + 21].glyph, "B");
  for (int y = 64; y < 80; ++y)  // a bar over the B
    for (int x = 168; x < 176; ++x) m_.graphics.Set(x, y, 2);
  EXPECT_EQ(Compose()[4 * 80 + 20].glyph, "A");
  EXPECT_NE(Compose()[4 * 80 + 21].glyph, "B");
  for (int y = 64; y < 80; ++y)  // a bar of the text's own colour over the A
    for (int x = 160; x < 168; ++x) m_.graphics.Set(x, y, 6);
  EXPECT_NE(Compose()[4 * 80 + 20].glyph, "A");
  for (int y = 64; y < 80; ++y)  // cleared, and new text in the cell
    for (int x = 160; x < 168; ++x) m_.graphics.Set(x, y, 0);
  DrawPlaneText(160, 64, "C", 6);
  EXPECT_EQ(Compose()[4 * 80 + 20].glyph, "C");
}

// Blanks written on the plane (a chart's label padding) under a bar drawn later: the bar's
// bottom half cell (bar above, an axis line below) still shows, as in the picture.
TEST_F(TermCells, BlanksOnThePlaneLeaveTheGraphicsShowing) {
  m_.graphics.palette[2] = Rgb4{15, 0, 0};
  m_.graphics.palette[7] = Rgb4{15, 15, 15};
  m_.graphics.shown = true;
  const int red = colours_.Nearest(Rgb4{15, 0, 0}), white = colours_.Nearest(Rgb4{15, 15, 15});
  for (const char* blank : {"  ", "\x81\x40"}) {  // two spaces, one full-width space
    SCOPED_TRACE(testing::PrintToString(std::string(blank)));
    m_.graphics.Clear();
    DrawPlaneText(256, 304, blank, 7);
    for (int y = 240; y < 312; ++y)
      for (int x = 256; x < 273; ++x) m_.graphics.Set(x, y, 2);
    for (int x = 248; x < 376; ++x) m_.graphics.Set(x, 312, 7);
    TermScreen s = Compose();
    for (int col : {32, 33}) {
      SCOPED_TRACE(col);
      EXPECT_EQ(s[19 * 80 + col].glyph, "▀");
      EXPECT_EQ(s[19 * 80 + col].fg, red);
      EXPECT_EQ(s[19 * 80 + col].bg, white);
    }
  }
}

TEST(TermMessages, WrapAtSpacesToTheWidth) {
  const std::string text = "The terminal is 30 x 20 characters; make it larger.";
  struct Case {
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {80, {text}},
      {30, {"The terminal is 30 x 20", "characters; make it larger."}},
      {11, {"The", "terminal is", "30 x 20", "characters;", "make it", "larger."}},
      {6, {"The", "termin", "al is", "30 x", "20", "charac", "ters;", "make", "it", "larger", "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(WrapWords(text, c.width), c.lines);
  }
}

TEST_F(TermCells, PaletteMapsToTheNearestTerminalColour) {
  EXPECT_EQ(TermColours(256).Nearest(Rgb4{15, 15, 15}), 231);
  EXPECT_EQ(TermColours(256).Nearest(Rgb4{0, 0, 0}), 16);
  EXPECT_EQ(TermColours(256).Nearest(Rgb4{7, 7, 7}), 243);  // a grey, not a cube colour
  EXPECT_EQ(TermColours(8).Nearest(Rgb4{15, 0, 0}), 1);
  EXPECT_EQ(TermColours(8).Nearest(Rgb4{0, 15, 15}), 6);
  EXPECT_EQ(TermColours(16).Nearest(Rgb4{15, 15, 0}), 11);
  // A terminal with direct colour gets the palette's own value.
  TermColours direct(TermColours::kDirectColours);
  EXPECT_EQ(direct.Nearest(Rgb4{15, 8, 1}), 0xFF8811);
  EXPECT_EQ(direct.Text(3), 0xFF00FF);  // magenta
}

TEST_F(TermCells, OnlyChangedCellsAreSent) {
  ScreenDamage<TermCell> shown;
  TermScreen before = Compose();
  EXPECT_EQ(shown.Changed(before).size(), size_t{kTextCols * kTextRows});
  shown.Flushed(before);
  EXPECT_TRUE(shown.Changed(Compose()).empty());

  m_.text.Set(5, 2, Cell{'Q', 0, 0xE1, kSingle});
  EXPECT_EQ(shown.Changed(Compose()), (std::vector<int>{2 * kTextCols + 5}));

  // A highlight that moves: one row loses reverse video, another gains it.
  shown.Flushed(Compose());
  for (int col = 10; col < 20; ++col) {
    Cell c = m_.text.Get(col, 3);
    c.attr |= 0x04;
    m_.text.Set(col, 3, c);
  }
  std::vector<int> changed = shown.Changed(Compose());
  ASSERT_EQ(changed.size(), 10u);
  EXPECT_EQ(changed.front(), 3 * kTextCols + 10);
  EXPECT_EQ(changed.back(), 3 * kTextCols + 19);
}

}  // namespace
}  // namespace pf
