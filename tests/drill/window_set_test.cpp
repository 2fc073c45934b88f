// The sixteen windows as start-up configures them: the frame style given to all, the configured
// correct and wrong messages and rows on windows 5 and 6, the instructions' second line.
#include "drill/menu_window_set.h"

#include <gtest/gtest.h>

#include "drill/cai_config.h"
#include "platform/platform.h"
#include "platform/sjis.h"
#include "tests/support/headless_session.h"

namespace {

using testing_support::HeadlessSession;
using testing_support::S;

// Draws window n (given a line count where its user would set one) and returns its top-left
// frame cell.
pf::Cell DrawnCorner(cai::MenuWindowSet& set, int n) {
  Mwindow& w = set[n];
  if (w.Rows() == 0) {
    w.SetSize(w.Width(), 2);
    w.SetPos(0, 0);
  }
  int line = 1;
  w.Run(line, 1, Mwindow::kDrawOnly);
  return pf::CurrentMachine().text.Get(w.X() - 2, w.Y() - 2);
}

TEST(DrillWindowSet, RuledFrameStyleReachesEverySixteenWindows) {
  HeadlessSession session;
  cai::CaiConfig config;
  config.frameStyle = cai::kFrameRuled;
  cai::MenuWindowSet set;
  set.Configure(config);
  for (int n = 1; n <= cai::kWindowCount; ++n) {
    SCOPED_TRACE("window " + std::to_string(n));
    pf::Cell corner = DrawnCorner(set, n);
    EXPECT_EQ(corner.b1, 0x86);
    EXPECT_EQ(corner.b2, 0x52);
  }
}

TEST(DrillWindowSet, ReverseFrameStyleDrawsBands) {
  HeadlessSession session;
  // The frame style is left alone, so this also fixes the reverse bands as the default.
  cai::CaiConfig config;
  cai::MenuWindowSet set;
  set.Configure(config);
  for (int n = 1; n <= cai::kWindowCount; ++n) {
    SCOPED_TRACE("window " + std::to_string(n));
    pf::Cell corner = DrawnCorner(set, n);
    EXPECT_EQ(corner.b1, ' ');
    EXPECT_NE(corner.attr & 0x04, 0) << "reverse band";
  }
}

TEST(DrillWindowSet, MessageWindowsAreCentredByDefault) {
  HeadlessSession session;
  cai::MenuWindowSet set;
  set.Configure(cai::CaiConfig{});
  for (int n : {cai::kWinCorrect, cai::kWinWrong}) {
    EXPECT_EQ(set[n].X(), 20);
    EXPECT_EQ(set[n].Y(), 12);
  }
  // Forty bytes of text, the width of the message windows, and the terminating zero.
  char line[41];
  set[cai::kWinCorrect].GetItem(2, line);
  EXPECT_EQ(std::string(line), pf::SjisFit(S("          (^_^)正解です(^_^)"), 40));
}

TEST(DrillWindowSet, ConfiguredMessagesAndRowsMoveWindowsFiveAndSix) {
  HeadlessSession session;
  cai::CaiConfig config;
  // Seven two-byte characters and 26 blanks fill the window's 40 bytes.
  config.correctMessage = S("よくできました") + std::string(26, ' ');
  config.correctMessageRow = 5;
  config.wrongMessageRow = 20;
  cai::MenuWindowSet set;
  set.Configure(config);
  Mwindow& correct = set[cai::kWinCorrect];
  // The window stands one below the configured row: 5 gives 6, and 20 gives 21 for the
  // wrong-answer window. The column stays at 20.
  EXPECT_EQ(correct.Y(), 6);
  EXPECT_EQ(correct.X(), 20);
  EXPECT_EQ(set[cai::kWinWrong].Y(), 21);
  int line = 1;
  correct.Run(line, 1, Mwindow::kDrawOnly);
  // The message is the window's second line, so it appears on row 7 of the screen. The 19 blanks
  // before column 20 and seven characters of three UTF-8 bytes make the 40 bytes compared.
  EXPECT_EQ(session.Row(7).substr(0, 40), std::string(19, ' ') + "よくできました");
  // The wrong-answer window keeps its own line 2.
  char wrong[41];
  set[cai::kWinWrong].GetItem(2, wrong);
  EXPECT_NE(pf::SjisToUtf8(wrong).find("???間違い???"), std::string::npos);
}

TEST(DrillWindowSet, InstructionsLineTwoCarriesTheMaximumMisses) {
  HeadlessSession session;
  cai::CaiConfig config;
  config.maxMisses = 3;
  cai::MenuWindowSet set;
  set.Configure(config);
  char line[71];
  set[cai::kWinInstructions].GetItem(2, line);
  const std::string expected = " (2)3回連続で間違えると正解が表示されて次の問題に進みます。";
  // Only the start is compared, since the item may go on with blanks. The 3 in the text comes from
  // maxMisses.
  EXPECT_EQ(pf::SjisToUtf8(line).substr(0, expected.size()), expected);
}

}  // namespace
