// Finding and reading the header of a MAG file (layout in media/mag_format.h).
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

namespace media::mag {

struct Rgb8 {
  uint8_t red = 0, green = 0, blue = 0;
};

struct Header {
  long base = 0;  // file position of the header's zero byte; every offset counts from here
  int xStart = 0, yStart = 0, xEnd = 0, yEnd = 0;
  uint32_t flagAOffset = 0, flagBOffset = 0, flagBSize = 0, pixelOffset = 0;
  std::array<Rgb8, 16> palette{};  // by MAG pixel value

  // Flag bytes per line and lines; either may be 0 or negative in a broken file.
  int FlagBytesPerLine() const { return xEnd / 8 - xStart / 8 + 1; }
  int Lines() const { return yEnd - yStart + 1; }
  // Bytes of flag A: the gap between the two flag offsets (negative when they are crossed).
  long long FlagABytes() const {
    return static_cast<long long>(flagBOffset) - static_cast<long long>(flagAOffset);
  }
};

// Skips the free text up to the first zero byte and reads the header and palette after it.
// False when the file ends first.
bool ReadHeader(std::FILE* file, Header& header);

}  // namespace media::mag
