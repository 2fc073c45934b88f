#include "uilib/mwindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/sjis.h"
#include "tests/support/headless_session.h"
#include "tests/uilib/screen_helpers.h"
#include "uilib/function_keys.h"

using testing_support::HeadlessSession;
using testing_support::ScriptEnded;
using namespace uitest;

namespace {

constexpr int kX = 10, kY = 3, kWidth = 12;
const char kLabels[] = "F1   F2   F3   F4   F5   F6   F7   F8   F9   F10  ";

// Starts the console as the programs do: text mode, the 24-row window, the program's keys.
void StartScreen(FkeyDefs& defs) {
  con::TextMode();
  con::Window(1, 1, 80, 24);
  FkeyInstall(defs);
  CaiKeyLabels(kLabels);
}

// A list window of `lines` lines "Line 01" ... in `rows` rows at column kX, row kY.
void MakeList(Mwindow& w, int lines, int rows, int count) {
  w.SetSize(kWidth, rows);
  w.SetPos(kX, kY);
  w.AllocItems(kWidth, lines);
  for (int k = 1; k <= lines; ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "Line %02d", k);
    w.SetItem(k, text);
  }
  w.SetCount(count);
}

// The text of the list row i (0-based) of the window.
std::string ShownLine(const HeadlessSession& s, int i) { return s.Row(kY + i).substr(kX - 1, 7); }

// The number of the highlighted line, 0 when no row or more than one row is highlighted.
int HighlightedLine(const HeadlessSession& s, int rows) {
  int found = 0, shown = 0;
  for (int i = 0; i < rows; ++i) {
    if (s.AttrAt(kX, kY + i) != kReverseYellow) continue;
    ++found;
    shown = std::stoi(ShownLine(s, i).substr(5));
  }
  return found == 1 ? shown : 0;
}

// A headless screen as the programs start it, with a list window on it.
struct ListScreen {
  ListScreen(const std::string& keys, int lines, int rows, int count) : s(keys) {
    StartScreen(defs);
    MakeList(w, lines, rows, count);
  }
  // The order of the members matters: the session is built first, so it exists before the window
  // and before the constructor's body uses the console.
  HeadlessSession s;
  FkeyDefs defs;
  Mwindow w;
};

// Runs the window until the key script runs out.
void RunUntilScriptEnds(Mwindow& w, int current, int mode = Mwindow::kSelect) {
  EXPECT_THROW(w.Run(current, 1, mode), ScriptEnded);
}

struct ScrollCase {
  const char* name;
  int lines, rows, count, start;
  const char* keys;
  int firstShown;  // the line on the first row
  int highlighted;
  int bells;
};

