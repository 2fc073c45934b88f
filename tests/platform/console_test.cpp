#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/screen_dump.h"
#include "platform/sjis.h"
#include "tests/support/headless_session.h"

using testing_support::HeadlessSession;
using testing_support::S;

namespace {

// Leading spaces stay, so an expected string also shows the column where the text begins; a row of
// spaces alone gives "".
std::string Trimmed(const std::string& row) {
  size_t end = row.find_last_not_of(' ');
  return end == std::string::npos ? "" : row.substr(0, end + 1);
}

TEST(AttrByte, ColourNumbersAndFlags) {
  struct Case {
    uint16_t value;
    uint8_t byte;
  } cases[] = {{0, 0x01}, {1, 0x21}, {2, 0x81}, {3, 0xA1}, {4, 0x41}, {5, 0x61}, {6, 0xC1},
      {7, 0xE1}, {14, 0xC1}, {15, 0xE1}, {0x20F, 0xE5}, {0x20E, 0xC5}, {0x202, 0x85}, {0x107, 0xE3},
      {0x407, 0xE9}, {0x807, 0xF1}};
  for (const auto& c : cases) EXPECT_EQ(pf::AttrByteOf(c.value), c.byte) << c.value;
}

TEST(Console, WritesTextWithAttributeAndAdvances) {
  HeadlessSession s;
  con::TextMode();
  con::SetAttr(0x206);
  con::GotoXY(5, 3);
  con::Puts("ab" + S("日本"));
  EXPECT_EQ(Trimmed(s.Row(3)), "    ab日本");
  EXPECT_EQ(con::WhereX(), 11);
  EXPECT_EQ(s.AttrAt(5, 3), 0xC5);
  EXPECT_EQ(s.CurrentMachine().text.Get(6, 2).kind, pf::kWideLeft);
  EXPECT_EQ(s.CurrentMachine().text.Get(7, 2).kind, pf::kWideRight);
}

TEST(Console, HalfWidthRowsTakeOneColumn) {
  HeadlessSession s;
  con::TextMode();
  con::Puts("\x86\x52\x86\x44\x86\xA3x");  // box corner and horizontal: one column; rule: two
  EXPECT_EQ(con::WhereX(), 6);
  EXPECT_EQ(s.CurrentMachine().text.Get(0, 0).kind, pf::kNarrowDbcs);
}

TEST(Console, DoubleByteCharacterThatDoesNotFitGoesToNextRow) {
  HeadlessSession s;
  con::TextMode();
  con::GotoXY(80, 1);
  // The character needs two columns and only column 80 is left: it moves down whole and column 80
  // stays blank.
  con::Puts(S("日"));
  EXPECT_EQ(Trimmed(s.Row(1)), "");
  EXPECT_EQ(Trimmed(s.Row(2)), "日");
  EXPECT_EQ(con::WhereX(), 3);
  EXPECT_EQ(con::WhereY(), 2);
}

TEST(Console, CarriageReturnLineFeedAndWrap) {
  HeadlessSession s;
  con::TextMode();
  con::GotoXY(3, 1);
  // A line feed alone keeps the column: "ab" ends before column 5, so "cd" starts there one row
  // down. Only the carriage return leads back to column 1.
  con::Puts("ab\ncd\r\nef");
  EXPECT_EQ(Trimmed(s.Row(1)), "  ab");
  EXPECT_EQ(Trimmed(s.Row(2)), "    cd");
  EXPECT_EQ(Trimmed(s.Row(3)), "ef");
  con::GotoXY(79, 5);
  con::Puts("xyz");
  EXPECT_EQ(Trimmed(s.Row(6)), "z");
}

TEST(Console, LineFeedOnLastRowScrollsOnlyTheWindow) {
  HeadlessSession s;
  con::TextMode();
  // The window leaves out row 25, so the scroll moves "bottom" from row 24 to 23 without touching
  // the key line.
  con::Window(1, 1, 80, 24);
  con::GotoXY(1, 1);
  con::Puts("top");
  con::GotoXY(1, 24);
  con::Puts("bottom\n");
  EXPECT_EQ(Trimmed(s.Row(1)), "");
  EXPECT_EQ(Trimmed(s.Row(23)), "bottom");
  EXPECT_EQ(Trimmed(s.Row(24)), "");
  EXPECT_NE(Trimmed(s.Row(25)), "");  // the function-key line stays
  EXPECT_EQ(con::WhereY(), 24);
}

TEST(Console, PositionsAreRelativeToTheWindow) {
  HeadlessSession s;
  con::TextMode();
  con::Window(11, 6, 30, 10);
  con::GotoXY(2, 2);
  con::Puts("w");
  EXPECT_EQ(s.CurrentMachine().text.Get(11, 6).b1, 'w');
  EXPECT_EQ(con::WhereX(), 3);
  con::ClearWindow();
  EXPECT_EQ(s.CurrentMachine().text.Get(11, 6).b1, ' ');
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 1);
}

TEST(Console, EscapeSequencesSwitchKeyLineAndCursor) {
  HeadlessSession s;
  con::TextMode();
  std::string labels = Trimmed(s.Row(25));
  ASSERT_NE(labels, "");
  con::Puts("\x1b[>1h");
  EXPECT_EQ(Trimmed(s.Row(25)), "");
  con::Puts("\x1b[>1l");
  EXPECT_EQ(Trimmed(s.Row(25)), labels);
  con::CursorType(1);
  con::Puts("\x1b[>5h");
  EXPECT_EQ(s.CurrentMachine().cursorShape, 0);
  con::Puts("\x1b[>5l");
  EXPECT_EQ(s.CurrentMachine().cursorShape, 1);
  EXPECT_EQ(con::WhereX(), 1);  // the sequences wrote nothing
}

