// The composed screen: text cells over the graphics plane, every attribute bit, two-column
// characters, and the PNG written from it read back pixel for pixel.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "platform/screen_image.h"

namespace {

using pf::Cell;
using pf::Machine;
using pf::RgbImage;

using Rgb = std::array<int, 3>;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};

Rgb PixelAt(const RgbImage& image, int x, int y) {
  const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
  return {p[0], p[1], p[2]};
}

// A machine with a blank, black screen: every cell a space in white, graphics hidden.
struct Screen {
  Machine m;
  RgbImage image;
  Screen() { m.text.Clear(); }
  void Put(int col, int row, uint8_t b1, uint8_t b2, uint8_t attr, uint8_t kind) {
    m.text.Set(col, row, Cell{b1, b2, attr, kind});
  }
  // The horizontal rule 0x8643 (one column): lit only on raster line 7.
  void PutRule(int col, int row, uint8_t attr) { Put(col, row, 0x86, 0x43, attr, pf::kNarrowDbcs); }
  const RgbImage& Compose(bool blinkVisible = true) {
    pf::ComposeScreen(m, image, blinkVisible);
    return image;
  }
  // The pixel (x, y) of the cell at col, row.
  Rgb CellPixel(int col, int row, int x, int y) const {
    return PixelAt(image, col * 8 + x, row * 16 + y);
  }
};

// Which pixels of a cell are the given colour, as one string a raster line ('#' = that colour).
std::string CellArtLine(const Screen& s, int col, int row, int y, Rgb colour) {
  std::string line;
  for (int x = 0; x < 8; ++x) line += s.CellPixel(col, row, x, y) == colour ? '#' : '.';
  return line;
}

TEST(RenderScreen, GlyphPixelsTakeTheAttributeColour) {
  struct {
    uint8_t attr;
    Rgb colour;
  } cases[] = {{0x01, kBlack}, {0x21, {0, 0, 255}}, {0x41, {255, 0, 0}}, {0x61, {255, 0, 255}},
      {0x81, {0, 255, 0}}, {0xA1, {0, 255, 255}}, {0xC1, {255, 255, 0}}, {0xE1, kWhite}};
  for (auto c : cases) {
    Screen s;
    s.PutRule(5, 3, c.attr);
    s.Compose();
    EXPECT_EQ(s.CellPixel(5, 3, 0, 7), c.colour) << std::hex << int(c.attr);
    EXPECT_EQ(s.CellPixel(5, 3, 7, 7), c.colour) << std::hex << int(c.attr);
    EXPECT_EQ(s.CellPixel(5, 3, 3, 6), kBlack);
    EXPECT_EQ(s.CellPixel(4, 3, 3, 7), kBlack);  // the neighbour is untouched
  }
}

TEST(RenderScreen, ReverseFillsTheCellAndCutsTheGlyphOut) {
  Screen s;
  s.PutRule(10, 4, 0x45);  // red, reverse
  s.Compose();
  for (int y = 0; y < 16; ++y)
    EXPECT_EQ(CellArtLine(s, 10, 4, y, kRed), y == 7 ? "........" : "########") << y;
  EXPECT_EQ(s.CellPixel(10, 4, 2, 7), kBlack);
}

TEST(RenderScreen, UnderlineIsTheLastRasterLineAndVerticalLineTheLeftEdge) {
  Screen s;
  s.Put(0, 0, ' ', 0, 0xE9, pf::kSingle);  // white, underline
  s.Put(1, 0, ' ', 0, 0xF1, pf::kSingle);  // white, vertical line
  s.Put(2, 0, ' ', 0, 0xED, pf::kSingle);  // white, reverse and underline
  s.Compose();
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(CellArtLine(s, 0, 0, y, kWhite), y == 15 ? "########" : "........") << y;
    EXPECT_EQ(CellArtLine(s, 1, 0, y, kWhite), "#.......") << y;
    EXPECT_EQ(CellArtLine(s, 2, 0, y, kWhite), "########") << y;
  }
}

TEST(RenderScreen, InvisibleCellsAreNotDrawnAtAll) {
  Screen s;
  s.Put(0, 0, ' ', 0, 0xEC, pf::kSingle);  // reverse and underline, but bit 0 clear
  s.PutRule(1, 0, 0xE0);
  s.Compose();
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(CellArtLine(s, 0, 0, y, kBlack), "########") << y;
    EXPECT_EQ(CellArtLine(s, 1, 0, y, kBlack), "########") << y;
  }
}

// A blinking character disappears in the off phase; a blinking reversed one becomes a block.
TEST(RenderScreen, BlinkHidesTheGlyphInTheOffPhase) {
  Screen s;
  s.PutRule(0, 0, 0xE3);
  s.PutRule(1, 0, 0xE7);
  s.Compose(true);
  EXPECT_EQ(CellArtLine(s, 0, 0, 7, kWhite), "########");
  EXPECT_EQ(CellArtLine(s, 1, 0, 7, kWhite), "........");
  s.Compose(false);
  EXPECT_EQ(CellArtLine(s, 0, 0, 7, kWhite), "........");
  for (int y = 0; y < 16; ++y) EXPECT_EQ(CellArtLine(s, 1, 0, y, kWhite), "########") << y;
}

