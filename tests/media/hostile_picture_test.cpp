// Broken and hostile picture files: each is refused (the loader returns 1, the command says
// "ファイルがありません\n") without reading or writing outside its buffers or the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "media/picture_command.h"
#include "media/picture_loaders.h"
#include "platform/graphics.h"
#include "tests/media/picture_files.h"
#include "tests/support/headless_session.h"
#include "textfile/fread.h"
#include "tools/pictool/mag_encoder.h"
#include "tools/pictool/planar_encoders.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::S;

// A small valid MAG: 24 x 6 pixels with repeats, so it has copies, flag B and pixel data.
Bytes SmallMag() {
  // Colours depend on x / 4 and y / 2, so each 4-pixel unit has one colour and lines come in equal
  // pairs (0 and 1, 2 and 3, 4 and 5). That repetition gives the encoder something to copy. The
  // largest value is 5 + 2 = 7.
  pictool::IndexedImage image(24, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 24; ++x) image.At(x, y) = static_cast<uint8_t>((x / 4 + y / 2) % 16);
  return pictool::EncodeMag(image);
}

// Index of the first zero byte, from which the Field offsets are counted. If there is none, find
// stops at the end and the result is the size of the file.
size_t HeaderBase(const Bytes& mag) { return std::find(mag.begin(), mag.end(), 0) - mag.begin(); }

// Reads a little-endian number by starting at its highest byte and shifting: 34 12 gives 0x12,
// then 0x1234. The index is not checked, so at + bytes must lie within b.
uint32_t GetLe(const Bytes& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}
// Overwrites bytes in place, lowest first, and leaves the length of the file alone. Cases that
// need a longer or shorter file call resize themselves.
void SetLe(Bytes& b, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Header fields, by offset from the header's zero byte.
enum Field {
  kXStart = 4,
  kXEnd = 8,
  kYEnd = 10,
  kFlagA = 12,
  kFlagB = 16,
  kFlagBSize = 20,
  kPixels = 24
};

// One way to break a picture. spoil receives the bytes of a freshly encoded, valid file and
// changes them in place, so each case differs from a good file by its own damage alone.
struct Case {
  const char* what;
  const char* extension;
  std::function<void(Bytes&)> spoil;
};

// 20 pixels is not a multiple of 8, so the last byte of each row is only partly used.
Bytes PlanarPck() {
  pictool::IndexedImage image(20, 5);
  return pictool::EncodePck(image);
}

TEST(HostilePictures, AreRefusedWithTheMissingFileMessage) {
  testing_support::HeadlessSession session;
  media_test::ScratchDir dir;
  const std::vector<Case> cases = {
      {"MAG without a zero byte", ".mag", [](Bytes& b) { b.resize(HeaderBase(b)); }},
      {"MAG header cut short", ".mag", [](Bytes& b) { b.resize(HeaderBase(b) + 40); }},
      {"MAG of 81 flag bytes a line", ".mag",
          [](Bytes& b) { SetLe(b, HeaderBase(b) + kXEnd, 647, 2); }},
      {"MAG of 401 lines", ".mag", [](Bytes& b) { SetLe(b, HeaderBase(b) + kYEnd, 400, 2); }},
      {"MAG whose end lies before its start", ".mag",
          [](Bytes& b) { SetLe(b, HeaderBase(b) + kXStart, 100, 2); }},
      {"MAG with flag A of 4,001 bytes", ".mag",
          [](Bytes& b) {
            const size_t h = HeaderBase(b);
            SetLe(b, h + kFlagB, GetLe(b, h + kFlagA, 4) + 4001, 4);
            b.resize(b.size() + 5000, 0xFF);
          }},
      {"MAG with crossed flag offsets", ".mag",
          [](Bytes& b) {
            SetLe(b, HeaderBase(b) + kFlagB, GetLe(b, HeaderBase(b) + kFlagA, 4) - 1, 4);
          }},
      {"MAG with flag B of 32,001 bytes", ".mag",
          [](Bytes& b) {
            SetLe(b, HeaderBase(b) + kFlagBSize, 32001, 4);
            b.resize(b.size() + 33000, 0xFF);
          }},
      {"MAG with flag B shorter than flag A asks", ".mag",
          [](Bytes& b) {
            const size_t h = HeaderBase(b);
            SetLe(b, h + kFlagBSize, GetLe(b, h + kFlagBSize, 4) - 1, 4);
          }},
      {"MAG with flag A shorter than the lines need", ".mag",
          [](Bytes& b) { SetLe(b, HeaderBase(b) + kYEnd, 399, 2); }},
      {"MAG whose pixel data runs out", ".mag", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"MAG with the pixel data beyond the file", ".mag",
          [](Bytes& b) { SetLe(b, HeaderBase(b) + kPixels, 0xFFFFFFF0u, 4); }},
      {"MAG with flag B beyond the file", ".mag",
          [](Bytes& b) { SetLe(b, HeaderBase(b) + kFlagB, 0x7FFFFFF0u, 4); }},
      {"pck header cut short", ".pck", [](Bytes& b) { b.resize(3); }},
      {"pck whose rows run out", ".pck", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"pck of 65536 x 65536 pixels with two rows", ".pck",
          [](Bytes& b) {
            b = {0xFF, 0xFF, 0xFF, 0xFF};
            b.resize(4 + 2 * 3 * 8192, 0x55);
          }},
      {"empty krc", ".krc", [](Bytes& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = std::string(c.extension) == ".mag" ? SmallMag() : PlanarPck();
    c.spoil(bytes);
    const std::string file = dir.File(std::string("hostile") + c.extension);
    media_test::WriteFile(file, bytes);
    cai::Fread reader;
    reader.SetLine("%g 600 380 " + file);
    const media::PicResult r = media::PicShow(reader);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, S("ファイルがありません\n"));
  }
}

TEST(HostilePictures, UnspoiledFilesAreAcceptedAtTheEdge) {
  testing_support::HeadlessSession session;
  media_test::ScratchDir dir;
  media_test::WriteFile(dir.File("small.mag"), SmallMag());
  media_test::WriteFile(dir.File("small.pck"), PlanarPck());
  EXPECT_EQ(media::PicLoadMag(dir.File("small.mag"), 639, 399), 0);
  EXPECT_EQ(media::PicLoadPck(dir.File("small.pck"), 639, 399), 0);
}

// A hostile MAG whose copies point left of and above the picture reads what the plane holds
// there, and colour 0 off the plane.
TEST(HostilePictures, CopiesFromOffThePlaneReadColourZero) {
  testing_support::HeadlessSession session;
  media_test::ScratchDir dir;
  // One line of two units, both flag nibble 3 (4 units to the left): flag A bit 1, flag B 0x33.
  Bytes mag = {'M', 'A', 'G', 0x1A};
  const size_t h = mag.size();
  mag.resize(h + 32 + 48, 0);
  SetLe(mag, h + kXEnd, 7, 2);
  SetLe(mag, h + kFlagA, 80, 4);
  SetLe(mag, h + kFlagB, 81, 4);
  SetLe(mag, h + kFlagBSize, 1, 4);
  SetLe(mag, h + kPixels, 82, 4);
  mag.push_back(0x80);
  mag.push_back(0x33);
  media_test::WriteFile(dir.File("left.mag"), mag);
  media_test::ResetPlane();
  for (int x = 0; x < 8; ++x) gfx::PutPixel(x, 0, 9);
  ASSERT_EQ(media::PicLoadMag(dir.File("left.mag"), 0, 0), 0);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(gfx::GetPixel(x, 0), 0) << x;
}

}  // namespace
