#include "tools/pictool/planar_encoders.h"

#include <initializer_list>

#include "platform/byte_order.h"

namespace pictool {
namespace {

// The header and every row's planes in the given order of weights.
std::vector<uint8_t> EncodeRows(const IndexedImage& image, std::initializer_list<int> weights) {
  std::vector<uint8_t> out;
  pf::AppendLe16(out, static_cast<uint16_t>(image.width - 1));
  pf::AppendLe16(out, static_cast<uint16_t>(image.height - 1));
  const int bytesPerRow = (image.width - 1) / 8 + 1;
  for (int y = 0; y < image.height; ++y)
    for (int weight : weights)
      for (int byte = 0; byte < bytesPerRow; ++byte) {
        uint8_t bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = byte * 8 + bit;
          if (x < image.width && (image.At(x, y) & weight)) bits |= 0x80 >> bit;
        }
        out.push_back(bits);
      }
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePck(const IndexedImage& image) { return EncodeRows(image, {1, 2, 4}); }

std::vector<uint8_t> EncodeKrc16(const IndexedImage& image) {
  std::vector<uint8_t> out = EncodeRows(image, {8, 2, 4, 1});
  out.push_back(0);
  out.push_back(0);
  for (const pf::Rgb4& c : image.palette) out.insert(out.end(), {c.r, c.g, c.b});
  return out;
}

std::vector<uint8_t> EncodeKrc8(const IndexedImage& image) { return EncodeRows(image, {2, 4, 1}); }

}  // namespace pictool
