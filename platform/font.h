// The 16-dot font of the screen: 8 x 16 half-width and 16 x 16 full-width glyphs, read from the
// system's unifont (Japanese variant) at first use; the machine's own box-drawing rows are drawn
// by rule, so every code of the text screen has a glyph.
#pragma once
#include <array>
#include <cstdint>

namespace pf {

struct Glyph {
  int width = 8;                    // 8 or 16 pixels
  std::array<uint16_t, 16> rows{};  // bit 15 is the leftmost pixel
};

// Glyph of a single byte (b2 = 0) or a double-byte character; a blank glyph when none exists.
const Glyph& GlyphOf(uint8_t b1, uint8_t b2);

}  // namespace pf
