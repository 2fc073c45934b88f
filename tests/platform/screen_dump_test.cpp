// A dump tells where the cursor is, which its picture does not show.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/screen_dump.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ScreenDump, TheCursorLineGivesColumnRowAndShape) {
  struct Case {
    int col, row, shape;
    const char* line;
  } cases[] = {{0, 0, 2, "0 0 2\n"}, {79, 24, 1, "79 24 1\n"}, {12, 3, 0, "12 3 0\n"}};
  for (const Case& c : cases) {
    pf::Machine m;
    m.cursorCol = c.col;
    m.cursorRow = c.row;
    m.cursorShape = c.shape;
    EXPECT_EQ(pf::CursorLine(m), c.line);
  }
}

TEST(ScreenDump, TheDumpHasItsCursorFile) {
  testing_support::TempDir dir;
  pf::Machine m;
  m.cursorCol = 41;
  m.cursorRow = 7;
  m.cursorShape = 2;
  const std::string base = dir / "screen";
  ASSERT_TRUE(pf::WriteDump(m, base));
  EXPECT_EQ(testing_support::FileBytes(base + ".cursor"), "41 7 2\n");
}

}  // namespace
