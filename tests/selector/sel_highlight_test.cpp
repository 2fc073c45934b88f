// The highlight of the front box's current entry: written reverse yellow with a 1500 Hz click,
// written back plain without one.
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "selector/sel_screen.h"
#include "tests/support/headless_session.h"

using testing_support::HeadlessSession;

namespace {

// Attribute bytes of the dumps: reverse yellow, reverse white, white.
constexpr uint8_t kHighlight = 0xC5, kInside = 0xE5, kPlain = 0xE1;

TEST(SelHighlight, OnClicksAtFifteenHundredHertzOffIsSilent) {
  HeadlessSession session;
  static Selector s;  // large; one for the whole test
  SelCard& card = s.sets.cards[0];
  card.count = 12;
  for (int i = 0; i < card.count; ++i)
    card.names[i] = pf::SjisFit("Entry " + std::to_string(i + 1), 26);
  s.sets.loaded = 1;
  s.setEntry = 11;  // right column, second row

  struct Step {
    bool on;
    int16_t colour;
    uint8_t attr;
    int clicks;  // 1500 Hz tone-on events so far
  } steps[] = {{true, 1, kHighlight, 1}, {false, 1, kInside, 1}, {true, 0, kHighlight, 2},
      {false, 0, kPlain, 2}};
  for (const Step& step : steps) {
    SCOPED_TRACE(
        std::string(step.on ? "on" : "off") + ", colour flag " + std::to_string(step.colour));
    s.settings.colour = step.colour;
    SelHighlight(s, step.on);
    EXPECT_EQ(session.Row(15).substr(32, 11), "12.Entry 12");
    EXPECT_EQ(session.AttrAt(33, 15), step.attr);
    EXPECT_EQ(session.AttrAt(61, 15), step.attr) << "the whole name field of 26 bytes";
    EXPECT_EQ(session.TonesAt(1500), step.clicks);
    EXPECT_EQ(session.CurrentMachine().ToneFrequency(), 0) << "the click has stopped";
  }
}

}  // namespace
