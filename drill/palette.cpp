#include "drill/palette.h"

#include "platform/graphics.h"

namespace cai {
namespace {

struct PaletteEntry {
  int red, green, blue;  // levels 0-15
};

constexpr PaletteEntry kStandardPalette[16] = {
    {0, 0, 0},
    {0, 0, 15},
    {15, 0, 0},
    {15, 0, 15},
    {0, 15, 0},
    {0, 15, 15},
    {15, 15, 0},
    {15, 15, 15},
    {7, 7, 7},
    {0, 0, 10},
    {10, 0, 0},
    {10, 0, 10},
    {0, 10, 0},
    {0, 10, 10},
    {10, 10, 0},
    {10, 10, 10},
};

}  // namespace

void CaiSetPalette() {
  for (int entry = 0; entry < 16; ++entry) {
    const PaletteEntry& c = kStandardPalette[entry];
    gfx::SetRgbPalette(entry, c.red, c.green, c.blue);
  }
}

}  // namespace cai
