#include "media/mag_header.h"

#include "media/mag_format.h"
#include "platform/byte_order.h"

namespace media::mag {

bool ReadHeader(std::FILE* file, Header& header) {
  int c;
  while ((c = std::fgetc(file)) != 0)
    if (c == EOF) return false;
  header.base = std::ftell(file) - 1;

  uint8_t raw[kHeaderBytes + kPaletteBytes];
  raw[0] = 0;
  if (std::fread(raw + 1, 1, sizeof raw - 1, file) != sizeof raw - 1) return false;
  header.xStart = pf::ReadLe16(raw + 4);
  header.yStart = pf::ReadLe16(raw + 6);
  header.xEnd = pf::ReadLe16(raw + 8);
  header.yEnd = pf::ReadLe16(raw + 10);
  header.flagAOffset = pf::ReadLe32(raw + 12);
  header.flagBOffset = pf::ReadLe32(raw + 16);
  header.flagBSize = pf::ReadLe32(raw + 20);
  header.pixelOffset = pf::ReadLe32(raw + 24);
  for (int m = 0; m < 16; ++m) {
    const uint8_t* entry = raw + kHeaderBytes + 3 * m;  // green, red, blue
    header.palette[m] = Rgb8{entry[1], entry[0], entry[2]};
  }
  return true;
}

}  // namespace media::mag
