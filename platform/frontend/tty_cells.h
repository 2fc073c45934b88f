// What the terminal front end shows in each of the 80 x 25 columns: the machine's text screen
// turned into UTF-8 glyphs and terminal colours, laid out by the machine's own width rule, with
// the graphics plane behind blank cells as half-block cells. Pure computation, no terminal.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace pf {

// The colours a terminal offers (8, 16, 256, or any red-green-blue value: the colour number is
// then 0xRRGGBB) and how the machine's colours map onto them.
class TermColours {
 public:
  static constexpr int kDirectColours = 0x1000000;
  explicit TermColours(int terminalColours);
  int Count() const { return count_; }
  // Terminal colour of a text colour 0-7 of the attribute byte (bits 5-7: blue, red, green).
  int Text(int machineColour) const;
  // The terminal colour nearest to a palette entry.
  int Nearest(Rgb4 colour) const;

 private:
  int count_;
};

// One terminal column.
struct TermCell {
  std::string glyph = " ";  // UTF-8 written here; empty: the right half of the glyph to its left
  int fg = 7, bg = 0;       // terminal colour numbers
  bool reverse = false, blink = false, underline = false;
  bool lineSet =
      false;  // the glyph is a letter of the DEC line-drawing set (q a line, l a corner ...)
  bool operator==(const TermCell&) const = default;
};

// 80 x 25 cells, row 1 first.
using TermScreen = std::vector<TermCell>;

// How the terminal draws the East Asian ambiguous-width characters (box drawing, arrows, ○ ※,
// Greek ...): in one column, as most terminals do, or in two (Japanese terminals set so), which
// the C library's widths, and so the terminal library, do not know. Where they are wide none is
// sent: frames go in the DEC line-drawing set where the terminal draws that in one column, in
// ASCII otherwise, the other characters as one-column stand-ins, graphics as whole cells.
struct TermWidths {
  bool ambiguousWide = false;
  bool lineSetNarrow = false;  // the DEC line-drawing set takes one column
};

TermScreen ComposeTermScreen(const Machine& m, const TermColours& colours, TermWidths widths = {});

// Whether a character is of East Asian width "ambiguous" (Unicode's East Asian Width property A).
bool IsAmbiguousWidth(char32_t cp);

// What a terminal that draws ambiguous-width characters in two columns gets instead of one
// drawn in one column: a stand-in that takes one column there, and whether it is a letter of
// the DEC line-drawing set (only with lineSetNarrow).
std::pair<std::string, bool> NarrowStandIn(char32_t cp, TermWidths widths);

// Rows of a terminal that has no 25th row; it shows the screen in this many.
inline constexpr int kShortRows = 24;

// The screen in 24 rows. Where the function-key line is blank, rows 1 to 24. Otherwise the line
// is laid over row 24, each label (a run of non-blank cells of row 25) where row 24 is blank all
// along it; when row 24's text would hide a label, an empty row is left out instead (the lowest
// one, never keepRow, where the cursor stands), and the rows below it move up one. Without an
// empty row, row 24's text goes before the labels it covers.
struct ShortScreen {
  TermScreen cells;  // 24 x 80
  int leftOut = 24;  // the row not shown (0-based); 24: the function-key line's own
  // The terminal row (0-based) that shows a row of the screen.
  int TerminalRow(int row) const;
};
ShortScreen FitInto24Rows(const TermScreen& screen, int keepRow);

// A text broken into lines of at most `width` columns at its spaces (a word longer than the
// width is cut), for messages that must fit a terminal of any width. ASCII text.
std::vector<std::string> WrapWords(std::string_view text, int width);

// Code points of a UTF-8 text (each piece that is no character, as text/utf8.h cuts it, becomes
// U+FFFD).
std::u32string CodePoints(std::string_view utf8);

// Columns the terminal gives a UTF-8 text (by the C library's character widths, which the
// terminal library follows too); -1 when some character has no width.
int GlyphColumns(std::string_view utf8);

// Makes the character type UTF-8 when the environment's locale is not (the terminal library
// and GlyphColumns need it). False when no UTF-8 locale exists.
bool EnsureUtf8Ctype();

}  // namespace pf
