#include "platform/graphics.h"

#include <gtest/gtest.h>

#include "platform/font.h"
#include "platform/platform.h"
#include "tests/support/headless_session.h"

namespace {

using testing_support::HeadlessSession;

TEST(Graphics, PaletteEntriesTakeLevelsAndDefaults) {
  HeadlessSession s;
  gfx::SetRgbPalette(3, 1, 2, 20);  // levels beyond 15 are held at 15
  EXPECT_EQ(s.CurrentMachine().graphics.palette[3], (pf::Rgb4{1, 2, 15}));
  gfx::SetPalette(5, 4);  // entry 5 gets colour 4's default: green
  EXPECT_EQ(s.CurrentMachine().graphics.palette[5], (pf::Rgb4{0, 15, 0}));
  gfx::SetRgbPalette(16, 1, 1, 1);  // no entry 16: nothing changes, nothing breaks
}

TEST(Graphics, SolidAndCloseDotBars) {
  HeadlessSession s;
  gfx::SetFillStyle(gfx::kSolidFill, 4);
  gfx::Bar(10, 20, 13, 22);
  EXPECT_EQ(gfx::GetPixel(10, 20), 4);
  EXPECT_EQ(gfx::GetPixel(13, 22), 4);
  EXPECT_EQ(gfx::GetPixel(14, 22), 0);
  EXPECT_EQ(gfx::GetPixel(13, 23), 0);

  // Close dots: rows 0 and 4 of each 8 x 8 cell have pixels 1 and 5, rows 2 and 6 pixels 3 and 7.
  gfx::SetFillStyle(gfx::kCloseDotFill, 6);
  gfx::Bar(0, 0, 7, 7);
  int lit = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) lit += gfx::GetPixel(x, y) == 6;
  EXPECT_EQ(lit, 8);
  EXPECT_EQ(gfx::GetPixel(1, 0), 6);
  EXPECT_EQ(gfx::GetPixel(3, 2), 6);
  EXPECT_EQ(gfx::GetPixel(0, 0), 0);
  EXPECT_EQ(gfx::GetPixel(1, 1), 0);
}

TEST(Graphics, Bar3dOutlinesInTheDrawingColourAndBarsClipAtTheEdges) {
  HeadlessSession s;
  gfx::SetColor(7);
  gfx::SetFillStyle(gfx::kSolidFill, 2);
  gfx::Bar3d(100, 50, 120, 80, 0, true);
  EXPECT_EQ(gfx::GetPixel(100, 50), 7);
  EXPECT_EQ(gfx::GetPixel(120, 80), 7);
  EXPECT_EQ(gfx::GetPixel(110, 50), 7);
  EXPECT_EQ(gfx::GetPixel(110, 65), 2);
  gfx::Bar(630, 390, 700, 500);  // beyond the plane: drawn up to its edge only
  EXPECT_EQ(gfx::GetPixel(639, 399), 2);
  EXPECT_EQ(gfx::GetPixel(640, 399), 0);
}

TEST(Graphics, LinesIncludeBothEnds) {
  HeadlessSession s;
  gfx::SetColor(9);
  gfx::Line(5, 5, 15, 10);
  EXPECT_EQ(gfx::GetPixel(5, 5), 9);
  EXPECT_EQ(gfx::GetPixel(15, 10), 9);
  EXPECT_EQ(gfx::GetPixel(10, 7) + gfx::GetPixel(10, 8), 9);  // one pixel on column 10
}

TEST(Graphics, TextIsDrawnFromTheFontEightPixelsAByte) {
  HeadlessSession s;
  gfx::SetColor(14);
  gfx::OutTextXY(40, 100, "A\x93\xfa");  // "A" and a two-byte character
  const pf::Glyph& a = pf::GlyphOf('A', 0);
  const pf::Glyph& day = pf::GlyphOf(0x93, 0xFA);
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 8; ++col)
      EXPECT_EQ(gfx::GetPixel(40 + col, 100 + row), (a.rows[row] & (0x8000 >> col)) ? 14 : 0);
    for (int col = 0; col < 16; ++col)
      EXPECT_EQ(gfx::GetPixel(48 + col, 100 + row), (day.rows[row] & (0x8000 >> col)) ? 14 : 0);
  }
  // Remembered in its nearest cells (pixel 40, 100: column 5, row 6), the two-byte character in
  // two.
  const auto& text = s.CurrentMachine().graphics.text;
  EXPECT_EQ(text[6 * 80 + 5], (pf::PlaneTextCell{'A', 0, 14, pf::kSingle, 40, 100}));
  EXPECT_EQ(text[6 * 80 + 6], (pf::PlaneTextCell{0x93, 0xFA, 14, pf::kWideLeft, 48, 100}));
  EXPECT_EQ(text[6 * 80 + 7], (pf::PlaneTextCell{0x93, 0xFA, 14, pf::kWideRight, 48, 100}));
  gfx::ClearDevice();
  EXPECT_EQ(text[6 * 80 + 5].b1, 0);
  EXPECT_EQ(text[6 * 80 + 6].b1, 0);
  EXPECT_EQ(gfx::GetPixel(40, 100 + 8), 0);
}

TEST(Graphics, PlanarImagesReplaceAndClip) {
  HeadlessSession s;
  EXPECT_EQ(gfx::ImageSize(0, 0, 15, 1), 4u + 2 * 4 * 2);
  // 10 x 2: row 0 all colour 5 (planes 1 and 4), row 1 colour 8 in the first pixel only.
  gfx::PlanarImage image;
  image.width = 10;
  image.height = 2;
  image.data = {0xFF, 0xC0, 0, 0, 0xFF, 0xC0, 0, 0,  // row 0: weight 1, 2, 4, 8
      0, 0, 0, 0, 0, 0, 0x80, 0x00};                 // row 1
  gfx::PutPixel(3, 1, 12);
  gfx::PutImage(0, 0, image);
  EXPECT_EQ(gfx::GetPixel(0, 0), 5);
  EXPECT_EQ(gfx::GetPixel(9, 0), 5);
  EXPECT_EQ(gfx::GetPixel(10, 0), 0);
  EXPECT_EQ(gfx::GetPixel(0, 1), 8);
  EXPECT_EQ(gfx::GetPixel(3, 1), 0);  // replaced
  gfx::PutImage(635, 399, image);     // cut at the right and bottom edges
  EXPECT_EQ(gfx::GetPixel(639, 399), 5);
  image.data.resize(3);  // too short for its size: drawn not at all
  gfx::PutImage(100, 100, image);
  EXPECT_EQ(gfx::GetPixel(100, 100), 0);
}

}  // namespace
