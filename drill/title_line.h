// The title line: row 1 of a freshly cleared screen, "[ title  Ver 4.03 ]" in reverse yellow,
// followed by the institution name in reverse cyan.
#pragma once

namespace cai {

// Clears the text window, draws the title line; the cursor stays after the name.
void CaiTitleLine();

}  // namespace cai
