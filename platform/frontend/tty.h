// The terminal front end (ncursesw): the text screen in any UTF-8 terminal.
#pragma once
#include <memory>
#include <string>

#include "platform/frontend/frontend.h"

namespace pf {
// Null with a clear message in error when standard input or output is no terminal, or the
// terminal is smaller than 80 x 24 (after a terminal under 80 x 25 was asked for 25 rows). In
// 24 rows the function-key line is folded into row 24.
std::unique_ptr<Frontend> MakeTty(std::string& error);
}  // namespace pf
