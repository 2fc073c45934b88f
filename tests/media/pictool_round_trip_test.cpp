// The converter's encoders against the drill program's loaders: a known image written in each
// format and drawn again gives the same pixels and palette; the MAG encoder uses every copy
// vector where the picture calls for it; PNG files keep colour numbers and palette.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "media/mag_format.h"
#include "media/picture_loaders.h"
#include "platform/platform.h"
#include "tests/media/picture_files.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tools/pictool/colour_mapping.h"
#include "tools/pictool/mag_encoder.h"
#include "tools/pictool/picture_decoding.h"
#include "tools/pictool/planar_encoders.h"
#include "tools/pictool/png_io.h"

namespace {

using pictool::IndexedImage;

IndexedImage Noise(int width, int height, int colours, unsigned seed) {
  IndexedImage image(width, height);
  std::mt19937 random(seed);
  for (auto& p : image.pixels) p = static_cast<uint8_t>(random() % colours);
  for (int i = 0; i < 16; ++i)
    image.palette[i] = pf::Rgb4{uint8_t(i), uint8_t(15 - i), uint8_t(i / 2)};
  return image;
}

// Noise with the unit at each copy vector's source repeated once, so that every vector is the
// only one that matches somewhere.
IndexedImage WithEveryVector() {
  IndexedImage image = Noise(128, 40, 16, 3);
  for (int v = 1; v < 16; ++v) {
    const auto vector = media::mag::kCopyVectors[v];
    const int x = 4 * (4 + v % 8) + 64 * (v / 8), y = 20 + (v % 4) * 4;
    for (int k = 0; k < 4; ++k) image.At(x + k, y) = image.At(x - 4 * vector.dx + k, y - vector.dy);
  }
  return image;
}

// The picture as the loaders draw it at (0, 0), cut to its own size.
IndexedImage Decoded(const std::string& path) {
  IndexedImage image;
  std::string error;
  EXPECT_TRUE(pictool::DecodePicture(path, image, error)) << error;
  return image;
}

TEST(PictoolRoundTrip, EveryFormatGivesBackItsImage) {
  testing_support::HeadlessSession session;
  media_test::ScratchDir dir;
  const auto standard = pictool::StandardPalette();
  struct Case {
    const char* file;
    IndexedImage image;
    std::vector<uint8_t> (*encode)(const IndexedImage&);
    bool ownPalette;
  };
  auto mag = [](const IndexedImage& image) { return pictool::EncodeMag(image); };
  const Case cases[] = {
      {"noise.pck", Noise(77, 33, 8, 1), pictool::EncodePck, false},
      {"noise8.krc", Noise(45, 17, 8, 2), pictool::EncodeKrc8, false},
      {"noise16.krc", Noise(45, 17, 16, 3), pictool::EncodeKrc16, true},
      {"noise.mag", Noise(203, 61, 16, 4), mag, true},
      {"vectors.mag", WithEveryVector(), mag, true},
      {"full.mag", Noise(640, 400, 4, 5), mag, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    IndexedImage expected = c.image;
    if (!c.ownPalette) expected.palette = standard;
    media_test::WriteFile(dir.File(c.file), c.encode(expected));
    EXPECT_EQ(media_test::Differences(expected, Decoded(dir.File(c.file))), "");
  }
}

TEST(PictoolRoundTrip, MagEncoderUsesEveryCopyVector) {
  pictool::MagStatistics statistics;
  pictool::EncodeMag(WithEveryVector(), &statistics);
  for (int v = 0; v < 16; ++v) EXPECT_GT(statistics.units[v], 0) << "vector " << v;
}

TEST(PictoolRoundTrip, PngKeepsColourNumbersAndPalette) {
  media_test::ScratchDir dir;
  const IndexedImage image = Noise(31, 9, 16, 6);
  std::string error;
  ASSERT_TRUE(pictool::WritePng(dir.File("p.png"), image, error)) << error;
  IndexedImage back;
  ASSERT_TRUE(pictool::ReadPng(dir.File("p.png"), back, error)) << error;
  EXPECT_EQ(media_test::Differences(image, back), "");
}

// A PNG that cannot be written whole (the file size limit cuts it short, as a full disk would):
// the earlier picture of that name is there as it was, and nothing else is left.
TEST(PictoolRoundTrip, APngCutShortLeavesTheEarlierPicture) {
  media_test::ScratchDir dir;
  std::string error;
  ASSERT_TRUE(pictool::WritePng(dir.File("p.png"), Noise(31, 9, 16, 6), error)) << error;
  const std::string earlier = testing_support::FileBytes(dir.File("p.png"));
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string childError;
    _exit(pictool::WritePng(dir.File("p.png"), Noise(640, 400, 16, 7), childError) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was refused";
  EXPECT_EQ(testing_support::FileBytes(dir.File("p.png")), earlier);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"p.png"});
}

TEST(PictoolRoundTrip, ColoursWithoutPaletteTakeTheNearestStandardColour) {
  testing_support::HeadlessSession session;
  IndexedImage image(3, 1);
  image.palette[0] = {14, 1, 0};   // nearly red: 2
  image.palette[1] = {1, 14, 13};  // nearly cyan: 5
  image.palette[2] = {9, 9, 9};    // grey: nearest among 0-7 is white, 7
  image.pixels = {0, 1, 2};
  const IndexedImage mapped = pictool::ToStandardColours(image, pictool::StandardPalette());
  EXPECT_EQ(mapped.pixels, (std::vector<uint8_t>{2, 5, 7}));
}

}  // namespace
