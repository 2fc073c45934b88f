// Screen dumps: the text of the 25 rows in UTF-8, the attribute map, and the composed picture.
#pragma once
#include <string>

namespace pf {
class Machine;

// Row (1-based) as UTF-8, padded with spaces to 80 columns; a two-column character once.
std::string RowText(const Machine& m, int row);
// 25 lines of RowText.
std::string ScreenText(const Machine& m);
// 25 lines of 80 attribute bytes as two hex digits each.
std::string AttrMap(const Machine& m);

// The console cursor as one line: column and row (0-based) and shape (0 hidden, 1 block, 2
// normal), e.g. "12 3 2\n". The picture of a dump shows no cursor (it blinks); this tells
// where a front end draws it.
std::string CursorLine(const Machine& m);

// Writes base.txt, base.attr, base.cursor and base.png; false when a file cannot be written.
bool WriteDump(const Machine& m, const std::string& base);
}  // namespace pf
