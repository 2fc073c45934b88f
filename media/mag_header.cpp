/*
 * Finds the header behind the free text and turns its little-endian fields and palette into a
 * Header; sizes and offsets are stored unchecked, so the caller must test them.
 */
#include "media/mag_header.h"

#include "media/mag_format.h"

namespace media::mag {
namespace {

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  // Starts at the highest byte: 34 12 (hex) gives 0x12, then 0x1234.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

}  // namespace

bool ReadHeader(std::FILE* file, Header& header) {
  int c;
  while ((c = std::fgetc(file)) != 0)
    if (c == EOF) return false;
  header.base = std::ftell(file) - 1;

  uint8_t raw[kHeaderBytes + kPaletteBytes];
  // The search already consumed the zero byte; putting it back keeps raw's indexes equal to the
  // header offsets.
  raw[0] = 0;
  if (std::fread(raw + 1, 1, sizeof raw - 1, file) != sizeof raw - 1) return false;
  header.xStart = static_cast<int>(Le(raw + 4, 2));
  header.yStart = static_cast<int>(Le(raw + 6, 2));
  header.xEnd = static_cast<int>(Le(raw + 8, 2));
  header.yEnd = static_cast<int>(Le(raw + 10, 2));
  header.flagAOffset = Le(raw + 12, 4);
  header.flagBOffset = Le(raw + 16, 4);
  header.flagBSize = Le(raw + 20, 4);
  header.pixelOffset = Le(raw + 24, 4);
  for (int m = 0; m < 16; ++m) {
    const uint8_t* entry = raw + kHeaderBytes + 3 * m;  // green, red, blue
    header.palette[m] = Rgb8{entry[1], entry[0], entry[2]};
  }
  return true;
}

}  // namespace media::mag
