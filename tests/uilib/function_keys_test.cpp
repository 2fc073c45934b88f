#include "uilib/function_keys.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "tests/support/headless_session.h"
#include "uilib/screen_primitives.h"

using testing_support::HeadlessSession;

namespace {

// Ten labels of five cells with no separators: label i starts at byte 5 * i, so "twoXX" and
// "three" touch.
const char kLabels[] = "help one  twoXXthree4444 5555 6666 7777 8888 last ";
static_assert(sizeof kLabels - 1 == 50);

int KeyFrom(pf::PhysKey key) {
  pf::CurrentMachine().PressKey(key);
  return con::Getch();
}

TEST(FkeyInstall, LeftArrowGetsItsOwnCodeAndBackspaceKeepsItsOwn) {
  HeadlessSession s("BS\n");
  EXPECT_EQ(KeyFrom(pf::PhysKey::kLeft), 0x08);  // the system default: the same as Backspace
  FkeyDefs defs;
  FkeyInstall(defs);
  EXPECT_EQ(KeyFrom(pf::PhysKey::kLeft), 0x17);
  EXPECT_EQ(con::Getch(), 0x08);  // Backspace from the key script
  EXPECT_FALSE(con::MoreBytesWaiting());
}

TEST(FkeyInstall, SavesTheSystemTableAndChangesOnlyTheLeftArrow) {
  HeadlessSession s;
  const pf::FkeyTable system = s.CurrentMachine().fkeys;
  FkeyDefs defs;
  FkeyInstall(defs);
  EXPECT_EQ(defs.saved, system);
  EXPECT_EQ(s.CurrentMachine().fkeys, defs.working);
  for (size_t i = 0; i < system.size(); ++i) {
    if (i == kLeftArrowEntryOffset || i == kLeftArrowEntryOffset + 1) continue;
    EXPECT_EQ(defs.working[i], system[i]) << "offset " << i;
  }
  EXPECT_EQ(defs.working[kLeftArrowEntryOffset], 0x17);
  EXPECT_EQ(defs.working[kLeftArrowEntryOffset + 1], 0);
  // The function keys keep the system's codes until labels are set.
  EXPECT_EQ(pf::FkeyCode(s.CurrentMachine().fkeys, pf::PhysKey::kF1, false),
      pf::FkeyCode(system, pf::PhysKey::kF1, false));
}

TEST(CaiKeyLabels, FunctionKeysSendSingleCodesAndRowTwentyFiveShowsTheLabels) {
  HeadlessSession s;
  FkeyDefs defs;
  FkeyInstall(defs);
  CaiKeyLabels(kLabels);
  const int codes[10] = {0x01, 0x02, 0x04, 0x05, 0x06, 0x11, 0x12, 0x14, 0x15, 0x16};
  for (int i = 0; i < 10; ++i) {
    auto key = static_cast<pf::PhysKey>(static_cast<int>(pf::PhysKey::kF1) + i);
    EXPECT_EQ(KeyFrom(key), codes[i]) << "F" << i + 1;
    EXPECT_FALSE(con::MoreBytesWaiting()) << "F" << i + 1 << " sends a single byte";
    EXPECT_EQ(
        pf::FkeyLabel(s.CurrentMachine().fkeys, i + 1, false), std::string(kLabels + 5 * i, 5));
    const int col = pf::Machine::KeyLabelColumn(i + 1);
    EXPECT_EQ(s.Row(25).substr(col - 1, 5), std::string(kLabels + 5 * i, 5)) << "F" << i + 1;
  }
  EXPECT_EQ(KeyFrom(pf::PhysKey::kLeft), 0x17);
}

TEST(FkeyRestore, BringsBackTheSystemDefinitionsAfterAnyNumberOfLabelSets) {
  HeadlessSession s;
  const pf::FkeyTable system = s.CurrentMachine().fkeys;
  const std::string systemKeyLine = s.Row(25);
  FkeyDefs defs;
  FkeyInstall(defs);
  CaiKeyLabels(kLabels);
  CaiKeyLabels("                                                  ");
  EXPECT_NE(s.Row(25), systemKeyLine);
  FkeyRestore(defs);
  EXPECT_EQ(s.CurrentMachine().fkeys, system);
  EXPECT_EQ(s.Row(25), systemKeyLine);
  EXPECT_EQ(KeyFrom(pf::PhysKey::kLeft), 0x08);
}

bool SigintIgnored() {
  // A null new action makes sigaction report the current one without changing it.
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

TEST(BreakHook, IgnoresBreakKeysUntilUnhookedAndRestoresWhatWasBefore) {
  HeadlessSession s("C-C\n");
  BreakVectors outer, inner;
  BreakHook(outer);
  EXPECT_TRUE(SigintIgnored());
  BreakHook(inner);
  BreakUnhook(inner);
  EXPECT_TRUE(SigintIgnored()) << "the inner unhook puts back the outer guard";
  EXPECT_EQ(con::Getch(), 0x03);  // Ctrl-C reaches the input loop as a byte
  BreakUnhook(outer);
  EXPECT_FALSE(SigintIgnored());
}

}  // namespace
