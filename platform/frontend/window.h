// The window front end (SDL2): the exact 640 x 400 screen, scaled, with sound.
#pragma once
#include <memory>
#include <string>

#include "platform/frontend/frontend.h"

namespace pf {
// Null with a clear message in error when no window can be opened.
std::unique_ptr<Frontend> MakeWindow(std::string& error);
}  // namespace pf
