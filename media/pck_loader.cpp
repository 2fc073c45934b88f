// The .pck picture: the planar header and rows of media/planar_rows.h with the planes of weight
// 1, 2 and 4 in that order; the weight-8 plane is zero. No palette: the picture shows in the
// current one. A picture of any size is accepted; what does not fit on the plane is cut off.
#include "media/picture_loaders.h"
#include "media/planar_rows.h"

namespace media {

int PicLoadPck(const std::string& fileName, int x, int y) {
  PlanarSize size;
  OpenFile file = OpenPlanarPicture(fileName, x, y, size);
  if (!file) return 1;
  static constexpr int kPlaneOrder[] = {1, 2, 4};
  gfx::PlanarImage image;
  if (!ReadPlanarRows(file.get(), size, x, y, kPlaneOrder, image)) return 1;
  gfx::PutImage(x, y, image);
  return 0;
}

}  // namespace media
