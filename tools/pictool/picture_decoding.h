// Reading a picture file back through the loaders of the drill program: the picture is drawn on
// the graphics plane of the running platform (a headless one in the tool) and taken from there.
#pragma once
#include <array>
#include <string>

#include "tools/pictool/indexed_image.h"

namespace pictool {

// Sets the standard palette on the plane and returns it.
std::array<pf::Rgb4, 16> StandardPalette();

// Clears the plane, sets the standard palette, draws the .pck, .krc or .mag file at (0, 0) and
// returns the picture's rectangle (as far as it fits on the plane) with the palette in force.
bool DecodePicture(const std::string& path, IndexedImage& image, std::string& error);

}  // namespace pictool
