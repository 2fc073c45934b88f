// Fitting a picture to the formats without a palette (.pck, 8-colour .krc): they show in the
// standard palette and can use colour numbers 0 to 7 only.
#pragma once
#include <array>

#include "tools/pictool/indexed_image.h"

namespace pictool {

// Every pixel becomes the colour number 0-7 whose standard colour is nearest to its own colour;
// the palette becomes the standard one.
IndexedImage ToStandardColours(const IndexedImage& image, const std::array<pf::Rgb4, 16>& standard);

}  // namespace pictool
