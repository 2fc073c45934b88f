// Composing the 640 x 400 screen: the graphics plane (or black) first, then the 80 x 25 text
// cells of 8 x 16 pixels drawn over it. Only the lit pixels of a cell take its colour; the rest
// show what lies below, as on the machine, whose text plane has no background colour.
#include "platform/screen_image.h"

#include <png.h>

#include "platform/font.h"
#include "platform/machine.h"

namespace pf {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// Attribute byte bits.
constexpr uint8_t kVisible = 0x01, kBlink = 0x02, kReverse = 0x04, kUnderline = 0x08,
                  kVerticalLine = 0x10;

struct Rgb8 {
  uint8_t r, g, b;
};

void PutPixel(RgbImage& out, int x, int y, Rgb8 c) {
  uint8_t* p = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

void DrawGraphics(const GraphicsPlane& plane, RgbImage& out) {
  for (int y = 0; y < kGraphHeight; ++y)
    for (int x = 0; x < kGraphWidth; ++x) {
      const Rgb4& c = plane.palette[plane.Get(x, y) & 0x0F];
      PutPixel(out, x, y, Rgb8{uint8_t(c.r * 17), uint8_t(c.g * 17), uint8_t(c.b * 17)});
    }
}

// Colour of an attribute byte: bits 5, 6, 7 are blue, red, green at full intensity.
Rgb8 TextColour(uint8_t attr) {
  return Rgb8{uint8_t(attr & 0x40 ? 255 : 0), uint8_t(attr & 0x80 ? 255 : 0),
      uint8_t(attr & 0x20 ? 255 : 0)};
}

// The eight pixels of raster line y of one 8-pixel half of a glyph (bit 7 leftmost), with the
// attribute applied in the machine's order: blink hides the glyph, reverse inverts it, then
// underline and vertical line are added.
uint8_t CellLine(const Glyph& glyph, int half, int y, uint8_t attr, bool blinkVisible) {
  uint8_t bits = static_cast<uint8_t>(glyph.rows[y] >> (8 - half * 8));
  if ((attr & kBlink) && !blinkVisible) bits = 0;
  if (attr & kReverse) bits = static_cast<uint8_t>(~bits);
  if ((attr & kUnderline) && y == kCellHeight - 1) bits = 0xFF;
  if (attr & kVerticalLine) bits |= 0x80;
  return bits;
}

// Draws one 8 x 16 cell showing the given half (0 left, 1 right) of a glyph.
void DrawCell(RgbImage& out, int col, int row, const Glyph& glyph, int half, uint8_t attr,
    bool blinkVisible) {
  if (!(attr & kVisible)) return;
  Rgb8 colour = TextColour(attr);
  for (int y = 0; y < kCellHeight; ++y) {
    uint8_t bits = CellLine(glyph, half, y, attr, blinkVisible);
    for (int x = 0; x < kCellWidth; ++x)
      if (bits & (0x80 >> x)) PutPixel(out, col * kCellWidth + x, row * kCellHeight + y, colour);
  }
}

// A two-column character is drawn from its left cell, across both cells, in the left cell's
// attribute. A half whose partner is missing shows only what belongs to it: a left half its
// half of the glyph, a right half nothing but its attribute's reverse, underline and line.
void DrawText(const TextVram& text, RgbImage& out, bool blinkVisible) {
  static const Glyph kBlank;
  for (int row = 0; row < kTextRows; ++row)
    for (int col = 0; col < kTextCols; ++col) {
      Cell c = text.Get(col, row);
      if (c.kind == kWideRight) {
        bool partOfLeft = col > 0 && text.Get(col - 1, row).kind == kWideLeft;
        if (!partOfLeft) DrawCell(out, col, row, kBlank, 0, c.attr, blinkVisible);
        continue;
      }
      const Glyph& glyph = GlyphOf(c.b1, c.kind == kSingle ? 0 : c.b2);
      DrawCell(out, col, row, glyph, 0, c.attr, blinkVisible);
      bool hasRight = col + 1 < kTextCols && text.Get(col + 1, row).kind == kWideRight;
      if (c.kind == kWideLeft && hasRight)
        DrawCell(out, col + 1, row, glyph, 1, c.attr, blinkVisible);
    }
}

}  // namespace

void ComposeScreen(const Machine& m, RgbImage& out, bool blinkVisible) {
  out.width = kGraphWidth;
  out.height = kGraphHeight;
  out.rgb.assign(static_cast<size_t>(kGraphWidth) * kGraphHeight * 3, 0);
  if (m.graphics.shown) DrawGraphics(m.graphics, out);
  DrawText(m.text, out, blinkVisible);
}

bool WritePng(const std::string& path, const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
    return false;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  bool ok = png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

}  // namespace pf
