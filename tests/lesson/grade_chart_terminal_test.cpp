// The grade charts as the terminal shows them, page by page, for a student with seven courses:
// every character the terminal shows from the graphics plane is still drawn on the plane
// (nothing drawn over it since), the labels of the page are there, and the one-pixel axes and
// pass line show in the half-block cells.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lesson/grade_charts.h"
#include "platform/font.h"
#include "platform/frontend/headless.h"
#include "platform/frontend/tty_cells.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace {

using pf::Machine;
using pf::TermScreen;

// Answers every wait for a key with Return after looking at the screen; ends after `pages`.
class PageInspector : public pf::LineSource {
 public:
  PageInspector(int pages, std::function<void(const Machine&, int page)> inspect)
      : pages_(pages), inspect_(std::move(inspect)) {}
  bool ReadLine(std::string& line) override {
    if (page_ == pages_) return false;
    inspect_(pf::CurrentMachine(), page_++);
    line = "RET";
    return true;
  }

 private:
  int pages_, page_ = 0;
  std::function<void(const Machine&, int)> inspect_;
};

const pf::TermColours kColours(256);

// Whether the glyph of the character stands on the plane in its colour near the cell, at
// least three quarters of its dots: its origin within the half cell around the cell's corner,
// as text is put at its nearest cell.
bool GlyphDrawnAt(const pf::GraphicsPlane& g, int cell, const pf::PlaneTextCell& t) {
  const pf::Glyph& glyph = pf::GlyphOf(t.b1, t.b2);
  const int x0 = cell % 80 * 8, y0 = cell / 80 * 16;
  for (int dy = -8; dy < 8; ++dy)
    for (int dx = -4; dx < 4; ++dx) {
      int dots = 0, drawn = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < glyph.width; ++x)
          if (glyph.rows[y] & (0x8000 >> x)) {
            ++dots;
            drawn += g.Get(x0 + dx + x, y0 + dy + y) == t.colour;
          }
      if (dots > 0 && 4 * drawn >= 3 * dots) return true;
    }
  return false;
}

// A row of the terminal as text (the plane's characters where it shows them).
std::string RowText(const TermScreen& screen, int row) {
  std::string text;
  for (int col = 0; col < 80; ++col) text += screen[row * 80 + col].glyph;
  return text;
}

// The terminal colour of the upper (part 0) or lower (part 1) half of a blank cell.
int HalfColour(const TermScreen& screen, int col, int row, int part) {
  const pf::TermCell& c = screen[row * 80 + col];
  if (c.glyph == "▀") return part == 0 ? c.fg : c.bg;
  return c.bg;
}

TEST(GradeChartsInTheTerminal, EveryPageShowsWhatThePlaneHoldsAndNoStaleText) {
  ASSERT_TRUE(pf::EnsureUtf8Ctype());  // the terminal's character widths
  cai::GradeChartInput input;
  input.studentName = "Hanako";
  input.passMark = 80;
  input.summary = pf::Sjis("合格していない問題がありますので頑張って下さい。");
  const char* titles[] = {"英文法：動詞", "英単語：意味", "英文和訳です", "スペリング１",
      "欠けた文字１", "長文読解です", "会話表現です"};
  for (int i = 0; i < 7; ++i) {
    bool passed = i % 2 == 0;
    input.courses[i] = {
        pf::Sjis(titles[i]), {passed ? cai::CourseScores::kPassed : cai::CourseScores::kFailed, 3,
                                 {50 + 5 * i, 60 + 3 * i, passed ? 90 : 40}}};
  }
  std::vector<std::string> pageTexts;
  int shownCharacters = 0;
  auto inspect = [&](const Machine& m, int page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    ASSERT_TRUE(m.graphics.shown);
    TermScreen screen = pf::ComposeTermScreen(m, kColours);
    std::string all;
    for (int row = 0; row < 25; ++row) all += RowText(screen, row) + "\n";
    pageTexts.push_back(all);
    for (int cell = 0; cell < 80 * 25; ++cell) {
      const pf::PlaneTextCell& t = m.graphics.text[cell];
      const std::string glyph =
          pf::SjisToUtf8(t.b2 ? std::string{static_cast<char>(t.b1), static_cast<char>(t.b2)}
                              : std::string(1, static_cast<char>(t.b1)));
      if (t.b1 == 0 || t.kind == pf::kWideRight || glyph == " " || screen[cell].glyph != glyph)
        continue;
      ++shownCharacters;
      EXPECT_TRUE(GlyphDrawnAt(m.graphics, cell, t))
          << "stale text at column " << cell % 80 + 1 << ", row " << cell / 80 + 1 << ": "
          << pf::SjisToUtf8(std::string{static_cast<char>(t.b1), static_cast<char>(t.b2)}) << "\n"
          << all;
    }
    const int axis = kColours.Nearest(m.graphics.palette[7]);
    if (page < 2) {
      // The latest results: the axis at x 112 (column 15) from row 5 to 17, the base line at y
      // 272 (row 18, upper half), the pass line at y 271 - 2 * 80 (row 7, lower half).
      for (int row = 5; row < 17; ++row) EXPECT_EQ(HalfColour(screen, 14, row, 0), axis) << row;
      for (int col = 15; col < 62; ++col) EXPECT_EQ(HalfColour(screen, col, 17, 0), axis) << col;
      int passLine = 0;
      for (int col = 15; col < 62; ++col) passLine += HalfColour(screen, col, 6, 1) == axis;
      EXPECT_GT(passLine, 20) << "the pass line between the bars";
    } else {
      // The dotted background shows as a light shade.
      EXPECT_EQ(screen[24 * 80 + 1].glyph, "░");
    }
  };
  pf::StartWith(pf::MakeHeadless(std::make_unique<PageInspector>(4, inspect), {}));
  cai::ShowGradeCharts(input);
  pf::Stop();
  ASSERT_EQ(pageTexts.size(), 4u);
  EXPECT_GT(shownCharacters, 100);
  for (int i = 0; i < 6; ++i)
    EXPECT_NE(
        pageTexts[0].find(pf::SjisToUtf8(pf::Sjis(titles[i]).substr(0, 6))), std::string::npos)
        << i;
  EXPECT_NE(pageTexts[1].find("会話表"), std::string::npos);
  EXPECT_NE(pageTexts[1].find("頑張って下さい"), std::string::npos);
  EXPECT_NE(pageTexts[1].find("過去の成績が見れます"), std::string::npos);
  EXPECT_EQ(pageTexts[2].find("頑張って下さい"), std::string::npos) << "old sentence on page 3";
}

}  // namespace
