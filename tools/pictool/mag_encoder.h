// Writing MAG pictures (format in media/mag_format.h). Each 4-pixel unit is copied from the first
// of the fifteen copy vectors, in the order 1 to 15, whose source inside the picture holds the
// same four pixels; only units without such a source go into the pixel data.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tools/pictool/indexed_image.h"

namespace pictool {

inline constexpr int kMaxMagWidth = 640;
inline constexpr int kMaxMagHeight = 400;

struct MagStatistics {
  std::array<int, 16> units{};  // units written with each flag nibble (0: from the pixel data)
};

// The picture (at most 640 x 400) as a MAG file with its top-left corner at (0, 0).
std::vector<uint8_t> EncodeMag(const IndexedImage& image, MagStatistics* statistics = nullptr);

}  // namespace pictool
