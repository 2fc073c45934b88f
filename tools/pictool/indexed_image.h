// A picture as the graphics plane holds it: a colour number (0-15) per pixel and a palette.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace pictool {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row-major colour numbers
  std::array<pf::Rgb4, 16> palette{};

  IndexedImage() = default;
  IndexedImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace pictool
