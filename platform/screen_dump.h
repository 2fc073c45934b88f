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

// Writes base.txt, base.attr and base.png; false when a file cannot be written.
bool WriteDump(const Machine& m, const std::string& base);
}  // namespace pf