TEST(Console, BellAndStandardOutputNewlines) {
  HeadlessSession s;
  con::TextMode();
  con::Puts("\a");
  EXPECT_EQ(s.CurrentMachine().BellCount(), 1);
  con::GotoXY(5, 1);
  con::StdoutWrite("one\ntwo");
  EXPECT_EQ(Trimmed(s.Row(2)), "two");  // "\n" returned to column 1
}

TEST(Console, KeysFromScriptWithShiftAndSequences) {
  // F1 and INS send ESC and a letter, while the ESC key sends the same first byte alone.
  // MoreBytesWaiting tells them apart, and it stays false after ESC although the script still
  // holds keys. Quoted text arrives as Shift-JIS bytes, two for the kana.
  HeadlessSession s("F1\nS-DOWN\nESC\nINS\n\"aあ\"\nC-C\n");
  EXPECT_EQ(con::Getch(), 0x1B);
  EXPECT_TRUE(con::MoreBytesWaiting());
  EXPECT_EQ(con::Getch(), 'S');
  EXPECT_EQ(con::Getch(), 0x0A);
  EXPECT_TRUE(con::ShiftHeld());
  EXPECT_EQ(con::Getch(), 0x1B);
  EXPECT_FALSE(con::MoreBytesWaiting());  // ESC alone
  EXPECT_EQ(con::Getch(), 0x1B);
  EXPECT_TRUE(con::MoreBytesWaiting());
  EXPECT_EQ(con::Getch(), 'P');
  EXPECT_EQ(con::ReadNoWait(), 'a');
  EXPECT_EQ(con::Getch(), 0x82);
  EXPECT_EQ(con::Getch(), 0xA0);
  EXPECT_EQ(con::Getch(), 0x03);
  EXPECT_THROW(con::Getch(), testing_support::ScriptEnded);
}

TEST(Console, FunctionKeyTableDecidesWhatKeysSend) {
  HeadlessSession s("LEFT\nBS\nF3\n");
  pf::FkeyTable& t = s.CurrentMachine().fkeys;
  t[350] = 0x17;
  t[351] = 0;
  t[32] = 0x04;  // F3 as a plain one-byte code string
  t[33] = 0;
  EXPECT_EQ(con::Getch(), 0x17);
  EXPECT_EQ(con::Getch(), 0x08);
  EXPECT_EQ(con::Getch(), 0x04);
}

TEST(Console, SleepAdvancesVirtualClockAndRollKeysLatch) {
  HeadlessSession s("sleep 1500\nPGDN\nRET\nRET\n");
  // This one read passes the sleep and PGDN and returns the first RET. PGDN delivers no byte but
  // is remembered as "up" until RollKeysPressed reports it once.
  EXPECT_EQ(con::Getch(), 0x0D);
  EXPECT_EQ(pf::NowMs(), 1500u);
  EXPECT_TRUE(con::RollKeysPressed().up);
  EXPECT_FALSE(con::RollKeysPressed().up);
  EXPECT_EQ(con::Getch(), 0x0D) << "asking for the ROLL keys reads no key";
  pf::DelayMs(250);
  EXPECT_EQ(pf::NowMs(), 1750u);
}

TEST(Sjis, ConversionAndWidths) {
  EXPECT_EQ(pf::Sjis("～"), "\x81\x60");
  // The one-column and the two-column rule both become the same character, so the width cannot be
  // recovered from the UTF-8 text.
  EXPECT_EQ(pf::SjisToUtf8("\x86\x52\x86\x44\x86\xA3\x86\xA4"), "┏━━│");
  EXPECT_EQ(pf::SjisToUtf8("\x85\x7B\x85\xA0\xB1"), "¥｢ｱ");
  EXPECT_EQ(pf::SjisWidth("a\x86\x43\x86\xA3" + pf::Sjis("日")), 1 + 1 + 2 + 2);
  EXPECT_EQ(pf::SjisToUtf8("\x80"), "\xEF\xBF\xBD");
  EXPECT_TRUE(pf::LooksLikeUtf8("abc 日本"));
  // Plain ASCII is valid UTF-8 too, but gives false here.
  EXPECT_FALSE(pf::LooksLikeUtf8("abc"));
  EXPECT_FALSE(pf::LooksLikeUtf8(pf::Sjis("日本語")));
}

TEST(Sjis, FieldsAreCutWithoutSplittingACharacter) {
  struct Case {
    std::string text;
    size_t width;
    std::string cut;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 4, "abcd"},
      {"a" + S("日本"), 4, "a" + S("日")},  // the second character would need bytes 4 and 5
      {"a" + S("日本"), 5, "a" + S("日本")},
      {"ab\x82", 5, "ab"},  // a lead byte without its trail byte is left out
      {"", 3, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pf::SjisCut(c.text, c.width), c.cut) << pf::SjisToUtf8(c.text);
    std::string fitted = c.cut + std::string(c.width - c.cut.size(), ' ');
    EXPECT_EQ(pf::SjisFit(c.text, c.width), fitted);
  }
}

TEST(HeadlessClock, ParsesStartTime) {
  EXPECT_GT(pf::ParseClockStart("2026-04-01 09:30:00"), 0);
  EXPECT_EQ(pf::ParseClockStart("2026-13-01 09:30:00"), -1);
  EXPECT_EQ(pf::ParseClockStart("yesterday"), -1);
}

}  // namespace
