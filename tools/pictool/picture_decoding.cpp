#include "tools/pictool/picture_decoding.h"

#include <strings.h>
#include <algorithm>

#include "media/mag_header.h"
#include "media/open_file.h"
#include "media/picture_loaders.h"
#include "media/planar_rows.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace pictool {
namespace {

struct Rectangle {
  int x = 0, width = 0, height = 0;
};

bool HasExtension(const std::string& path, const char* extension) {
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && strcasecmp(path.c_str() + dot, extension) == 0;
}

// Where the picture lands when drawn at (0, 0): a MAG keeps its x start within its first 8 pixels.
bool PictureRectangle(const std::string& path, bool mag, Rectangle& r) {
  media::OpenFile file = media::OpenForReading(path);
  if (!file) return false;
  int width = 0, height = 0;
  if (mag) {
    media::mag::Header header;
    if (!media::mag::ReadHeader(file.get(), header)) return false;
    // With xStart 13 and xEnd 44 the picture is 32 pixels wide and begins at plane column 5.
    r.x = header.xStart % 8;
    width = header.xEnd - header.xStart + 1;
    height = header.Lines();
  } else {
    media::PlanarSize size;
    if (!media::ReadPlanarSize(file.get(), size)) return false;
    width = size.width;
    height = size.height;
  }
  // An offset of 5 leaves five fewer columns for the picture, so the clipping counts from r.x and
  // not from 0.
  r.width = std::min(width, pf::kGraphWidth - r.x);
  r.height = std::min(height, pf::kGraphHeight);
  return r.width > 0 && r.height > 0;
}

}  // namespace

std::array<pf::Rgb4, 16> StandardPalette() {
  for (int entry = 0; entry < 16; ++entry) gfx::SetPalette(entry, entry);
  return pf::CurrentMachine().graphics.palette;
}

bool DecodePicture(const std::string& path, IndexedImage& image, std::string& error) {
  using Loader = int (*)(const std::string&, int, int);
  const bool mag = HasExtension(path, ".mag");
  const Loader loader = mag                          ? media::PicLoadMag
                        : HasExtension(path, ".krc") ? media::PicLoadKrc
                        : HasExtension(path, ".pck") ? media::PicLoadPck
                                                     : nullptr;
  if (!loader) {
    error = path + ": not a .pck, .krc or .mag file";
    return false;
  }
  gfx::ClearDevice();
  StandardPalette();
  Rectangle r;
  if (!PictureRectangle(path, mag, r) || loader(path, 0, 0) != 0) {
    error = path + ": missing or not a valid picture";
    return false;
  }
  image = IndexedImage(r.width, r.height);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x)
      image.At(x, y) = static_cast<uint8_t>(gfx::GetPixel(r.x + x, y));
  image.palette = pf::CurrentMachine().graphics.palette;
  return true;
}

}  // namespace pictool
