// The three picture loaders. Each draws its picture on the graphics plane with the top-left
// corner at (x, y) (0-639, 0-399) and returns 0, or 1 when the file is missing, unreadable or
// malformed. What reaches past the right or bottom edge of the plane is cut off.
//
//   .pck  raw planar picture in the current palette (media/pck_loader.cpp)
//   .krc  raw planar picture, 16 colours with a palette or 8 colours without (media/krc_loader.cpp)
//   .mag  MAG picture, decoded straight onto the plane from x rounded down to a multiple of 8,
//         with its own palette (media/mag_loader.cpp)
#pragma once
#include <string>

namespace media {

int PicLoadPck(const std::string& fileName, int x, int y);
int PicLoadKrc(const std::string& fileName, int x, int y);
int PicLoadMag(const std::string& fileName, int x, int y);

}  // namespace media