TEST(MwindowScrolling, PagesMovesAndEdges) {
  const ScrollCase cases[] = {
      {"start 25 of 30 in 10 rows", 30, 10, 30, 25, "", 16, 25, 0},
      {"down to the last line, then beep", 30, 10, 30, 25, "DOWN\nDOWN\nDOWN\nDOWN\nDOWN\nDOWN\n",
          21, 30, 1},
      {"up from 11 shows the first page", 30, 10, 30, 11, "UP\n", 1, 10, 0},
      {"up at line 1 beeps", 30, 10, 30, 1, "UP\n", 1, 1, 1},
      {"down from the last row scrolls", 30, 10, 30, 10, "DOWN\n", 2, 11, 0},
      {"down on the first page moves freely", 30, 10, 30, 3, "DOWN\n", 1, 4, 0},
      {"start 0", 30, 10, 30, 0, "", 1, 1, 0},
      {"negative start", 30, 10, 30, -4, "", 1, 1, 0},
      {"start above count", 30, 10, 30, 31, "", 1, 1, 0},
      {"count equal to rows: down at the end beeps", 10, 10, 10, 10, "DOWN\n", 1, 10, 1},
      {"count equal to rows: up at the start beeps", 10, 10, 10, 1, "UP\n", 1, 1, 1},
      {"plain list wraps down", 5, 5, 0, 5, "DOWN\n", 1, 1, 0},
      {"plain list wraps up", 5, 5, 0, 1, "UP\n", 1, 5, 0},
      {"plain list started beyond its rows", 7, 5, 0, 7, "", 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListScreen screen(c.keys, c.lines, c.rows, c.count);
    HeadlessSession& s = screen.s;
    Mwindow& w = screen.w;
    RunUntilScriptEnds(w, c.start);
    for (int i = 0; i < c.rows; ++i) {
      char expected[8];
      std::snprintf(expected, sizeof expected, "Line %02d", c.firstShown + i);
      EXPECT_EQ(ShownLine(s, i), expected) << "row " << i;
    }
    EXPECT_EQ(HighlightedLine(s, c.rows), c.highlighted);
    EXPECT_EQ(s.CurrentMachine().BellCount(), c.bells);
  }
}

// Going up from 14 moves the page back by one line; the highlight does not climb to the row above.
TEST(MwindowScrolling, ScrolledPageKeepsTheCurrentLineOnTheLastRow) {
  ListScreen screen("DOWN\nDOWN\nUP\n", 30, 10, 30);
  HeadlessSession& s = screen.s;
  Mwindow& w = screen.w;
  RunUntilScriptEnds(w, 12);
  // 12 -> 13 -> 14 -> 13: the page follows, the current line stays on the last row.
  EXPECT_EQ(ShownLine(s, 0), "Line 04");
  EXPECT_EQ(s.AttrAt(kX, kY + 9), kReverseYellow);
  EXPECT_EQ(HighlightedLine(s, 10), 13);
}

TEST(MwindowClick, EveryHighlightSoundsA1500HzClickThatStops) {
  ListScreen screen("DOWN\nDOWN\nUP\n", 5, 5, 0);
  HeadlessSession& s = screen.s;
  Mwindow& w = screen.w;
  RunUntilScriptEnds(w, 1);
  EXPECT_EQ(s.TonesAt(1500), 4);  // the first highlight and three moves
  const auto& tones = s.CurrentMachine().Tones();
  ASSERT_EQ(tones.size(), 8u);
  for (size_t i = 0; i < tones.size(); ++i) EXPECT_EQ(tones[i].frequency, i % 2 ? 0 : 1500) << i;
  EXPECT_EQ(s.CurrentMachine().ToneFrequency(), 0);
}

// bells is checked next to result because an ignored key and a refused key both let the run go on;
// the bell is what tells them apart.
struct ResultCase {
  const char* name;
  int mode;
  bool fkeys;
  int start;
  const char* keys;
  int result;
  int current;
  int fkey;
  int bells;
};

TEST(MwindowRun, ResultCodesAndCurrentLine) {
  constexpr int kSel = Mwindow::kSelect, kShow = Mwindow::kShow;
  const ResultCase cases[] = {
      {"Return picks the line", kSel, true, 2, "DOWN\nRET\n", 1, 3, 0, 0},
      {"ESC cancels", kSel, true, 2, "ESC\n", 2, 0, 0, 0},
      {"F7 ends the run", kSel, true, 2, "DOWN\nF7\n", 3, 3, 7, 0},
      {"F1 ends the run", kSel, true, 4, "F1\n", 3, 4, 1, 0},
      {"F7 is ignored without the flag", kSel, false, 2, "F7\nRET\n", 1, 2, 0, 0},
      {"SHIFT+up", kSel, true, 3, "S-UP\n", 11, 3, 0, 0},
      {"SHIFT+down", kSel, true, 3, "S-DOWN\n", 12, 3, 0, 0},
      {"SHIFT+down without the flag moves", kSel, false, 3, "S-DOWN\nRET\n", 1, 4, 0, 0},
      {"SHIFT+up without the flag moves", kSel, false, 3, "S-UP\nRET\n", 1, 2, 0, 0},
      {"ESC of a key sequence is not ESC", kSel, true, 1, "INS\nRET\n", 1, 1, 0, 1},
      {"Ctrl-C beeps", kSel, true, 1, "C-C\nRET\n", 1, 1, 0, 1},
      {"another byte beeps", kSel, true, 1, "\"x\"\nRET\n", 1, 1, 0, 1},
      {"show: a letter ends", kShow, true, 4, "\"x\"\n", 0, 1, 0, 0},
      {"show: down ends", kShow, true, 4, "DOWN\n", 0, 1, 0, 0},
      {"show: Return", kShow, true, 4, "RET\n", 1, 1, 0, 0},
      {"show: ESC", kShow, true, 4, "ESC\n", 2, 0, 0, 0},
      {"show: Ctrl-C only beeps", kShow, true, 4, "C-C\n\"x\"\n", 0, 1, 0, 1},
      {"show: F7 with the flag", kShow, true, 4, "F7\n", 3, 1, 7, 0},
      {"show: F7 without the flag", kShow, false, 4, "F7\n", 0, 1, 0, 0},
      {"show: SHIFT+down with the flag", kShow, true, 4, "S-DOWN\n", 12, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListScreen screen(c.keys, 5, 5, 0);
    HeadlessSession& s = screen.s;
    Mwindow& w = screen.w;
    if (!c.fkeys) w.FkeyOff();
    int current = c.start;
    EXPECT_EQ(w.Run(current, 1, c.mode), c.result);
    EXPECT_EQ(current, c.current);
    EXPECT_EQ(w.Fkey(), c.fkey);
    EXPECT_EQ(s.CurrentMachine().BellCount(), c.bells);
  }
}

TEST(MwindowRun, NextRunClearsTheFunctionKeyAndPutsTheCursorBack) {
  ListScreen screen("F7\nRET\n", 5, 5, 0);
  HeadlessSession& s = screen.s;
  Mwindow& w = screen.w;
  int current = 1;
  con::GotoXY(40, 20);
  EXPECT_EQ(w.Run(current, 1, Mwindow::kSelect), 3);
  EXPECT_EQ(con::WhereX(), 40);
  EXPECT_EQ(con::WhereY(), 20);
  EXPECT_EQ(w.Run(current, 1, Mwindow::kSelect), 1);
  EXPECT_EQ(w.Fkey(), 0);
  EXPECT_EQ(s.CurrentMachine().cursorShape, 0);  // the cursor stays hidden
}

TEST(MwindowGraphics, HiddenDuringARunAndShownAfterIt) {
  for (bool shownBefore : {false, true}) {
    SCOPED_TRACE(shownBefore ? "shown before" : "hidden before");
    {
      ListScreen screen("DOWN\n", 5, 5, 0);
      HeadlessSession& s = screen.s;
      Mwindow& w = screen.w;
      s.CurrentMachine().graphics.shown = shownBefore;
      RunUntilScriptEnds(w, 1);
      EXPECT_FALSE(s.CurrentMachine().graphics.shown);
    }
    {
      ListScreen screen("RET\n", 5, 5, 0);
      HeadlessSession& s = screen.s;
      Mwindow& w = screen.w;
      s.CurrentMachine().graphics.shown = shownBefore;
      int current = 1;
      w.Run(current, 1, Mwindow::kShow);
      EXPECT_TRUE(s.CurrentMachine().graphics.shown);
    }
  }
}

TEST(MwindowDrawOnly, DrawsLinesReturnsAtOnceAndLeavesTheGraphicsHidden) {
  ListScreen screen("", 30, 10, 30);  // no keys: a read would end the script
  HeadlessSession& s = screen.s;
  Mwindow& w = screen.w;
  s.CurrentMachine().graphics.shown = true;
  int current = 25;
  EXPECT_EQ(w.Run(current, 1, Mwindow::kDrawOnly), 0);
  EXPECT_EQ(current, 25);
  EXPECT_FALSE(s.CurrentMachine().graphics.shown);
  EXPECT_EQ(s.CurrentMachine().cursorShape, 0);
  EXPECT_EQ(ShownLine(s, 0), "Line 01");
  EXPECT_EQ(ShownLine(s, 9), "Line 10");
  EXPECT_EQ(HighlightedLine(s, 10), 0);
  EXPECT_EQ(s.TonesAt(1500), 0);
}

// A window of three lines at kX, kY with a title and a guide; line 2 highlighted.
void DrawFramed(int style, int colour) {
  Mwindow w;
  MakeList(w, 3, 3, 0);
  w.SetTitle("Menu");
  w.SetGuide("Gd");
  w.SetFrame(style);
  int current = 2;
  EXPECT_THROW(w.Run(current, colour, Mwindow::kSelect), ScriptEnded);
}

TEST(MwindowFrame, ReverseBandInColourMode) {
  HeadlessSession s;
  FkeyDefs defs;
  StartScreen(defs);
  DrawFramed(Mwindow::kFrameBand, 1);
  // The lines fill columns 10 to 21 and rows 3 to 5, so the frame stands in columns 9 and 22 and
  // in rows 2 and 6.
  const int right = kX + kWidth, bottom = kY + 3;
  for (int col = kX - 1; col <= right; ++col) {
    EXPECT_EQ(s.AttrAt(col, kY - 1), kReverseCyan) << col;
    EXPECT_EQ(s.AttrAt(col, bottom), kReverseCyan) << col;
  }
  for (int row = kY; row < bottom; ++row) {
    EXPECT_EQ(s.AttrAt(kX - 1, row), kReverseCyan);
    EXPECT_EQ(s.AttrAt(right, row), kReverseCyan);
    for (int col = kX; col < right; ++col)
      EXPECT_EQ(s.AttrAt(col, row), row == kY + 1 ? kReverseYellow : kReverseWhite) << col;
  }
  // Cut from column 9, the left edge of the frame: the title starts at column 11, and the guide
  // below ends at column 20, two cells before the right edge.
  EXPECT_EQ(s.Row(kY - 1).substr(kX - 2, 2 + kWidth), "  Menu        ");
  EXPECT_EQ(s.Row(bottom).substr(kX - 2, 2 + kWidth), "          Gd  ");
  EXPECT_EQ(s.AttrAt(right + 1, kY), kWhite);  // nothing beyond the frame
}

TEST(MwindowFrame, MonochromeLinesArePlainWhite) {
  HeadlessSession s;
  FkeyDefs defs;
  StartScreen(defs);
  // Colour 0 turns the ordinary lines plain white; the highlight and the band keep their colours.
  DrawFramed(Mwindow::kFrameBand, 0);
  EXPECT_EQ(s.AttrAt(kX, kY), kWhite);
  EXPECT_EQ(s.AttrAt(kX, kY + 1), kReverseYellow);
  EXPECT_EQ(s.AttrAt(kX - 1, kY), kReverseCyan);
}

TEST(MwindowFrame, RuledLinesWithTrimmedTitleAndGuide) {
  HeadlessSession s;
  FkeyDefs defs;
  StartScreen(defs);
  DrawFramed(Mwindow::kFrameRuled, 1);
  // With these numbers the title takes columns 11 to 14 and the guide 19 and 20, so the rule must
  // show at 10 and 15 above and at 18 and 21 below.
  const int left = kX - 1, right = kX + kWidth, top = kY - 1, bottom = kY + 3;
  EXPECT_EQ(CellCode(left, top), 0x8652);
  EXPECT_EQ(CellCode(right, top), 0x8656);
  EXPECT_EQ(CellCode(left, bottom), 0x865A);
  EXPECT_EQ(CellCode(right, bottom), 0x865E);
  for (int row = kY; row < bottom; ++row) {
    EXPECT_EQ(CellCode(left, row), 0x8646);
    EXPECT_EQ(CellCode(right, row), 0x8646);
    EXPECT_EQ(s.AttrAt(left, row), kCyan);
  }
  // Title "Menu" from column x+1; its padding does not cover the rule.
  EXPECT_EQ(CellCode(kX, top), 0x8644);
  EXPECT_EQ(CellCode(kX + 1, top), 'M' << 8);
  EXPECT_EQ(CellCode(kX + 4, top), 'u' << 8);
  EXPECT_EQ(s.AttrAt(kX + 1, top), kWhite);
  EXPECT_EQ(CellCode(kX + 5, top), 0x8644);
  EXPECT_EQ(s.AttrAt(kX + 5, top), kCyan);
  // Guide "Gd" ending at column x+width-2.
  EXPECT_EQ(CellCode(kX + kWidth - 3, bottom), 'G' << 8);
  EXPECT_EQ(CellCode(kX + kWidth - 2, bottom), 'd' << 8);
  EXPECT_EQ(CellCode(kX + kWidth - 4, bottom), 0x8644);
  EXPECT_EQ(CellCode(kX + kWidth - 1, bottom), 0x8644);
  // Lines are plain white: the reverse look belongs to the band style.
  EXPECT_EQ(s.AttrAt(kX, kY), kWhite);
  EXPECT_EQ(s.AttrAt(kX, kY + 1), kReverseYellow);
}

TEST(MwindowFrame, OtherStylesDrawNoFrame) {
  HeadlessSession s;
  FkeyDefs defs;
  StartScreen(defs);
  DrawFramed(0, 1);
  // Title and guide are part of the frame, so without one the rows above and below stay blank
  // although both texts were set.
  EXPECT_EQ(uitest::Trimmed(s.Row(kY - 1)), "");
  EXPECT_EQ(uitest::Trimmed(s.Row(kY + 3)), "");
  EXPECT_EQ(s.AttrAt(kX - 1, kY), kWhite);
}

TEST(MwindowSetup, CentringItemsTitleAndGuide) {
  HeadlessSession s;
  Mwindow w;
  w.SetSize(21, 5);
  // A position of 0 means centred on the 80 by 25 screen. Width 21 leaves 59 columns, 29 of them
  // to the left, so x is 30; 5 rows leave 20, 10 of them above, so y is 11.
  w.SetPos(0, 0);
  EXPECT_EQ(w.X(), 30);
  EXPECT_EQ(w.Y(), 11);
  w.SetPos(7, 4);
  EXPECT_EQ(w.X(), 7);
  EXPECT_EQ(w.Y(), 4);
  EXPECT_EQ(w.SetRows(8), 8);
  // Centres again with the new height: 8 rows leave 17, 8 of them above, so y is 9.
  w.SetRow(0);
  EXPECT_EQ(w.Y(), 9);

  w.AllocItems(6, 2);
  // Filled with marks so that missing padding or a missing terminator would show in the text read
  // back.
  char line[8] = "#######";
  w.SetItem(1, "abc");
  w.GetItem(1, line);
  EXPECT_EQ(std::string(line), "abc   ");
  // Items are brought to the width of the store: "abc" is padded to six cells and ten letters are
  // cut to six.
  w.SetItem(2, "abcdefghij");
  w.GetItem(2, line);
  EXPECT_EQ(std::string(line), "abcdef");
  w.SetItem(3, "outside");  // ignored: the store has two lines
  w.SetItem(0, "outside");
  w.GetItem(3, line);
  // Reading a line outside the store gives an empty string and does not leave the previous text in
  // the buffer.
  EXPECT_EQ(std::string(line), "");
  w.GetItem(1, line);
  EXPECT_EQ(std::string(line), "abc   ");
}

}  // namespace

namespace {

// A title cut at the window's width inside a double-byte character keeps no half character:
// the guide written after it on the ruled frame shows as it is.
TEST(MwindowFrame, RuledTitleCutInsideACharacterLeavesTheGuideIntact) {
  HeadlessSession s;
  FkeyDefs defs;
  StartScreen(defs);
  Mwindow w;
  MakeList(w, 3, 3, 0);
  w.SetTitle(pf::Sjis("abc日本語あい").c_str());  // 13 bytes: the 12th is the lead of "い"
  w.SetGuide("Gd");
  w.SetFrame(Mwindow::kFrameRuled);
  int current = 1;
  // Draws the frame without reading a key, so an empty script is enough.
  w.Run(current, 1, Mwindow::kDrawOnly);
  const int top = kY - 1, bottom = kY + 3;
  // The title starts at kX + 1, so its twelfth byte falls on kX + 12. A lead byte left there would
  // take the next byte written as its second half.
  EXPECT_EQ(CellCode(kX + 12, top), ' ' << 8);  // the cut half became a blank
  EXPECT_EQ(CellCode(kX + kWidth - 3, bottom), 'G' << 8);
  EXPECT_EQ(CellCode(kX + kWidth - 2, bottom), 'd' << 8);
}

}  // namespace
