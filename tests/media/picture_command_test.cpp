// The picture command: its parameter checks and messages, the extension, the temporary flag and
// the graphics plane shown afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "media/picture_command.h"
#include "media/picture_loaders.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "tests/media/picture_files.h"
#include "tests/support/headless_session.h"
#include "textfile/fread.h"
#include "tools/pictool/planar_encoders.h"
#include "tools/pictool/png_io.h"

namespace {

using media_test::Fixture;
using testing_support::HeadlessSession;
using testing_support::S;

media::PicResult Show(const std::string& line) {
  cai::Fread reader;
  reader.SetLine(line);
  return media::PicShow(reader);
}

TEST(PictureCommand, ParameterChecksAndMessages) {
  HeadlessSession session;
  media_test::ScratchDir dir;
  const std::string pck = Fixture("odd_x.pck"), mag = Fixture("vectors.mag");
  media_test::WriteFile(dir.File("PICTURE.MAG"), {});  // empty: not a picture
  struct Case {
    std::string line;
    std::string error;  // empty: shown
    bool temporary;
  } cases[] = {
      {"%g 0 0 " + pck, "", true},
      {"%g 639 399 " + pck, "", true},
      {"%g 0 0 " + pck + " keep", "", false},
      {"%G 13 2 " + mag + " x", "", false},
      {"%g 0 0", S("パラメータの数は３または４です\n"), false},
      {"%g 0 0 " + pck + " keep more", S("パラメータの数は３または４です\n"), false},
      {"%g 640 0 " + pck, S("Ｘは、０から６３９の範囲です\n"), true},
      {"%g -1 0 " + pck, S("Ｘは、０から６３９の範囲です\n"), true},
      {"%g 0 400 " + pck, S("Ｙは、０から３９９の範囲です\n"), true},
      {"%g 0 -5 " + pck, S("Ｙは、０から３９９の範囲です\n"), true},
      {"%g 0 0 picture", S("ファイル名に拡張子が指定されていません\n"), true},
      {"%g 0 0 picture.png", S("無効な拡張子です\n"), true},
      {"%g 0 0 picture.pc", S("無効な拡張子です\n"), true},
      {"%g 0 0 " + dir.File("missing.pck"), S("ファイルがありません\n"), true},
      {"%g 0 0 " + dir.File("Picture.Mag"), S("ファイルがありません\n"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    media_test::ResetPlane();
    const media::PicResult r = Show(c.line);
    EXPECT_EQ(r.ok, c.error.empty());
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.temporary, c.temporary);
    EXPECT_EQ(pf::CurrentMachine().graphics.shown, c.error.empty());
  }
}

// Copies one MAG picture under names with different spellings of the extension and expects the
// same screen from each. The names also differ in their first letter, so they stay separate files
// where case is ignored.
TEST(PictureCommand, ExtensionInAnyCaseChoosesTheLoader) {
  HeadlessSession session;
  media_test::ScratchDir dir;
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(Fixture("vectors.mag"), std::ios::binary);
    // istreambuf_iterator takes the raw bytes; reading with >> would skip those that look like
    // blanks.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  pictool::IndexedImage expected;
  std::string error;
  ASSERT_TRUE(pictool::ReadPng(Fixture("vectors_mag.png"), expected, error)) << error;
  for (const char* name : {"A.MAG", "b.Mag", "c.mAg"}) {
    SCOPED_TRACE(name);
    media_test::WriteFile(dir.File(name), bytes);
    media_test::ResetPlane();
    // The expected PNG is the one used for X = 13, which a MAG draws from 8, so X = 8 must give
    // the same screen.
    const media::PicResult r = Show(std::string("%g 8 2 ") + dir.File(name));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(media_test::Differences(expected, media_test::PlaneImage()), "");
  }
}

TEST(PictureLoaders, FullScreenPckIsDrawnWhole) {
  HeadlessSession session;
  media_test::ScratchDir dir;
  pictool::IndexedImage image(640, 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) image.At(x, y) = static_cast<uint8_t>((x / 3 + y * 7) % 8);
  media_test::WriteFile(dir.File("full.pck"), pictool::EncodePck(image));
  media_test::ResetPlane();
  ASSERT_EQ(media::PicLoadPck(dir.File("full.pck"), 0, 0), 0);
  image.palette = pf::CurrentMachine().graphics.palette;
  EXPECT_EQ(media_test::Differences(image, media_test::PlaneImage()), "");
}

TEST(PictureLoaders, KrcOfAWrongSizeIsRefused) {
  HeadlessSession session;
  media_test::ScratchDir dir;
  pictool::IndexedImage image(10, 3);
  for (const bool sixteen : {false, true}) {
    std::vector<uint8_t> bytes = sixteen ? pictool::EncodeKrc16(image) : pictool::EncodeKrc8(image);
    media_test::WriteFile(dir.File("exact.krc"), bytes);
    EXPECT_EQ(media::PicLoadKrc(dir.File("exact.krc"), 0, 0), 0);
    bytes.push_back(0);
    media_test::WriteFile(dir.File("longer.krc"), bytes);
    EXPECT_EQ(media::PicLoadKrc(dir.File("longer.krc"), 0, 0), 1) << "one byte too long";
    bytes.resize(bytes.size() - 2);
    media_test::WriteFile(dir.File("shorter.krc"), bytes);
    EXPECT_EQ(media::PicLoadKrc(dir.File("shorter.krc"), 0, 0), 1) << "one byte too short";
  }
  // 65,536 bytes or more: 16-colour kind with 4 x A + 54 = 65,590 bytes (A = 16,384).
  pictool::IndexedImage large(8, 16384);
  media_test::WriteFile(dir.File("large.krc"), pictool::EncodeKrc16(large));
  EXPECT_EQ(media::PicLoadKrc(dir.File("large.krc"), 0, 0), 1);
}

TEST(PictureLoaders, SixteenColourKrcPaletteStaysForLaterDrawing) {
  HeadlessSession session;
  media_test::ResetPlane();
  ASSERT_EQ(media::PicLoadKrc(Fixture("colours16.krc"), 5, 0), 0);
  const auto palette = pf::CurrentMachine().graphics.palette;
  gfx::SetColor(7);
  gfx::OutTextXY(0, 100, "A");
  EXPECT_EQ(pf::CurrentMachine().graphics.palette, palette);
  EXPECT_EQ(palette[7], (pf::Rgb4{7, 8, 1}));  // entry 7 of the picture: (7, 15 - 7, 49 % 16)
}

}  // namespace
