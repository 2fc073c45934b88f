#include "platform/frontend/screen_damage.h"

#include <algorithm>
#include <cstring>

namespace pf {

std::vector<Cell> MachineCells(const TextVram& text) {
  std::vector<Cell> cells;
  cells.reserve(kTextCols * kTextRows);
  for (int row = 0; row < kTextRows; ++row)
    for (int col = 0; col < kTextCols; ++col) cells.push_back(text.Get(col, row));
  return cells;
}

CellChange MachineCellChange(const Cell& shown, const Cell& next) {
  if (shown.b1 != next.b1 || shown.b2 != next.b2 || shown.kind != next.kind)
    return CellChange::kCharacter;
  return shown.attr == next.attr ? CellChange::kNone : CellChange::kAttribute;
}

void PlaneDamage::StartBlank() {
  pixels_.fill(0);
  paletteKnown_ = false;
}

bool PlaneDamage::PaletteChanged(const GraphicsPlane& next) const {
  return !paletteKnown_ || next.palette != palette_ || next.shown != planeShown_;
}

// The first and last column of a raster line that differ; first > last when none does.
std::pair<int, int> PlaneDamage::ChangedColumns(const GraphicsPlane& next, int y) const {
  const uint8_t* a = &pixels_[static_cast<size_t>(y) * kGraphWidth];
  const uint8_t* b = &next.pixels[static_cast<size_t>(y) * kGraphWidth];
  if (std::memcmp(a, b, kGraphWidth) == 0) return {1, 0};
  int first = 0, last = kGraphWidth - 1;
  while (a[first] == b[first]) ++first;
  while (a[last] == b[last]) --last;
  return {first, last};
}

std::vector<PixelRect> PlaneDamage::ChangedRects(const GraphicsPlane& next) const {
  std::vector<PixelRect> rects;
  if (next.pixels == pixels_) return rects;
  int y = 0;
  while (y < kGraphHeight) {
    auto [first, last] = ChangedColumns(next, y);
    if (first > last) {
      ++y;
      continue;
    }
    int top = y;
    for (++y; y < kGraphHeight; ++y) {
      auto [f, l] = ChangedColumns(next, y);
      if (f > l) break;
      first = std::min(first, f);
      last = std::max(last, l);
    }
    rects.push_back({first, top, last - first + 1, y - top});
  }
  return rects;
}

void PlaneDamage::Flushed(const GraphicsPlane& next) {
  palette_ = next.palette;
  planeShown_ = next.shown;
  paletteKnown_ = true;
  if (next.pixels != pixels_) pixels_ = next.pixels;
}

}  // namespace pf
