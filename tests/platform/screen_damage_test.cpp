// What a front end finds changed since its last flush: changed characters and attributes in
// runs within a row, the rectangles of the graphics plane, the palette, and a full repaint.
#include "platform/frontend/screen_damage.h"

#include <gtest/gtest.h>

#include <memory>

namespace pf {
namespace {

struct Placed {
  int col, row;
  Cell cell;
};

std::vector<Cell> BlankScreen() {
  TextVram text;
  text.Clear();
  return MachineCells(text);
}

std::vector<Cell> With(std::vector<Cell> cells, const std::vector<Placed>& edits) {
  for (const Placed& e : edits)
    cells[static_cast<size_t>(e.row) * kTextCols + static_cast<size_t>(e.col)] = e.cell;
  return cells;
}

constexpr Cell kLetterQ{'Q', 0, 0xE1, kSingle};
constexpr Cell kReverseBlank{' ', 0, 0xE5, kSingle};

TEST(ScreenDamage, FindsChangedCharactersAndAttributesInRunsWithinARow) {
  struct Case {
    const char* what;
    std::vector<Placed> edits;
    std::vector<CellRun> characters, attributes;
    std::vector<int> changed;
  } cases[] = {
      {"nothing changed", {}, {}, {}, {}},
      {"one character", {{5, 2, kLetterQ}}, {{2, 5, 1}}, {}, {165}},
      {"two neighbours' attribute alone", {{10, 24, kReverseBlank}, {11, 24, kReverseBlank}}, {},
          {{24, 10, 2}}, {1930, 1931}},
      {"the same bytes as another kind", {{0, 0, Cell{' ', 0, 0xE1, kNarrowDbcs}}}, {{0, 0, 1}}, {},
          {0}},
      {"a run does not go on into the next row",
          {{78, 3, kLetterQ}, {79, 3, kLetterQ}, {0, 4, kLetterQ}}, {{3, 78, 2}, {4, 0, 1}}, {},
          {318, 319, 320}},
      {"a changed attribute between changed characters",
          {{10, 1, kLetterQ}, {11, 1, kReverseBlank}, {12, 1, kLetterQ}}, {{1, 10, 1}, {1, 12, 1}},
          {{1, 11, 1}}, {90, 91, 92}},
      {"a character with a new attribute is a changed character",
          {{40, 12, Cell{'Q', 0, 0x45, kSingle}}}, {{12, 40, 1}}, {}, {1000}},
  };
  for (const Case& c : cases) {
    ScreenDamage<Cell> damage(MachineCellChange);
    damage.Flushed(BlankScreen());
    std::vector<Cell> next = With(BlankScreen(), c.edits);
    EXPECT_EQ(damage.Runs(next, CellChange::kCharacter), c.characters) << c.what;
    EXPECT_EQ(damage.Runs(next, CellChange::kAttribute), c.attributes) << c.what;
    EXPECT_EQ(damage.Changed(next), c.changed) << c.what;
  }
}

TEST(ScreenDamage, WhatWasFlushedIsNoLongerChanged) {
  ScreenDamage<Cell> damage(MachineCellChange);
  damage.Flushed(BlankScreen());
  std::vector<Cell> next = With(BlankScreen(), {{5, 2, kLetterQ}});
  damage.Flushed(next);
  EXPECT_TRUE(damage.Changed(next).empty());
  // Back to blank: the cell that was flushed changes again.
  EXPECT_EQ(damage.Changed(BlankScreen()), (std::vector<int>{165}));
}

TEST(ScreenDamage, EveryCellIsAChangedCharacterBeforeTheFirstFlushAndAfterARepaint) {
  ScreenDamage<Cell> damage(MachineCellChange);
  std::vector<CellRun> everyRow;
  for (int row = 0; row < kTextRows; ++row) everyRow.push_back({row, 0, kTextCols});
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(damage.Runs(BlankScreen(), CellChange::kCharacter), everyRow) << "round " << round;
    EXPECT_TRUE(damage.Runs(BlankScreen(), CellChange::kAttribute).empty()) << "round " << round;
    EXPECT_EQ(damage.Changed(BlankScreen()).size(), size_t{kTextCols * kTextRows})
        << "round " << round;
    damage.Flushed(BlankScreen());
    EXPECT_TRUE(damage.Changed(BlankScreen()).empty()) << "round " << round;
    damage.RepaintAll();
  }
}

TEST(ScreenDamage, CellsWithoutAttributesOfTheirOwnChangeByAnyDifference) {
  ScreenDamage<int> damage;
  damage.Flushed({1, 2, 3});
  EXPECT_EQ(damage.Changed({1, 5, 3}), (std::vector<int>{1}));
  EXPECT_EQ(damage.Runs({9, 9, 3}, CellChange::kCharacter), (std::vector<CellRun>{{0, 0, 2}}));
  EXPECT_TRUE(damage.Runs({9, 9, 3}, CellChange::kAttribute).empty());
}

struct Pixel {
  int x, y;
  uint8_t colour;
};

TEST(PlaneDamage, ConsecutiveChangedRasterLinesFormOneRectangle) {
  struct Case {
    const char* what;
    std::vector<Pixel> pixels;
    std::vector<PixelRect> rects;
  } cases[] = {
      {"nothing changed", {}, {}},
      {"one pixel", {{3, 10, 0xA}}, {{3, 10, 1, 1}}},
      {"two lines together, from the leftmost to the rightmost column",
          {{3, 10, 0xA}, {8, 11, 0x5}}, {{3, 10, 6, 2}}},
      {"an unchanged line between parts them", {{5, 5, 1}, {5, 7, 1}},
          {{5, 5, 1, 1}, {5, 7, 1, 1}}},
      {"the corners", {{0, 0, 1}, {639, 399, 0xF}}, {{0, 0, 1, 1}, {639, 399, 1, 1}}},
      {"a whole line", {{0, 20, 2}, {639, 20, 2}}, {{0, 20, 640, 1}}},
  };
  for (const Case& c : cases) {
    auto shown = std::make_unique<GraphicsPlane>();
    auto next = std::make_unique<GraphicsPlane>();
    for (const Pixel& p : c.pixels) next->Set(p.x, p.y, p.colour);
    auto damage = std::make_unique<PlaneDamage>();
    damage->Flushed(*shown);
    EXPECT_EQ(damage->ChangedRects(*next), c.rects) << c.what;
    damage->Flushed(*next);
    EXPECT_TRUE(damage->ChangedRects(*next).empty()) << c.what;
  }
}

TEST(PlaneDamage, APaletteIsSentFirstAndWhenItOrTheShownPlaneChanges) {
  auto plane = std::make_unique<GraphicsPlane>();
  auto damage = std::make_unique<PlaneDamage>();
  EXPECT_TRUE(damage->PaletteChanged(*plane));
  damage->Flushed(*plane);
  EXPECT_FALSE(damage->PaletteChanged(*plane));
  plane->palette[3] = Rgb4{1, 2, 3};
  EXPECT_TRUE(damage->PaletteChanged(*plane));
  damage->Flushed(*plane);
  plane->shown = true;
  EXPECT_TRUE(damage->PaletteChanged(*plane));
  damage->Flushed(*plane);
  EXPECT_FALSE(damage->PaletteChanged(*plane));
}

TEST(PlaneDamage, AfterStartingBlankThePaletteAndEveryColouredPixelAreSentAgain) {
  auto plane = std::make_unique<GraphicsPlane>();
  plane->Set(100, 50, 7);
  auto damage = std::make_unique<PlaneDamage>();
  damage->Flushed(*plane);
  damage->StartBlank();
  EXPECT_TRUE(damage->PaletteChanged(*plane));
  EXPECT_EQ(damage->ChangedRects(*plane), (std::vector<PixelRect>{{100, 50, 1, 1}}));
}

}  // namespace
}  // namespace pf
