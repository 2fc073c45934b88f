// Reading the rows of a raw planar picture (.pck, .krc) into an image for the graphics plane.
//
// Both formats start with the same 4-byte header (width - 1, height - 1, 16-bit little-endian)
// followed by, for each row from the top, b = (width - 1) / 8 + 1 bytes of each stored bit plane
// in the format's own plane order, leftmost pixel in the most significant bit.
#pragma once
#include <cstdio>
#include <span>

#include "media/open_file.h"
#include "platform/graphics.h"

namespace media {

struct PlanarSize {
  int width = 0, height = 0;
  int BytesPerPlaneRow() const { return (width - 1) / 8 + 1; }
};

// Reads the 4-byte header; false when the file is too short.
bool ReadPlanarSize(std::FILE* file, PlanarSize& size);

// Reads the rows of a picture of the given size whose planes are stored in the order of
// planeWeights (1, 2, 4 or 8 each; absent planes stay zero). Only the part that fits on the plane
// from (x, y) is kept, so the image never outgrows the plane; rows below the plane's bottom are
// not read. False when the file ends before the rows that are needed.
bool ReadPlanarRows(std::FILE* file, const PlanarSize& size, int x, int y,
    std::span<const int> planeWeights, gfx::PlanarImage& image);

// True when (x, y) lies on the graphics plane.
bool OnPlane(int x, int y);

// Opens a planar picture to be drawn at (x, y) and reads its header; null when (x, y) is off the
// plane or the file is missing or too short.
OpenFile OpenPlanarPicture(const std::string& fileName, int x, int y, PlanarSize& size);

}  // namespace media
