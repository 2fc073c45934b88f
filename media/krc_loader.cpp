// The .krc picture, in two kinds told apart by the exact file size (A = bytes per plane row x
// height, after the 4-byte planar header of media/planar_rows.h):
//
//   16 colours  4 x A + 54 bytes: rows of the planes of weight 8, 2, 4, 1; 2 bytes not used;
//               16 palette entries of red, green, blue (levels 0-15) for colours 0 to 15
//   8 colours   3 x A + 4 bytes: rows of the planes of weight 2, 4, 1; no palette
//
// A file of any other size, or of 65,536 bytes or more, is not a .krc picture.
#include "media/picture_loaders.h"
#include "media/planar_rows.h"

namespace media {
namespace {

constexpr long long kMaxKrcBytes = 65535;

enum class KrcKind { kNone, kSixteenColours, kEightColours };

KrcKind KindOf(long long fileSize, const PlanarSize& size) {
  if (fileSize < 0 || fileSize > kMaxKrcBytes) return KrcKind::kNone;
  const long long a = static_cast<long long>(size.BytesPerPlaneRow()) * size.height;
  if (fileSize == 4 * a + 54) return KrcKind::kSixteenColours;
  if (fileSize == 3 * a + 4) return KrcKind::kEightColours;
  return KrcKind::kNone;
}

// Skips the 2 unused bytes and sets the 16 palette entries that follow the rows.
bool ReadPalette(std::FILE* file) {
  uint8_t raw[2 + 16 * 3];
  if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) return false;
  for (int entry = 0; entry < 16; ++entry) {
    const uint8_t* rgb = raw + 2 + 3 * entry;
    gfx::SetRgbPalette(entry, rgb[0], rgb[1], rgb[2]);
  }
  return true;
}

}  // namespace

int PicLoadKrc(const std::string& fileName, int x, int y) {
  PlanarSize size;
  OpenFile file = OpenPlanarPicture(fileName, x, y, size);
  if (!file) return 1;
  const KrcKind kind = KindOf(dos::FileSize(fileName), size);
  if (kind == KrcKind::kNone) return 1;

  static constexpr int kSixteenColourOrder[] = {8, 2, 4, 1};
  static constexpr int kEightColourOrder[] = {2, 4, 1};
  const bool sixteen = kind == KrcKind::kSixteenColours;
  gfx::PlanarImage image;
  if (sixteen) {
    if (!ReadPlanarRows(file.get(), size, x, y, kSixteenColourOrder, image)) return 1;
    // The palette follows every row, also those cut off below the plane.
    const long long a = static_cast<long long>(size.BytesPerPlaneRow()) * size.height;
    if (std::fseek(file.get(), static_cast<long>(4 + 4 * a), SEEK_SET) != 0) return 1;
    if (!ReadPalette(file.get())) return 1;
  } else if (!ReadPlanarRows(file.get(), size, x, y, kEightColourOrder, image)) {
    return 1;
  }
  gfx::PutImage(x, y, image);
  return 0;
}

}  // namespace media
