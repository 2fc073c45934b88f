#include "tools/pictool/colour_mapping.h"

namespace pictool {
namespace {

int Distance(const pf::Rgb4& a, const pf::Rgb4& b) {
  auto square = [](int d) { return d * d; };
  return square(a.r - b.r) + square(a.g - b.g) + square(a.b - b.b);
}

uint8_t NearestOfFirstEight(const pf::Rgb4& colour, const std::array<pf::Rgb4, 16>& standard) {
  uint8_t best = 0;
  // With equal distances the lower number stays, as only a smaller one replaces it.
  for (uint8_t n = 1; n < 8; ++n)
    if (Distance(colour, standard[n]) < Distance(colour, standard[best])) best = n;
  return best;
}

}  // namespace

IndexedImage ToStandardColours(
    const IndexedImage& image, const std::array<pf::Rgb4, 16>& standard) {
  std::array<uint8_t, 16> mapping;
  for (int n = 0; n < 16; ++n) mapping[n] = NearestOfFirstEight(image.palette[n], standard);
  IndexedImage out = image;
  out.palette = standard;
  for (uint8_t& p : out.pixels) p = mapping[p & 15];
  return out;
}

}  // namespace pictool
