// The composed 640 x 400 screen: the graphics plane (when shown) under the text, in RGB.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pf {
class Machine;

struct RgbImage {
  int width = 640, height = 400;
  std::vector<uint8_t> rgb = std::vector<uint8_t>(640 * 400 * 3);  // row-major, 3 bytes a pixel
};

// blinkVisible: whether blinking characters are in their visible phase.
void ComposeScreen(const Machine& m, RgbImage& out, bool blinkVisible = true);
bool WritePng(const std::string& path, const RgbImage& image);

}  // namespace pf
