#include "tests/media/picture_files.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/graphics.h"
#include "platform/platform.h"

namespace media_test {

ScratchDir::ScratchDir() {
  std::random_device seed;
  path_ =
      (std::filesystem::temp_directory_path() / ("media_test_" + std::to_string(seed()))).string();
  std::filesystem::create_directories(path_);
}

// The error_code overload does not throw on a failed removal; an exception leaving a destructor
// would end the test program.
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(
      reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Fixture(const std::string& name) {
  return std::string(PAVO_MEDIA_PICTURES) + "/" + name;
}

void ResetPlane() {
  gfx::ClearDevice();
  for (int entry = 0; entry < 16; ++entry) gfx::SetPalette(entry, entry);
  pf::CurrentMachine().graphics.shown = false;
}

pictool::IndexedImage PlaneImage() {
  const auto& plane = pf::CurrentMachine().graphics;
  pictool::IndexedImage image(pf::kGraphWidth, pf::kGraphHeight);
  image.pixels.assign(plane.pixels.begin(), plane.pixels.end());
  image.palette = plane.palette;
  return image;
}

std::string Differences(
    const pictool::IndexedImage& expected, const pictool::IndexedImage& actual) {
  std::ostringstream out;
  if (expected.width != actual.width || expected.height != actual.height)
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height);
  for (int i = 0; i < 16; ++i)
    if (!(expected.palette[i] == actual.palette[i])) out << "palette entry " << i << " differs; ";
  int shown = 0, total = 0;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      if (expected.At(x, y) != actual.At(x, y)) {
        ++total;
        if (shown++ < 5)
          out << "(" << x << "," << y << ") is " << int(actual.At(x, y)) << " not "
              << int(expected.At(x, y)) << "; ";
      }
  if (total) out << total << " pixels differ";
  return out.str();
}

}  // namespace media_test
