// The MAG (MAKI02) picture format as the loader and the converter share it.
//
// A file starts with free text (signature, machine, user, comment) that runs up to the first zero
// byte; that byte is offset 0 of the 32-byte header, and every offset in the header counts from it:
//
//   0   1  zero              12  4  flag A offset        24  4  pixel data offset
//   1   3  machine code,     16  4  flag B offset        28  4  pixel data size (not used)
//          flags, mode       20  4  flag B size          32 48  palette: 16 x (green, red, blue),
//   4   2  x start    6  2  y start    8  2  x end    10  2  y end        8-bit levels
//
// (all little-endian). Each line of the picture has n flag bytes (one per 8 pixels); each nibble of
// a flag byte governs a unit of 4 pixels, the high nibble the left unit. Flag A is a bit stream,
// most significant bit first and running on across lines: bit 1 takes the next flag byte from
// flag B, bit 0 gives the byte 0. From the second line on a flag byte is exclusive-ored with the
// one above it. A nibble of 0 takes the unit from the pixel data (two bytes, four 4-bit pixels,
// high nibble first); 1 to 15 copies the unit at that copy vector from what is already drawn.
#pragma once
#include <cstdint>

namespace media::mag {

inline constexpr int kHeaderBytes = 32;
inline constexpr int kPaletteBytes = 48;
inline constexpr int kMaxFlagBytesPerLine = 80;  // 640 pixels
inline constexpr int kMaxLines = 400;
inline constexpr int kMaxFlagABytes = 4000;   // 80 x 400 bits
inline constexpr int kMaxFlagBBytes = 32000;  // 80 x 400 bytes
inline constexpr int kPixelsPerUnit = 4;

// Where a flag nibble copies from: dx units of 4 pixels to the left and dy lines up.
struct CopyVector {
  int dx;
  int dy;
};
inline constexpr CopyVector kCopyVectors[16] = {
    {0, 0},  // 0: not a copy, the unit comes from the pixel data
    {1, 0}, {2, 0}, {4, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 4}, {1, 4}, {2, 4}, {0, 8},
    {1, 8}, {2, 8}, {0, 16}};

// The colour number under which a MAG pixel value is stored: bits 1 and 2 exchanged, so that the
// picture's palette entry m lands on the plane's entry ColourOf(m). The mapping is its own inverse.
constexpr uint8_t ColourOf(uint8_t value) {
  return static_cast<uint8_t>((value & 0x9) | ((value & 0x2) << 1) | ((value & 0x4) >> 1));
}

}  // namespace media::mag
