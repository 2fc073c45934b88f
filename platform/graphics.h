// The graphics library over the 640 x 400, 16-colour graphics plane that lies under the text
// screen. Coordinates are pixels with the origin at the top left.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

// Driver registration and initialisation; results follow the library convention (negative or
// non-zero = failure) with a message text for each.
int RegisterDriver();
void Init();
int Result();
const char* ErrorMessage(int result);
void Close();

void SetPalette(int entry, int colour);                       // entry := colour number's default
void SetRgbPalette(int entry, int red, int green, int blue);  // levels 0-15
void ClearDevice();                                           // every pixel colour 0

void SetColor(int colour);
int Color();
enum FillPattern { kEmptyFill = 0, kSolidFill = 1, kCloseDotFill = 11 };
void SetFillStyle(int pattern, int colour);

void Bar(int left, int top, int right, int bottom);                           // filled, no outline
void Bar3d(int left, int top, int right, int bottom, int depth, bool top3d);  // filled + outline
void Line(int x1, int y1, int x2, int y2);
// Shift-JIS text, 8 pixels per byte and 16 pixels high, top-left corner at (x, y), drawn in the
// drawing colour (glyph pixels only).
void OutTextXY(int x, int y, std::string_view sjis);

int GetPixel(int x, int y);               // 0 outside the plane
void PutPixel(int x, int y, int colour);  // ignored outside the plane

// A planar image: for each row from the top, for each bit plane of weight 1, 2, 4, 8 in that
// order, bytesPerRow bytes, leftmost pixel in the most significant bit.
struct PlanarImage {
  int width = 0, height = 0;
  std::vector<uint8_t> data;
  int BytesPerRow() const { return (width + 7) / 8; }
};
size_t ImageSize(int left, int top, int right, int bottom);  // bytes of such an image + 4
// Draws the image with its top-left corner at (x, y), replacing what is there; what falls
// outside the plane is clipped.
void PutImage(int x, int y, const PlanarImage& image);

}  // namespace gfx
