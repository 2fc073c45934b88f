// The inline markup of question text: every code, checked cell by cell in the attribute bytes
// of the text screen.
#include "lesson/markup_renderer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/support/headless_session.h"

namespace {

// Attribute bytes of the PC-9801 text screen: bit 0 visible, 1 blink, 2 reverse, 3 underline,
// bits 5-7 blue, red, green.
constexpr uint8_t kBlue = 0x21, kRed = 0x41, kMagenta = 0x61, kGreen = 0x81, kCyan = 0xA1,
                  kYellow = 0xC1, kWhite = 0xE1;
// These bits do not include the visible bit, so the cases OR them onto a colour, which already has
// bit 0 set: green with underline is 0x81 | 0x08 = 0x89.
constexpr uint8_t kBlink = 0x02, kReverse = 0x04, kUnderline = 0x08;

// A run of cells that show the text in one attribute.
struct CellRun {
  std::string text;
  uint8_t attr;
};

struct MarkupCase {
  // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  const char* name;
  int questionColour;
  std::string line;
  std::vector<CellRun> cells;  // from column 1; every cell after them is untouched
};
// googletest finds this by the argument's namespace and prints the name; without it a failure
// would dump the raw bytes of the case.
void PrintTo(const MarkupCase& c, std::ostream* os) { *os << c.name; }

class Markup : public testing::TestWithParam<MarkupCase> {};

TEST_P(Markup, CellByCell) {
  const MarkupCase& c = GetParam();
  testing_support::HeadlessSession screen;
  con::TextMode();
  con::Window(1, 1, 80, 24);
  // Sampled after the screen is set up and before anything is printed, because it is the reference
  // for the cells the line must leave alone.
  const uint8_t untouched = screen.AttrAt(80, 2);
  con::GotoXY(1, 2);
  cai::MarkupRenderer(c.questionColour).PrintLine(c.line);

  std::string expectedText;
  int col = 1;
  for (const CellRun& run : c.cells) {
    expectedText += run.text;
    // The column is not reset between runs, so each run starts where the last one ended. The cases
    // are plain ASCII, so one byte of text is one cell.
    for (size_t i = 0; i < run.text.size(); ++i, ++col)
      EXPECT_EQ(screen.AttrAt(col, 2), run.attr) << "column " << col;
  }
  EXPECT_EQ(screen.Row(2), expectedText + std::string(80 - expectedText.size(), ' '));
  for (; col <= 80; ++col) EXPECT_EQ(screen.AttrAt(col, 2), untouched) << "column " << col;
  // The blanks that end many cases count as printed cells, so the cursor stands after them and not
  // after the last visible letter.
  EXPECT_EQ(con::WhereX(), static_cast<int>(expectedText.size()) + 1) << "cursor after the line";
}

INSTANTIATE_TEST_SUITE_P(Codes, Markup,
    testing::Values(MarkupCase{"NoCodes", 2, "plain text", {{"plain text", kGreen}}},
        MarkupCase{"NoCodesWhite", 15, "plain", {{"plain", kWhite}}},
        MarkupCase{"RedThenNormal", 2, "/@Rred/@Nback",
            {{"red", kRed}, {"back", kGreen}, {"      ", kGreen}}},
        MarkupCase{"UnderlineThenBlue", 2, "a/#Ub/@Bc",
            {{"a", kGreen}, {"b", kGreen | kUnderline}, {"c", kBlue | kUnderline},
                {"      ", kBlue | kUnderline}}},
        MarkupCase{"BlinkAndUnderline", 2, "/#B/#Ux",
            {{"x", kGreen | kBlink | kUnderline}, {"      ", kGreen | kBlink | kUnderline}}},
        MarkupCase{"ReverseYellowThenGreenKeepsBlink", 15, "/#B/@_Yrev/@Ggr",
            {{"rev", kYellow | kReverse | kBlink}, {"gr", kGreen | kBlink},
                {std::string(10, ' '), kGreen | kBlink}}},
        MarkupCase{"EveryColour", 2, "/@Bb/@Rr/@Gg/@Cc/@Mm/@Yy/@Ww",
            {{"b", kBlue}, {"r", kRed}, {"g", kGreen}, {"c", kCyan}, {"m", kMagenta},
                {"y", kYellow}, {"w", kWhite}, {std::string(21, ' '), kWhite}}},
        MarkupCase{"EveryReverseColour", 2, "/@_Bb/@_Rr/@_Gg/@_Cc/@_Mm/@_Yy/@_Ww",
            {{"b", kBlue | kReverse}, {"r", kRed | kReverse}, {"g", kGreen | kReverse},
                {"c", kCyan | kReverse}, {"m", kMagenta | kReverse}, {"y", kYellow | kReverse},
                {"w", kWhite | kReverse}, {std::string(28, ' '), kWhite | kReverse}}},
        MarkupCase{"NormalClearsBlinkAndUnderline", 15, "/#B/#U/@Rx/@Ny",
            {{"x", kRed | kBlink | kUnderline}, {"y", kWhite}, {std::string(12, ' '), kWhite}}},
        MarkupCase{
            "SlashesThatAreNoCodes", 2, "3/4 /@X /#Z /@_Q /", {{"3/4 /@X /#Z /@_Q /", kGreen}}},
        MarkupCase{"CodesAreCaseSensitive", 2, "/@r/#u", {{"/@r/#u", kGreen}}},
        MarkupCase{"CodeCutAtTheEnd", 2, "ab/@", {{"ab/@", kGreen}}},
        MarkupCase{"ReverseCodeCutAtTheEnd", 2, "/@_", {{"/@_", kGreen}}}),
    [](const testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

TEST(Markup, DoubleByteTextIsPrintedWhole) {
  testing_support::HeadlessSession screen;
  con::TextMode();
  con::GotoXY(1, 1);
  cai::MarkupRenderer(2).PrintLine(testing_support::S("日本/@Y語/@N"));
  // Row gives UTF-8, in which the three characters take 9 bytes; the two 3-byte codes leave the 6
  // blanks.
  EXPECT_EQ(screen.Row(1).substr(0, 9 + 6), "日本語      ");
  EXPECT_EQ(screen.AttrAt(1, 1), kGreen);
  // Each of these characters covers two cells, so the third one starts at column 5 and the first
  // blank, already back in the question's colour, is column 7.
  EXPECT_EQ(screen.AttrAt(5, 1), kYellow);
  EXPECT_EQ(screen.AttrAt(7, 1), kGreen);
}

}  // namespace
