// The selector driven end to end: klusel runs headless with a key script, and its screen dumps
// are checked.
#include <gtest/gtest.h>

#include "tests/selector/klusel_run.h"

using sel_test::Contains;
using sel_test::KluselRun;

namespace {

// Attribute bytes of the menu screen with the default colours.
constexpr int kHighlight = 0xC5;  // reverse yellow
constexpr int kInside = 0xE5;     // reverse white
constexpr int kFrame = 0xA5;      // colour 3 reversed
constexpr int kTitle = 0x85;      // colour 2 reversed
constexpr int kPlain = 0xE1;      // white

// The front box starts at column 2, row 11; entry i (0-based) is at column 30 (i / 10) + 3,
// row i % 10 + 14.
int EntryCol(int i) { return 30 * (i / 10) + 3; }
int EntryRow(int i) { return i % 10 + 14; }

// Number of highlighted cells among the entries of the front box.
int HighlightedCells(const KluselRun& run, const std::string& dump) {
  int n = 0;
  for (int row = 14; row <= 23; ++row)
    for (int col = 3; col <= 61; ++col) n += run.Attr(dump, col, row) == kHighlight;
  return n;
}

std::string EntryList(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "d " + std::to_string(i) + "\nItem " + std::to_string(i) + "\n";
  return text;
}

void WriteConfig(KluselRun& run) { run.WriteText("KLUSEL.CFG", "; test\nD ./probe $P1 $P2\n"); }

TEST(KluselMenu, TwoSetFilesNoGroupsFiveBoxesCycling) {
  KluselRun run;
  WriteConfig(run);
  run.WriteText("a.set", "First set\nd 1\nAlpha\nd 2\nBeta\n");
  run.WriteText("b.set", "Second set\nd 3\nGamma\n");
  const std::string script =
      "dump start\nRIGHT\ndump r1\nRIGHT\ndump r2\nDOWN\nUP\ndump r2keys\n"
      "RIGHT\nRIGHT\ndump r4\nRIGHT\ndump r5\n";
  EXPECT_EQ(run.Run(script), 3);  // the script ends while the menu waits

  // The top line, the help box, and the five boxes cascaded: tab tops at rows 3, 5, 7, 9, 11.
  EXPECT_EQ(run.Row("start", 1), "[ ＫＬＵドリル ﾒﾆｭｰ   Ver 3.00 ] PAVO English Drill  Selector");
  EXPECT_EQ(run.Attr("start", 1, 1), kHighlight);
  EXPECT_EQ(run.Attr("start", 40, 1), 0xA5);  // the banner, cyan reversed
  EXPECT_EQ(run.Row("start", 3), "         ┏━━━━━━━━━━━━━━━━━━━━━━━━━━┓");
  for (int slot = 0; slot < 5; ++slot) {
    const int col = 10 - 2 * slot, row = 3 + 2 * slot;
    EXPECT_EQ(run.Attr("start", col, row), kFrame) << slot;
  }
  EXPECT_TRUE(Contains(run.Row("start", 20), "┌────────┐"));
  EXPECT_TRUE(Contains(run.Row("start", 21), "│←→頁　│"));
  EXPECT_TRUE(Contains(run.Row("start", 22), "│↓↑移動│"));
  EXPECT_TRUE(Contains(run.Row("start", 23), "│ＣＲ選択│"));
  EXPECT_TRUE(Contains(run.Row("start", 24), "└────────┘"));
  EXPECT_EQ(run.Text("start", 24, 1, 8), " ┗━━━━━━");  // no level line without groups

  // Front: the first set with its first entry highlighted; the second peeks out behind it.
  EXPECT_EQ(run.Text("start", 12, 1, 13), " ┃First set  ");
  EXPECT_EQ(run.Attr("start", 3, 12), kTitle);
  EXPECT_TRUE(Contains(run.Row("start", 10), "Second set"));
  EXPECT_EQ(run.Text("start", 14, 1, 13), " ┃ 1.Alpha   ");
  EXPECT_EQ(run.Attr("start", 3, 14), kHighlight);
  EXPECT_EQ(run.Attr("start", 3, 15), kInside);
  for (int row = 2; row <= 8; row += 2) EXPECT_FALSE(Contains(run.Row("start", row), "set"));

  // RIGHT brings the second set to the front, then three empty slots, then the first again.
  EXPECT_TRUE(Contains(run.Row("r1", 12), "Second set"));
  EXPECT_EQ(run.Attr("r1", 3, 14), kHighlight);
  for (const char* dump : {"r2", "r4"}) {
    EXPECT_FALSE(Contains(run.Row(dump, 12), "set")) << dump;
    EXPECT_EQ(
        run.Row(dump, 14), " ┃                                                           ┃ ┃ ┃ ┃ ┃")
        << dump;
    EXPECT_EQ(HighlightedCells(run, dump), 0) << dump;
  }
  // On an empty slot DOWN and UP change nothing.
  EXPECT_EQ(run.Dump("r2keys"), run.Dump("r2"));
  EXPECT_EQ(HighlightedCells(run, "r2keys"), 0);
  EXPECT_TRUE(Contains(run.Row("r4", 10), "First set"));  // next in line, behind the front
  EXPECT_TRUE(Contains(run.Row("r5", 12), "First set"));
  EXPECT_EQ(run.Attr("r5", 3, 14), kHighlight);
}

TEST(KluselMenu, ThirteenEntriesInTwoColumnsAndWrapping) {
  KluselRun run;
  WriteConfig(run);
  run.WriteText("a.set", "Thirteen\n" + EntryList(13));
  EXPECT_EQ(run.Run("dump start\nUP\ndump up\nDOWN\ndump down\nDOWN\ndump down2\n"), 3);
  for (int i = 0; i < 13; ++i) {
    const std::string want =
        (i + 1 < 10 ? " " : "") + std::to_string(i + 1) + ".Item " + std::to_string(i + 1);
    EXPECT_EQ(run.Text("start", EntryRow(i), EntryCol(i), want.size()), want) << i;
  }
  EXPECT_EQ(run.Text("start", 17, 33, 29), std::string(29, ' '));  // nothing below entry 13
  // UP on entry 1 wraps to entry 13 (right column, third row), DOWN wraps back to entry 1.
  EXPECT_EQ(run.Attr("start", EntryCol(0), EntryRow(0)), kHighlight);
  EXPECT_EQ(run.Attr("up", EntryCol(12), EntryRow(12)), kHighlight);
  EXPECT_EQ(run.Attr("up", EntryCol(0), EntryRow(0)), kInside);
  EXPECT_EQ(run.Attr("down", EntryCol(0), EntryRow(0)), kHighlight);
  EXPECT_EQ(run.Attr("down", EntryCol(12), EntryRow(12)), kInside);
  EXPECT_EQ(run.Attr("down2", EntryCol(1), EntryRow(1)), kHighlight);
  EXPECT_EQ(HighlightedCells(run, "down2"), 29);  // exactly one entry: "%2d." and 26 bytes
}

TEST(KluselMenu, GroupMenuIntoASetMenuAndBackToTheSameGroupEntry) {
  KluselRun run;
  WriteConfig(run);
  run.WriteText("drills.grp", "Drill groups\nfirst\nFirst dir\nsecond\nSecond dir\n");
  run.WriteText("first/a.set", "Sets of first\nd 1\nOne\n");
  run.WriteText("second/b.set", "Sets of second\nd 2\nTwo\nd 3\nThree\n");
  run.WriteText("top.set", "Not shown\nd 9\nNine\n");
  EXPECT_EQ(run.Run("dump groups\nDOWN\nRET\ndump sets\nDOWN\ndump sets2\nESC\ndump back\n"), 3);

  EXPECT_TRUE(Contains(run.Row("groups", 12), "Drill groups"));
  EXPECT_EQ(run.Text("groups", 14, 3, 12), " 1.First dir");
  EXPECT_EQ(run.Text("groups", 24, 1, 28), " ┗━━[グループを選んで下さい]");
  EXPECT_EQ(run.Attr("groups", EntryCol(0), EntryRow(0)), kHighlight);

  // The second group's directory: its own set file, and the group card's title on row 24.
  EXPECT_TRUE(Contains(run.Row("sets", 12), "Sets of second"));
  EXPECT_EQ(run.Text("sets", 14, 3, 6), " 1.Two");
  EXPECT_EQ(run.Text("sets", 24, 1, 32), " ┗━━[Drill groups              ]");
  EXPECT_EQ(run.Attr("sets", EntryCol(0), EntryRow(0)), kHighlight);
  EXPECT_EQ(run.Attr("sets2", EntryCol(1), EntryRow(1)), kHighlight);
  for (const char* dump : {"groups", "sets"}) {
    std::string all;
    for (const auto& row : run.Dump(dump)) all += row;
    EXPECT_FALSE(Contains(all, "Not shown")) << dump;
  }

  // ESC goes back to the group menu on the second entry, without asking.
  EXPECT_TRUE(Contains(run.Row("back", 12), "Drill groups"));
  EXPECT_EQ(run.Attr("back", EntryCol(1), EntryRow(1)), kHighlight);
  EXPECT_EQ(run.Attr("back", EntryCol(0), EntryRow(0)), kInside);
  EXPECT_FALSE(Contains(run.Row("back", 12), " 終了"));
}

TEST(KluselMenu, QuitDialogKeepsOrLeavesTheMenu) {
  KluselRun run;
  WriteConfig(run);
  run.WriteText("a.set", "Set\n" + EntryList(3));
  const std::string script =
      "DOWN\ndump before\nESC\ndump dialog\nDOWN\nRET\ndump stay\nESC\nESC\ndump stay2\n"
      "DOWN\ndump moved\nESC\nRET\n";
  EXPECT_EQ(run.Run(script), 0);

  // The dialog: 30 x 2, centred (columns 25 to 54), its title in the band above the lines.
  EXPECT_EQ(run.Text("dialog", 11, 24, 32), "   終了してもよろしいですか？   ");
  EXPECT_EQ(run.Attr("dialog", 24, 11), kFrame);
  EXPECT_EQ(run.Text("dialog", 11, 1, 23), run.Text("before", 11, 1, 23));
  EXPECT_TRUE(Contains(run.Row("dialog", 12), "  いいですよ"));
  EXPECT_TRUE(Contains(run.Row("dialog", 13), "  いやだよ"));
  EXPECT_TRUE(Contains(run.Row("dialog", 14), "↑↓  CR:選択 ESC:中止"));
  EXPECT_EQ(run.Attr("dialog", 26, 12), kHighlight);

  // " いやだよ" and ESC in the dialog both bring the menu back exactly as it was.
  EXPECT_EQ(run.Dump("stay"), run.Dump("before"));
  EXPECT_EQ(run.Attr("stay", EntryCol(1), EntryRow(1)), kHighlight);
  EXPECT_EQ(run.Dump("stay2"), run.Dump("before"));
  EXPECT_EQ(run.Attr("moved", EntryCol(2), EntryRow(2)), kHighlight);

  // " いいですよ" ends the program with status 0 and a cleared screen, function-key line back.
  std::vector<std::string> exitRows = run.Dump("exit");
  ASSERT_EQ(exitRows.size(), 25u);
  for (int row = 0; row < 24; ++row) EXPECT_EQ(exitRows[row], "") << row + 1;
  EXPECT_NE(exitRows[24], "");
}

TEST(KluselMenu, MonochromeAndOtherColoursFromTheConfiguration) {
  KluselRun run;
  run.WriteText("KLUSEL.CFG", "$ 0\n% 4\n& 6\n? Short title\nD ./probe\n");
  run.WriteText("a.set", "Set\n" + EntryList(2));
  EXPECT_EQ(run.Run("dump mono\nESC\ndump dialog\n"), 3);
  EXPECT_EQ(run.Text("mono", 1, 1, 42), "[ Short title                  Ver 3.00 ] ");
  EXPECT_EQ(run.Attr("mono", 2, 11), 0x45);    // frame colour 4 (red), reversed
  EXPECT_EQ(run.Attr("mono", 3, 12), kPlain);  // title plain white in monochrome
  EXPECT_EQ(run.Attr("mono", 3, 15), kPlain);
  EXPECT_EQ(run.Attr("mono", 3, 14), kHighlight);
  EXPECT_EQ(run.Attr("dialog", 26, 13), kPlain);  // the dialog in monochrome too
}

TEST(KluselMenu, ColourFlagTwoColoursTheMenuButNotTheDialog) {
  KluselRun run;
  run.WriteText("KLUSEL.CFG", "$=2\nD ./probe\n");
  run.WriteText("a.set", "Set\n" + EntryList(2));
  EXPECT_EQ(run.Run("dump menu\nESC\ndump dialog\n"), 3);
  EXPECT_EQ(run.Attr("menu", 3, 15), kInside);
  EXPECT_EQ(run.Attr("menu", 3, 12), kTitle);
  EXPECT_EQ(run.Attr("dialog", 26, 13), kPlain);
}

}  // namespace
