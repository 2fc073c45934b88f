// Writing the raw planar formats. Both start with width - 1 and height - 1 (16-bit little-endian)
// and hold, for each row, (width - 1) / 8 + 1 bytes of each bit plane, leftmost pixel in the most
// significant bit:
//
//   .pck          planes of weight 1, 2, 4 (colour numbers 0-7, no palette)
//   .krc 16-col.  planes of weight 8, 2, 4, 1; 2 zero bytes; 16 x (red, green, blue), levels 0-15
//   .krc 8-col.   planes of weight 2, 4, 1 (colour numbers 0-7, no palette)
#pragma once
#include <cstdint>
#include <vector>

#include "tools/pictool/indexed_image.h"

namespace pictool {

inline constexpr int kMaxPlanarSide = 65536;
inline constexpr long long kMaxKrcBytes = 65535;

std::vector<uint8_t> EncodePck(const IndexedImage& image);
std::vector<uint8_t> EncodeKrc16(const IndexedImage& image);
std::vector<uint8_t> EncodeKrc8(const IndexedImage& image);

}  // namespace pictool
