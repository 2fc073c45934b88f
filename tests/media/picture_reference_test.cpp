// Each reference picture is drawn on a cleared plane in the standard palette and must leave the
// whole plane and its palette exactly as its expected PNG (made without these decoders; see
// pictures/make_pictures.py).
#include <gtest/gtest.h>

#include "media/picture_loaders.h"
#include "tests/media/picture_files.h"
#include "tests/support/headless_session.h"
#include "tools/pictool/png_io.h"

namespace {

using media_test::Fixture;

struct Case {
  const char* what;
  int (*loader)(const std::string&, int, int);
  const char* file;
  int x, y;
  const char* expected;
};

const Case kCases[] = {
    {"pck, odd width, x not a multiple of 8", media::PicLoadPck, "odd_x.pck", 3, 7,
        "odd_x_pck.png"},
    {"pck cut at the right and bottom edges", media::PicLoadPck, "clipped.pck", 600, 390,
        "clipped_pck.png"},
    {"16-colour krc with its palette, odd width", media::PicLoadKrc, "colours16.krc", 5, 0,
        "colours16_krc.png"},
    {"8-colour krc cut at the right and bottom", media::PicLoadKrc, "colours8.krc", 630, 398,
        "colours8_krc.png"},
    {"MAG, all fifteen copy vectors, X = 13 drawn from 8", media::PicLoadMag, "vectors.mag", 13, 2,
        "vectors_mag.png"},
    {"MAG cut at line 400, flag A across bytes", media::PicLoadMag, "cut.mag", 100, 385,
        "cut_mag.png"},
};

TEST(PictureReference, EveryFormatDrawsItsExpectedScreen) {
  testing_support::HeadlessSession session;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    pictool::IndexedImage expected;
    std::string error;
    ASSERT_TRUE(pictool::ReadPng(Fixture(c.expected), expected, error)) << error;
    media_test::ResetPlane();
    ASSERT_EQ(c.loader(Fixture(c.file), c.x, c.y), 0);
    EXPECT_EQ(media_test::Differences(expected, media_test::PlaneImage()), "");
  }
}

}  // namespace
