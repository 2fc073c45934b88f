#include "media/planar_rows.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "platform/byte_order.h"
#include "platform/machine.h"

namespace media {

bool OnPlane(int x, int y) {
  return x >= 0 && x < pf::kGraphWidth && y >= 0 && y < pf::kGraphHeight;
}

bool ReadPlanarSize(std::FILE* file, PlanarSize& size) {
  uint8_t raw[4];
  if (std::fread(raw, 1, 4, file) != 4) return false;
  size.width = pf::ReadLe16(raw) + 1;
  size.height = pf::ReadLe16(raw + 2) + 1;
  return true;
}

OpenFile OpenPlanarPicture(const std::string& fileName, int x, int y, PlanarSize& size) {
  if (!OnPlane(x, y)) return nullptr;
  OpenFile file = OpenForReading(fileName);
  if (!file || !ReadPlanarSize(file.get(), size)) return nullptr;
  return file;
}

bool ReadPlanarRows(std::FILE* file, const PlanarSize& size, int x, int y,
    std::span<const int> planeWeights, gfx::PlanarImage& image) {
  image.width = std::min(size.width, pf::kGraphWidth - x);
  image.height = std::min(size.height, pf::kGraphHeight - y);
  const int kept = image.BytesPerRow();
  const int stored = size.BytesPerPlaneRow();
  image.data.assign(static_cast<size_t>(kept) * 4 * image.height, 0);

  std::vector<uint8_t> planeRow(stored);
  for (int row = 0; row < image.height; ++row) {
    uint8_t* imageRow = image.data.data() + static_cast<size_t>(row) * 4 * kept;
    for (int weight : planeWeights) {
      if (std::fread(planeRow.data(), 1, stored, file) != static_cast<size_t>(stored)) return false;
      const int plane = std::countr_zero(static_cast<unsigned>(weight));  // weight 1 -> plane 0
      std::copy_n(planeRow.begin(), kept, imageRow + plane * kept);
    }
  }
  return true;
}

}  // namespace media
