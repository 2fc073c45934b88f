// The page's icon, /favicon.ico: the character 英 of the screen font, doubled to 32 x 32, white
// on the screen's blue, in an ICO file of one 32-bit image:
//
//   offset 0    ICONDIR       u16 0, u16 1 (an icon), u16 1 (one image)
//   offset 6    ICONDIRENTRY  u8 32 (width), u8 32 (height), u8 0 (no palette), u8 0,
//                             u16 1 (planes), u16 32 (bits a pixel), u32 image bytes,
//                             u32 22 (the image's offset)
//   offset 22   BITMAPINFOHEADER (40 bytes): u32 40, i32 32, i32 64 (the colours and the mask,
//               stacked), u16 1, u16 32, u32 0 (no compression), u32 4096, then 16 bytes 0
//   offset 62   32 x 32 pixels, B G R A, bottom row first
//   offset 4158 the transparency mask: 32 rows of 4 bytes, all 0 (every pixel opaque)
//
// All numbers little-endian.
#pragma once
#include <string>

namespace pavoweb {

std::string BuildFavicon();

}  // namespace pavoweb
