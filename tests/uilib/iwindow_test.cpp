#include "uilib/iwindow.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "tests/support/headless_session.h"
#include "tests/uilib/screen_helpers.h"
#include "uilib/function_keys.h"

using testing_support::HeadlessSession;
using testing_support::S;
using testing_support::ScriptEnded;
using namespace uitest;

namespace {

constexpr int kX = 5, kY = 10;
const char kLabels[] = "F1   F2   F3   F4   F5   F6   F7   F8   F9   F10  ";

// The field's text: each line is UTF-8, converted and padded with spaces to the width.
std::string Block(std::initializer_list<std::string> lines, int width) {
  std::string block;
  for (const auto& line : lines) {
    std::string sjis = S(line);
    // Each line must fit the width in bytes, since the subtraction is unsigned and would wrap. The
    // lines are joined without separators: {"abcd日", "x"} at width 6 gives 12 bytes, with the
    // second line starting at byte 6.
    block += sjis + std::string(width - sjis.size(), ' ');
  }
  return block;
}

// An edit that returns fills result and leaves column and line at -1; a script that runs out does
// the opposite. The block and the bells are valid either way.
struct EditOutcome {
  bool scriptEnded = false;
  int result = -1;
  std::string block;
  int column = -1, line = -1;  // the cursor in the field when the script ended
  int bells = 0;
};

// Edits the text with the keys in a field at kX, kY; the session has the program's keys.
EditOutcome RunEdit(const std::string& keys, const std::string& text, int width, int lines = 1,
    Iwindow* field = nullptr) {
  HeadlessSession s(keys);
  con::TextMode();
  con::Window(1, 1, 80, 24);
  FkeyDefs defs;
  FkeyInstall(defs);
  CaiKeyLabels(kLabels);
  Iwindow own;
  Iwindow& w = field ? *field : own;
  w.SetPos(kX, kY);
  w.SetSize(width, lines);
  EditOutcome out;
  out.block = text;
  try {
    out.result = w.Edit(out.block.data(), 1);
  } catch (const ScriptEnded&) {
    out.scriptEnded = true;
    out.column = s.CurrentMachine().cursorCol + 1 - kX;
    out.line = s.CurrentMachine().cursorRow + 1 - kY;
  }
  out.bells = s.CurrentMachine().BellCount();
  return out;
}

struct CursorCase {
  const char* name;
  // Refers to an array that lives as long as the table it is written in; a copy of a case does not
  // keep that array alive.
  std::initializer_list<std::string> text;
  int width, lines;
  const char* keys;
  int column, line, bells;
};

TEST(IwindowCursor, StartAndMovesNeverRestOnASecondHalf) {
  const CursorCase cases[] = {
      {"three letters start after them", {"abc"}, 10, 1, "", 3, 0, 0},
      {"a full line starts at column 0", {"abcdefghij"}, 10, 1, "", 0, 0, 0},
      {"a blank line starts at column 0", {""}, 10, 1, "", 0, 0, 0},
      {"a multi-line field starts at column 0", {"abc", ""}, 10, 2, "", 0, 0, 0},
      {"right over a double-byte character", {"日本語"}, 6, 1, "RIGHT\n", 2, 0, 0},
      {"right twice", {"日本語"}, 6, 1, "RIGHT\nRIGHT\n", 4, 0, 0},
      {"right onto the last second half beeps", {"日本語"}, 6, 1, "RIGHT\nRIGHT\nRIGHT\n", 4, 0, 1},
      {"left at column 0 of line 0 beeps", {"日本語"}, 6, 1, "LEFT\n", 0, 0, 1},
      {"left onto a single byte", {"a日b"}, 10, 1, "LEFT\n", 3, 0, 0},
      {"left skips a second half", {"a日b"}, 10, 1, "LEFT\nLEFT\n", 1, 0, 0},
      {"right at the last column goes to the next line", {"abcdef", ""}, 6, 2,
          "RIGHT\nRIGHT\nRIGHT\nRIGHT\nRIGHT\nRIGHT\n", 0, 1, 0},
      {"right onto a second half in the last column goes on", {"abcd日", ""}, 6, 2,
          "RIGHT\nRIGHT\nRIGHT\nRIGHT\nRIGHT\n", 0, 1, 0},
      {"left at column 0 goes to the line above, off a second half", {"abcd日", "x"}, 6, 2,
          "DOWN\nLEFT\n", 4, 0, 0},
      {"down onto a second half", {"abcdef", "x日yz"}, 6, 2, "RIGHT\nRIGHT\nDOWN\n", 1, 1, 0},
      {"up onto a second half", {"x日yz", "abcdef"}, 6, 2, "DOWN\nRIGHT\nRIGHT\nUP\n", 1, 0, 0},
      {"down on the last line beeps", {"ab", "cd"}, 6, 2, "DOWN\nDOWN\n", 0, 1, 1},
      {"up on line 0 beeps", {"ab", "cd"}, 6, 2, "UP\n", 0, 0, 1},
      {"right at the end of the last line beeps", {"abcdef"}, 6, 1,
          "RIGHT\nRIGHT\nRIGHT\nRIGHT\nRIGHT\nRIGHT\n", 5, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditOutcome out = RunEdit(c.keys, Block(c.text, c.width), c.width, c.lines);
    ASSERT_TRUE(out.scriptEnded);
    EXPECT_EQ(out.column, c.column);
    EXPECT_EQ(out.line, c.line);
    EXPECT_EQ(out.bells, c.bells);
  }
}

struct TextCase {
  const char* name;
  std::initializer_list<std::string> text;
  int width, lines;
  const char* keys;  // ending the edit
  std::initializer_list<std::string> expected;
  int bells;
};

TEST(IwindowEditing, TypingDeletingAndModes) {
  const TextCase cases[] = {
      {"typing after the text", {"ab"}, 10, 1, "\"cd\"\nRET\n", {"abcd"}, 0},
      {"double-byte characters take two cells", {""}, 10, 1, "\"日本x\"\nRET\n", {"日本x"}, 0},
      {"Backspace removes a double-byte character whole", {"a日"}, 10, 1, "BS\n\"x\"\nRET\n",
          {"ax"}, 0},
      {"Backspace at column 0 beeps", {"ab"}, 10, 1, "BS\nBS\nBS\n\"z\"\nRET\n", {"z"}, 1},
      {"insert on a full line drops the last character", {"abcde"}, 5, 1, "\"x\"\nRET\n", {"xabcd"},
          0},
      {"insert never leaves half a character at the end", {"abc日"}, 5, 1, "\"x\"\nRET\n", {"xabc"},
          0},
      {"overwrite of a first half blanks the second", {"a日b"}, 10, 1,
          "LEFT\nLEFT\nINS\n\"x\"\nRET\n", {"ax b"}, 0},
      {"overwrite of single bytes", {"abc"}, 10, 1, "LEFT\nLEFT\nLEFT\nINS\n\"xy\"\nRET\n", {"xyc"},
          0},
      {"overwrite with a double-byte character over another", {"日本"}, 10, 1,
          "LEFT\nLEFT\nINS\n\"x語\"\nRET\n", {"x語"}, 0},
      {"ESC P twice is insert mode again", {"abc"}, 10, 1,
          "LEFT\nLEFT\nLEFT\nINS\nINS\n\"x\"\nRET\n", {"xabc"}, 0},
      {"a double-byte character on the last column beeps and is dropped", {"abc"}, 4, 1,
          "\"日\"\nRET\n", {"abc"}, 1},
      {"typing on the last column of the last line beeps and stays", {"abc"}, 4, 1, "\"xy\"\nRET\n",
          {"abcy"}, 2},
      {"a double-byte character moves on from the last column", {"abc", ""}, 4, 2,
          "RIGHT\nRIGHT\nRIGHT\n\"日\"\nS-RET\n", {"abc", "日"}, 0},
      {"TAB and 0x1A beep", {"ab"}, 10, 1, "TAB\n\"\x1a\"\nRET\n", {"ab"}, 2},
      {"Ctrl-C is stored as a character", {"ab"}, 10, 1, "C-C\nRET\n", {"ab\x03"}, 0},
      {"DEL deletes under the cursor", {"abc"}, 10, 1, "LEFT\nLEFT\nDEL\nRET\n", {"ac"}, 0},
      {"DEL deletes a double-byte character whole", {"a日b"}, 10, 1, "LEFT\nLEFT\nDEL\nRET\n",
          {"ab"}, 0},
      {"Return splits a line in insert mode", {"abcde", "fghij", "klmno"}, 5, 3,
          "RIGHT\nRIGHT\nRET\nS-RET\n", {"ab", "cde", "fghij"}, 0},
      {"Return in overwrite mode only moves", {"abcde", "fghij"}, 5, 2,
          "INS\nRIGHT\nRET\n\"x\"\nS-RET\n", {"abcde", "xghij"}, 0},
      {"Return on the last line beeps", {"abc", "def"}, 5, 2, "DOWN\nRET\nS-RET\n", {"abc", "def"},
          1},
      {"DEL on blanks joins the next line", {"ab", "cdefg"}, 5, 2, "RIGHT\nRIGHT\nDEL\nS-RET\n",
          {"abcde", "fg"}, 0},
      {"a joined double-byte character is not cut", {"ab", "cd日f"}, 5, 2,
          "RIGHT\nRIGHT\nDEL\nS-RET\n", {"abcd", "日f"}, 0},
      {"Backspace never joins lines", {"ab", "cd"}, 5, 2, "DOWN\nBS\nS-RET\n", {"ab", "cd"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditOutcome out = RunEdit(c.keys, Block(c.text, c.width), c.width, c.lines);
    ASSERT_FALSE(out.scriptEnded);
    EXPECT_EQ(out.result, Iwindow::kAccepted);
    EXPECT_EQ(out.block, Block(c.expected, c.width));
    EXPECT_EQ(out.bells, c.bells);
  }
}

TEST(IwindowResult, HowTheEditEnds) {
  struct Case {
    const char* name;
    int lines;
    const char* keys;
    int result, endKey;
    const char* firstLine;  // a one-line field types after "ab", a multi-line one before it
  } cases[] = {
      {"Return in a one-line field", 1, "\"x\"\nRET\n", Iwindow::kAccepted, 0, "abx "},
      {"SHIFT+Return in a multi-line field", 2, "\"x\"\nS-RET\n", Iwindow::kAccepted, 0, "xab "},
      {"F3", 1, "\"x\"\nF3\n", Iwindow::kFkey, 3, "abx "},
      {"F10", 2, "\"x\"\nF10\n", Iwindow::kFkey, 10, "xab "},
      {"ESC alone", 1, "\"x\"\nESC\n", Iwindow::kEscaped, 0, "abx "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Iwindow w;
    EditOutcome out = RunEdit(c.keys, Block({"ab", ""}, 4).substr(0, 4 * c.lines), 4, c.lines, &w);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(w.EndKey(), c.endKey);
    EXPECT_EQ(out.block.substr(0, 4), c.firstLine) << "the block receives the edited text";
  }
}

TEST(IwindowResult, EndKeyIsClearedByTheNextEdit) {
  Iwindow w;
  // The same window is edited in two sessions one after the other, so the 3 left by F3 would still
  // be there if Edit did not clear it.
  RunEdit("F3\n", "    ", 4, 1, &w);
  ASSERT_EQ(w.EndKey(), 3);
  RunEdit("RET\n", "    ", 4, 1, &w);
  EXPECT_EQ(w.EndKey(), 0);
}

// A six-column field at kX, kY on a fresh text screen.
void SetUpField(Iwindow& w) {
  con::TextMode();
  w.SetPos(kX, kY);
  w.SetSize(6, 1);
}

TEST(IwindowModes, InsertKeyTogglesModeAndCursorShape) {
  HeadlessSession s("INS\n");
  Iwindow w;
  SetUpField(w);
  std::string block = "abc   ";
  EXPECT_THROW(w.Edit(block.data(), 1), ScriptEnded);
  EXPECT_FALSE(w.InsertMode());
  EXPECT_EQ(s.CurrentMachine().cursorShape, 1);
}

TEST(IwindowModes, EveryEditStartsInInsertMode) {
  HeadlessSession s("INS\nRET\nINS\nINS\n");
  Iwindow w;
  SetUpField(w);
  std::string block = "abc   ";
  EXPECT_EQ(w.Edit(block.data(), 1), Iwindow::kAccepted);
  EXPECT_FALSE(w.InsertMode());
  EXPECT_THROW(w.Edit(block.data(), 1), ScriptEnded);
  EXPECT_TRUE(w.InsertMode());
  EXPECT_EQ(s.CurrentMachine().cursorShape, 2);  // insert mode shows the normal cursor
}

TEST(IwindowScreen, CursorAndConsoleStateAfterTheEdit) {
  HeadlessSession s("\"x\"\nRET\n");
  Iwindow w;
  SetUpField(w);
  std::string block = "ab    ";
  con::GotoXY(3, 20);
  w.Edit(block.data(), 1);
  EXPECT_EQ(con::WhereX(), 3);
  EXPECT_EQ(con::WhereY(), 20);
  EXPECT_EQ(s.CurrentMachine().cursorShape, 0);
  EXPECT_EQ(con::Attr(), 15);
  EXPECT_EQ(Trimmed(s.Row(kY)), "    abx");
}

// Draws a field with a title and a guide and waits for a key.
void DrawField(int style, int colour) {
  Iwindow w;
  w.SetPos(kX, kY);
  w.SetSize(10, 1);
  w.SetTitle("Name");
  w.SetGuide("g");
  w.SetFrame(style);
  std::string block(10, ' ');
  EXPECT_THROW(w.Edit(block.data(), colour), ScriptEnded);
}

TEST(IwindowFrame, ReverseBandInGreen) {
  HeadlessSession s;
  con::TextMode();
  DrawField(Iwindow::kFrameBand, 1);
  // The field covers columns 5 to 14, so the frame stands in columns 4 and 15 and in the rows
  // above and below.
  const int right = kX + 10;
  for (int col = kX - 1; col <= right; ++col) {
    EXPECT_EQ(s.AttrAt(col, kY - 1), kReverseGreen) << col;
    EXPECT_EQ(s.AttrAt(col, kY + 1), kReverseGreen) << col;
  }
  EXPECT_EQ(s.AttrAt(kX - 1, kY), kReverseGreen);
  EXPECT_EQ(s.AttrAt(right, kY), kReverseGreen);
  EXPECT_EQ(s.AttrAt(kX, kY), kReverseWhite);
  EXPECT_EQ(s.AttrAt(right - 1, kY), kReverseWhite);
  // The text is cut from column 4, the left edge of the frame. The title then starts at column 6,
  // two cells in, and the guide ends two cells before the right edge.
  EXPECT_EQ(s.Row(kY - 1).substr(kX - 2, 12), "  Name      ");
  EXPECT_EQ(s.Row(kY + 1).substr(kX - 2, 12), "         g  ");
}

TEST(IwindowFrame, MonochromeBandLinesArePlainWhite) {
  HeadlessSession s;
  con::TextMode();
  // Colour 0 changes the look of the lines alone; the band around them stays green.
  DrawField(Iwindow::kFrameBand, 0);
  EXPECT_EQ(s.AttrAt(kX, kY), kWhite);
  EXPECT_EQ(s.AttrAt(kX - 1, kY), kReverseGreen);
}

TEST(IwindowFrame, RuledBoxInGreenWithWhiteTitle) {
  HeadlessSession s;
  con::TextMode();
  DrawField(Iwindow::kFrameRuled, 1);
  const int right = kX + 10;
  EXPECT_EQ(CellCode(kX - 1, kY - 1), 0x8652);
  EXPECT_EQ(CellCode(right, kY - 1), 0x8656);
  EXPECT_EQ(CellCode(kX - 1, kY), 0x8646);
  EXPECT_EQ(CellCode(right, kY), 0x8646);
  EXPECT_EQ(CellCode(kX - 1, kY + 1), 0x865A);
  EXPECT_EQ(CellCode(right, kY + 1), 0x865E);
  EXPECT_EQ(s.AttrAt(kX - 1, kY), kGreen);
  // A single-byte character sits in the high byte of the cell code, hence the shift.
  EXPECT_EQ(CellCode(kX + 1, kY - 1), 'N' << 8);
  EXPECT_EQ(s.AttrAt(kX + 1, kY - 1), kWhite);
  // The rule goes on directly after the four letters of the title, without padding.
  EXPECT_EQ(CellCode(kX + 5, kY - 1), 0x8644);
  EXPECT_EQ(CellCode(kX + 8, kY + 1), 'g' << 8);
  EXPECT_EQ(CellCode(kX + 9, kY + 1), 0x8644);
  EXPECT_EQ(s.AttrAt(kX, kY), kWhite);  // the reverse lines belong to the band style
}

TEST(IwindowLoad, ALeadByteInTheLastColumnBecomesASpace) {
  // Passed as raw bytes, as a lead byte without its second half cannot be written as UTF-8 text.
  // It would pair with whatever follows the field.
  EditOutcome out = RunEdit("RET\n", "abc\x93", 4, 1);
  EXPECT_EQ(out.block, "abc ");
}

}  // namespace
