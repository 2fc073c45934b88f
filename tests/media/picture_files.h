// Helpers of the picture tests: a scratch folder, writing bytes, the plane as an image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pictool/indexed_image.h"

namespace media_test {

// A fresh folder under the system's temporary directory, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string Fixture(const std::string& name);  // tests/media/pictures/NAME

// A cleared plane in the standard palette, as the lesson leaves it before a picture.
void ResetPlane();
// The whole graphics plane with its palette.
pictool::IndexedImage PlaneImage();

// Describes the first differences between two images (empty when they are equal).
std::string Differences(const pictool::IndexedImage& expected, const pictool::IndexedImage& actual);

}  // namespace media_test
