// The screen font as the page receives it: every glyph of the window front end's font
// (platform/font.h), so the browser draws exactly the dots the window draws.
//
//   offset 0   8 bytes   "PAVOFNT1"
//   offset 8   33 bytes a glyph: u8 width in pixels (8 or 16), then 16 rows, top first, each a
//              big-endian u16 whose bit 15 is the leftmost pixel
//   glyphs, in order:
//     0 ... 255                  the single bytes 0x00 ... 0xFF
//     256 + lead * 189 + trail   double-byte codes: lead the index of the lead byte among
//                                0x81-0x9F, 0xE0-0xFC (0-59), trail the trail byte - 0x40
//                                (0-188, for 0x40-0xFC; 0x7F is a blank glyph)
#pragma once
#include <cstdint>
#include <string>

namespace pavoweb {

inline constexpr size_t kFontGlyphBytes = 33;
inline constexpr int kFontLeads = 60;
inline constexpr int kFontTrails = 189;

// Index of a glyph in the table (b2 = 0 for a single byte); -1 for a code outside it.
int FontGlyphIndex(uint8_t b1, uint8_t b2);
// The whole table, built from the platform font.
std::string BuildFontTable();

}  // namespace pavoweb
