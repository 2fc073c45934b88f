// What a display shows, and which parts of the next screen differ from it: the one record that
// the front ends which send only what changed (the terminal, the stream) keep between flushes.
//
// Text is a row-major list of cells, kTextCols to a row, of the front end's own cell type (the
// machine's cells for the stream, terminal cells for the terminal). A comparison tells for each
// cell whether its character changed, its attribute alone, or nothing. The graphics plane is
// tracked where a front end sends pixels: the rectangles that changed, and the palette.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace pf {

enum class CellChange { kNone, kAttribute, kCharacter };

// Neighbouring cells of one row with the same change.
struct CellRun {
  int row = 0, col = 0, count = 0;
  bool operator==(const CellRun&) const = default;
};

// The index of a run's first cell, and of the cell after it.
inline int StartOf(const CellRun& run) { return run.row * kTextCols + run.col; }
inline int EndOf(const CellRun& run) { return StartOf(run) + run.count; }

// Any difference counts as a changed character: for cells that have no attribute of their own
// to send apart.
template <typename Cell>
CellChange AnyDifference(const Cell& shown, const Cell& next) {
  return shown == next ? CellChange::kNone : CellChange::kCharacter;
}

template <typename Cell>
class ScreenDamage {
 public:
  using Screen = std::vector<Cell>;
  using Compare = CellChange (*)(const Cell& shown, const Cell& next);

  explicit ScreenDamage(Compare compare = AnyDifference<Cell>) : compare_(compare) {}

  // The display starts again: until the next flush every cell counts as a changed character.
  void RepaintAll() { shown_.clear(); }

  CellChange ChangeAt(const Screen& next, size_t index) const {
    return index < shown_.size() ? compare_(shown_[index], next[index]) : CellChange::kCharacter;
  }

  // Indexes of the cells of next that differ in any way, in order.
  std::vector<int> Changed(const Screen& next) const {
    std::vector<int> changed;
    for (size_t i = 0; i < next.size(); ++i)
      if (ChangeAt(next, i) != CellChange::kNone) changed.push_back(static_cast<int>(i));
    return changed;
  }

  // The runs of cells of next with the given change, row after row.
  std::vector<CellRun> Runs(const Screen& next, CellChange wanted) const {
    std::vector<CellRun> runs;
    for (size_t i = 0; i < next.size(); ++i) {
      if (ChangeAt(next, i) != wanted) continue;
      const int index = static_cast<int>(i);
      if (!runs.empty() && index % kTextCols != 0 && EndOf(runs.back()) == index)
        ++runs.back().count;
      else
        runs.push_back({index / kTextCols, index % kTextCols, 1});
    }
    return runs;
  }

  // next is what the display shows now.
  void Flushed(Screen next) { shown_ = std::move(next); }

 private:
  Compare compare_;
  Screen shown_;  // empty: nothing known
};

// The machine's text screen as cells, row 1 first.
std::vector<Cell> MachineCells(const TextVram& text);

// How a cell of the machine's text screen changed: its bytes or its kind are its character.
CellChange MachineCellChange(const Cell& shown, const Cell& next);

// A rectangle of the graphics plane, in pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// What the display shows of the graphics plane: its pixels, its palette and whether it is shown.
class PlaneDamage {
 public:
  // The display starts again with every pixel colour 0 and no palette.
  void StartBlank();

  // Whether the palette or whether the plane is shown differs (always before the first flush).
  bool PaletteChanged(const GraphicsPlane& next) const;

  // Rectangles that cover every pixel of next that differs, top to bottom: consecutive raster
  // lines with a change form one, from the leftmost to the rightmost changed column among them.
  std::vector<PixelRect> ChangedRects(const GraphicsPlane& next) const;

  // next is what the display shows now.
  void Flushed(const GraphicsPlane& next);

 private:
  std::pair<int, int> ChangedColumns(const GraphicsPlane& next, int y) const;

  decltype(GraphicsPlane::pixels) pixels_{};
  decltype(GraphicsPlane::palette) palette_{};
  bool planeShown_ = false;
  bool paletteKnown_ = false;
};

}  // namespace pf
