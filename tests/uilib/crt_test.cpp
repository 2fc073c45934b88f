#include "uilib/crt.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "platform/machine.h"
#include "tests/support/headless_session.h"
#include "tests/uilib/screen_helpers.h"

using testing_support::HeadlessSession;
using testing_support::S;

namespace {

// Writes double-byte text, single bytes and varied attributes on every row, and two letters
// in the last columns of rows 1 to 24 (the last cell of row 24 ends the saved bytes).
void DrawScreen(const std::string& word, uint16_t firstAttr) {
  // The full 25 rows are opened so that row 25 can be drawn on too; its content must outlive a
  // pop.
  con::Window(1, 1, 80, 25);
  const std::string tail = {static_cast<char>('a' + firstAttr), static_cast<char>('A' + firstAttr)};
  for (int row = 1; row <= 25; ++row) {
    // Colours run through 0 to 7 and every third row adds the reverse bit. With firstAttr 1, row 3
    // gets (1 + 3) % 8 = 4 plus 0x200.
    con::SetAttr(static_cast<uint16_t>((firstAttr + row) % 8 | (row % 3 == 0 ? 0x200 : 0)));
    con::GotoXY(1, row);
    con::Puts(S(word) + std::to_string(row) + "\x86\x52");
    if (row == 25) continue;
    con::GotoXY(79, row);
    con::Puts(tail);
  }
  con::SetAttr(15);
}

// Compares characters and attributes up to kSavedBytes, which leaves row 25 out of the comparison.
bool Rows1To24Equal(const pf::TextVram& a, const pf::TextVram& b) {
  return std::equal(a.chars.begin(), a.chars.begin() + Crt::kSavedBytes, b.chars.begin()) &&
         std::equal(a.attrs.begin(), a.attrs.begin() + Crt::kSavedBytes, b.attrs.begin());
}

TEST(Crt, PopRestoresRows1To24ByteForByteAndLeavesRow25) {
  HeadlessSession s;
  con::TextMode();
  DrawScreen("日本語ﾃｷｽﾄ", 1);
  const pf::TextVram saved = s.CurrentMachine().text;
  Crt crt;
  crt.CrtInit();
  crt.CrtPushScrn();
  EXPECT_EQ(crt.Top(), 0);
  DrawScreen("上書き", 4);
  const std::string row25 = s.Row(25);
  ASSERT_FALSE(Rows1To24Equal(s.CurrentMachine().text, saved));
  crt.CrtPopScrn();
  EXPECT_EQ(crt.Top(), -1);
  EXPECT_TRUE(Rows1To24Equal(s.CurrentMachine().text, saved));
  EXPECT_EQ(s.Row(1).substr(0, 25), "日本語ﾃｷｽﾄ1┏");
  EXPECT_EQ(uitest::CellCode(80, 24), 'B' << 8);
  EXPECT_EQ(s.AttrAt(1, 3), 0x45);  // red, reverse (row 3)
  EXPECT_EQ(s.Row(25), row25);
  crt.CrtFree();
}

TEST(Crt, TwoPushesAndTwoPopsRestoreTheFirstScreenLast) {
  HeadlessSession s;
  con::TextMode();
  DrawScreen("一", 0);
  const pf::TextVram first = s.CurrentMachine().text;
  Crt crt;
  crt.CrtInit();
  crt.CrtPushScrn();
  DrawScreen("二", 2);
  const pf::TextVram second = s.CurrentMachine().text;
  crt.CrtPushScrn();
  EXPECT_EQ(crt.Top(), 1);
  DrawScreen("三", 5);
  crt.CrtPopScrn();
  EXPECT_TRUE(Rows1To24Equal(s.CurrentMachine().text, second));
  crt.CrtPopScrn();
  EXPECT_TRUE(Rows1To24Equal(s.CurrentMachine().text, first));
  crt.CrtFree();
}

TEST(Crt, PopLeavesTheConsoleCursorAndAttribute) {
  HeadlessSession s;
  con::TextMode();
  Crt crt;
  crt.CrtInit();
  crt.CrtPushScrn();
  con::GotoXY(7, 9);
  con::SetAttr(0x206);
  crt.CrtPopScrn();
  EXPECT_EQ(con::WhereX(), 7);
  EXPECT_EQ(con::WhereY(), 9);
  EXPECT_EQ(con::Attr(), 0x206);
  crt.CrtFree();
}

// A death test's child ends through the platform, which writes the final screen as the dump
// "exit"; the message is read from there.
class CrtFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("uilib-crt-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  pf::HeadlessOptions Options() const {
    pf::HeadlessOptions o;
    o.dumpDir = dir_.string();
    return o;
  }
  std::string FinalScreen() const {
    // If the child wrote no dump the text stays empty, and the search for the message fails as it
    // should.
    std::ifstream in(dir_ / "exit.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

// Runs the stack operations ('+' push, '-' pop) on a fresh screen; ends with the process.
void RunStack(const pf::HeadlessOptions& options, const std::string& operations) {
  HeadlessSession s("", options);
  con::TextMode();
  Crt crt;
  crt.CrtInit();
  for (char op : operations) {
    if (op == '+')
      crt.CrtPushScrn();
    else
      crt.CrtPopScrn();
  }
}

TEST_F(CrtFailure, ThirdPushEndsTheProgramWithTheOverflowMessage) {
  // The stack holds two screens, so the third push is the one that fails. The empty pattern
  // accepts any error output, as the message goes to the screen.
  EXPECT_EXIT(RunStack(Options(), "+++"), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(FinalScreen().find("class Crt_Push_Scrn 退避最大値を越えました"), std::string::npos)
      << FinalScreen();
}

TEST_F(CrtFailure, PopOfAnEmptyStackEndsTheProgramWithTheUnderflowMessage) {
  // One push and one pop empty the stack; the second pop is the one that fails.
  EXPECT_EXIT(RunStack(Options(), "+--"), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(FinalScreen().find("class Crt_Pop_Scrn これ以上復帰できません"), std::string::npos)
      << FinalScreen();
}

TEST_F(CrtFailure, PairedPushesAndPopsDoNotEndTheProgram) {
  EXPECT_EXIT(
      {
        RunStack(Options(), "++--+-");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
