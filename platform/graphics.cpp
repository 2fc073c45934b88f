#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>

#include "platform/font.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace gfx {
namespace {

struct State {
  int result = 0;
  int colour = 15;
  int fillPattern = kSolidFill;
  int fillColour = 15;
};
State g_state;

pf::GraphicsPlane& Plane() { return pf::CurrentMachine().graphics; }

// 8 x 8 fill patterns, one byte a row, leftmost pixel in the most significant bit.
const uint8_t* PatternRows(int pattern) {
  static const uint8_t kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static const uint8_t kEmpty[8] = {};
  // 0x44 sets x 1 and 5, 0x11 sets x 3 and 7, so the dots are staggered on every second row.
  static const uint8_t kCloseDot[8] = {0x44, 0x00, 0x11, 0x00, 0x44, 0x00, 0x11, 0x00};
  if (pattern == kCloseDotFill) return kCloseDot;
  if (pattern == kEmptyFill) return kEmpty;
  return kSolid;
}

// The default colour of each palette entry (the same as the standard palette of the programs).
pf::Rgb4 DefaultColour(int colour) {
  static const pf::Rgb4 kDefaults[16] = {{0, 0, 0}, {0, 0, 15}, {15, 0, 0}, {15, 0, 15}, {0, 15, 0},
      {0, 15, 15}, {15, 15, 0}, {15, 15, 15}, {7, 7, 7}, {0, 0, 10}, {10, 0, 0}, {10, 0, 10},
      {0, 10, 0}, {0, 10, 10}, {10, 10, 0}, {10, 10, 10}};
  return kDefaults[colour & 15];
}

void DrawGlyph(int x, int y, const pf::Glyph& glyph) {
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < glyph.width; ++col)
      if (glyph.rows[row] & (0x8000 >> col)) Plane().Set(x + col, y + row, g_state.colour);
}

}  // namespace

int RegisterDriver() { return 0; }
void Init() { g_state = State{}; }
int Result() { return g_state.result; }

const char* ErrorMessage(int result) {
  switch (result) {
    case 0: return "No error";
    case -1: return "(BGI) graphics not installed";
    case -2: return "Graphics hardware not detected";
    case -3: return "Device driver file not found";
    case -4: return "Invalid device driver file";
    case -5: return "Not enough memory to load driver";
    default: return "Graphics error";
  }
}

void Close() {}

void SetPalette(int entry, int colour) {
  if (entry < 0 || entry > 15) return;
  Plane().palette[entry] = DefaultColour(colour);
}

void SetRgbPalette(int entry, int red, int green, int blue) {
  if (entry < 0 || entry > 15) return;
  // Clamping comes before the narrowing cast, so -1 becomes 0 and not 255.
  auto level = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 15)); };
  Plane().palette[entry] = pf::Rgb4{level(red), level(green), level(blue)};
}

void ClearDevice() { Plane().Clear(); }

void SetColor(int colour) { g_state.colour = colour & 15; }
int Color() { return g_state.colour; }

void SetFillStyle(int pattern, int colour) {
  g_state.fillPattern = pattern;
  g_state.fillColour = colour & 15;
}

void Bar(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, pf::kGraphWidth - 1);
  bottom = std::min(bottom, pf::kGraphHeight - 1);
  const uint8_t* rows = PatternRows(g_state.fillPattern);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      Plane().Set(x, y, (rows[y & 7] & (0x80 >> (x & 7))) ? g_state.fillColour : 0);
}

void Bar3d(int left, int top, int right, int bottom, int depth, bool top3d) {
  // The fill goes first because it would cover the outline, which uses the drawing colour and not
  // the fill colour.
  Bar(left, top, right, bottom);
  Line(left, top, right, top);
  Line(right, top, right, bottom);
  Line(right, bottom, left, bottom);
  Line(left, bottom, left, top);
  if (depth > 0) {
    Line(right, bottom, right + depth, bottom - depth);
    Line(right + depth, bottom - depth, right + depth, top - depth);
    if (top3d) {
      Line(right, top, right + depth, top - depth);
      Line(left, top, left + depth, top - depth);
      Line(left + depth, top - depth, right + depth, top - depth);
    }
  }
}

void Line(int x1, int y1, int x2, int y2) {
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plane().Set(x1, y1, g_state.colour);
    if (x1 == x2 && y1 == y2) return;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void OutTextXY(int x, int y, std::string_view s) {
  const int left = x;
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t b1 = static_cast<uint8_t>(s[i]);
    uint8_t b2 = 0;
    if (pf::SjisIsLead(b1) && i + 1 < s.size()) b2 = static_cast<uint8_t>(s[++i]);
    DrawGlyph(x, y, pf::GlyphOf(b1, b2));
    x += b2 ? 16 : 8;
  }
  Plane().PutText(left, y, s, static_cast<uint8_t>(g_state.colour));  // after its own dots
}

int GetPixel(int x, int y) { return Plane().Get(x, y); }
void PutPixel(int x, int y, int colour) { Plane().Set(x, y, static_cast<uint8_t>(colour)); }

size_t ImageSize(int left, int top, int right, int bottom) {
  int width = std::abs(right - left) + 1, height = std::abs(bottom - top) + 1;
  // Rows are padded to whole bytes: 10 x 2 pixels take 2 bytes x 4 planes x 2 rows, plus 4, which
  // is 20.
  return 4 + static_cast<size_t>((width + 7) / 8) * 4 * height;
}

void PutImage(int x, int y, const PlanarImage& image) {
  const int b = image.BytesPerRow();
  if (image.width <= 0 || image.height <= 0 ||
      image.data.size() < static_cast<size_t>(b) * 4 * image.height)
    return;
  for (int row = 0; row < image.height; ++row) {
    const uint8_t* planes = image.data.data() + static_cast<size_t>(row) * 4 * b;
    for (int col = 0; col < image.width; ++col) {
      // Collects one bit from each plane: bits set in planes 0 and 2 give 1 + 4 = 5. Colour 0 is
      // written too, so the image is opaque.
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane)
        if (planes[plane * b + col / 8] & (0x80 >> (col % 8))) colour |= 1 << plane;
      Plane().Set(x + col, y + row, static_cast<uint8_t>(colour));
    }
  }
}

}  // namespace gfx
