// The terminal front end (ncursesw): the text screen in any UTF-8 terminal.
#pragma once
#include <memory>
#include <string>

#include "platform/frontend/frontend.h"

namespace pf {
// Null with a clear message in error when standard input or output is no terminal, or the
// terminal is smaller than 80 x 25.
std::unique_ptr<Frontend> MakeTty(std::string& error);
}  // namespace pf