// The rule 0x86A3 is 16 pixels wide: drawn across both cells in the left cell's attribute.
TEST(RenderScreen, TwoColumnCharacterSpansBothCellsInTheLeftAttribute) {
  Screen s;
  s.Put(20, 6, 0x86, 0xA3, 0x41, pf::kWideLeft);   // red
  s.Put(21, 6, 0x86, 0xA3, 0x21, pf::kWideRight);  // blue, ignored
  s.Compose();
  for (int col : {20, 21}) {
    EXPECT_EQ(CellArtLine(s, col, 6, 7, kRed), "########") << col;
    EXPECT_EQ(CellArtLine(s, col, 6, 8, kRed), "########") << col;
    EXPECT_EQ(CellArtLine(s, col, 6, 6, kBlack), "########") << col;
  }
}

// Halves without their partner: a left half at the right edge shows its half, a lone right half
// only what its own attribute adds.
TEST(RenderScreen, UnpairedHalvesOfTwoColumnCharacters) {
  Screen s;
  s.Put(79, 0, 0x86, 0xA3, 0xE1, pf::kWideLeft);
  s.Put(0, 1, 0x86, 0xA3, 0xE9, pf::kWideRight);  // underline
  s.Compose();
  EXPECT_EQ(CellArtLine(s, 79, 0, 7, kWhite), "########");
  for (int y = 0; y < 16; ++y)
    EXPECT_EQ(CellArtLine(s, 0, 1, y, kWhite), y == 15 ? "########" : "........") << y;
}

TEST(RenderScreen, GraphicsPlaneShowsUnderTextWhenShown) {
  Screen s;
  s.m.graphics.palette[5] = pf::Rgb4{15, 8, 1};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 16; ++x) s.m.graphics.Set(x, y, 5);
  s.PutRule(0, 0, 0xE1);
  s.PutRule(1, 1, 0x45);  // red reverse: the cut-out line shows the graphics
  const Rgb orange{255, 136, 17};

  s.Compose();
  EXPECT_EQ(s.CellPixel(0, 0, 0, 0), kBlack) << "hidden plane";

  s.m.graphics.shown = true;
  s.Compose();
  EXPECT_EQ(s.CellPixel(0, 0, 3, 0), orange);  // blank part of a cell
  EXPECT_EQ(s.CellPixel(0, 0, 3, 7), kWhite);  // glyph over graphics
  EXPECT_EQ(s.CellPixel(1, 0, 4, 9), orange);  // a space
  EXPECT_EQ(s.CellPixel(1, 1, 4, 7), orange);  // cut out of a reversed cell
  EXPECT_EQ(s.CellPixel(1, 1, 4, 6), kRed);
  EXPECT_EQ(PixelAt(s.image, 16, 0), kBlack);  // colour 0 of the palette (black)
}

TEST(RenderScreen, PaletteChangesTheShownColours) {
  Screen s;
  s.m.graphics.shown = true;
  s.m.graphics.Set(100, 200, 3);
  s.m.graphics.palette[3] = pf::Rgb4{0, 15, 0};
  s.Compose();
  EXPECT_EQ(PixelAt(s.image, 100, 200), (Rgb{0, 255, 0}));
  s.m.graphics.palette[3] = pf::Rgb4{1, 2, 15};
  s.Compose();
  EXPECT_EQ(PixelAt(s.image, 100, 200), (Rgb{17, 34, 255}));
}

// Reads a PNG back as 8-bit RGB; false when it cannot be read.
bool ReadPng(const std::string& path, RgbImage& out) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(png.width);
  out.height = static_cast<int>(png.height);
  out.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  bool ok = png_image_finish_read(&png, nullptr, out.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

TEST(RenderScreen, PngHoldsExactlyTheComposedPixels) {
  Screen s;
  s.m.graphics.shown = true;
  for (int x = 0; x < pf::kGraphWidth; ++x)
    s.m.graphics.Set(x, 399 - x % 400, static_cast<uint8_t>(x % 16));
  for (int i = 0; i < 16; ++i)
    s.m.graphics.palette[i] = pf::Rgb4{uint8_t(i), uint8_t(15 - i), uint8_t(i / 2)};
  s.Put(40, 12, 0x86, 0xA3, 0xC5, pf::kWideLeft);
  s.Put(41, 12, 0x86, 0xA3, 0xC5, pf::kWideRight);
  s.PutRule(3, 24, 0x2B);
  const RgbImage& composed = s.Compose();

  std::string path = TempPath("render_screen_test_roundtrip.png");
  ASSERT_TRUE(pf::WritePng(path, composed));
  RgbImage back;
  ASSERT_TRUE(ReadPng(path, back));
  std::remove(path.c_str());
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 400);
  EXPECT_TRUE(back.rgb == composed.rgb);
}

TEST(RenderScreen, PngWriteFailsCleanly) {
  RgbImage image;
  EXPECT_FALSE(pf::WritePng("/nonexistent-directory/screen.png", image));
  image.rgb.resize(100);  // not width x height x 3
  EXPECT_FALSE(pf::WritePng(TempPath("render_screen_test_bad.png"), image));
}

}  // namespace
