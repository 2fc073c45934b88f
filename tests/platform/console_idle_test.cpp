// A polling loop that waits for nothing but input sleeps until input arrives: the console asks
// the front end for a short wait at the first empty poll and for a wait without limit at the
// next one, unless the program changed the screen, used the clock or the beeper in between.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/beeper.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace {

// Records the timeout of every wait; a key arrives at the waits the test names.
class RecordingFrontend : public pf::Frontend {
 public:
  RecordingFrontend(std::vector<int>& timeouts, std::deque<int> keyAtWait)
      : timeouts_(timeouts), keyAtWait_(std::move(keyAtWait)) {}
  void Present(pf::Machine&) override {}
  bool WaitInput(pf::Machine& m, int timeoutMs) override {
    timeouts_.push_back(timeoutMs);
    if (!keyAtWait_.empty() && keyAtWait_.front() == static_cast<int>(timeouts_.size())) {
      keyAtWait_.pop_front();
      m.PushKey('k');
    }
    return m.KeyQueued();
  }
  uint64_t NowMs(pf::Machine& m) override { return m.clockMs; }
  void Delay(pf::Machine& m, int ms) override { m.clockMs += ms; }

 private:
  std::vector<int>& timeouts_;
  std::deque<int> keyAtWait_;
};

struct Case {
  const char* name;
  std::function<void()> between;  // what the loop does between two empty polls
  int secondTimeout;
};

TEST(ConsoleIdle, SecondEmptyPollSleepsUnlessTheLoopDidSomething) {
  const Case cases[] = {
      {"nothing", [] {}, -1},
      {"attribute set, nothing written", [] { con::SetAttr(0x205); }, -1},
      {"text written", [] { con::Puts("x"); }, 20},
      {"cursor moved", [] { con::GotoXY(10, 10); }, 20},
      {"cursor shape", [] { con::CursorType(1); }, 20},
      {"pixel drawn", [] { gfx::PutPixel(3, 4, 7); }, 20},
      {"clock read", [] { pf::NowMs(); }, 20},
      {"delay", [] { pf::DelayMs(5); }, 20},
      {"tone", [] { beeper::Sound(440); }, 20},
  };
  for (const Case& c : cases) {
    std::vector<int> timeouts;
    pf::StartWith(std::make_unique<RecordingFrontend>(timeouts, std::deque<int>{}));
    con::TextMode();
    con::CursorType(0);
    EXPECT_EQ(con::ReadNoWait(), -1);
    c.between();
    EXPECT_FALSE(con::Kbhit());
    pf::Stop();
    EXPECT_EQ(timeouts, (std::vector<int>{20, c.secondTimeout})) << c.name;
  }
}

TEST(ConsoleIdle, AfterAKeyTheFirstEmptyPollIsShortAgain) {
  std::vector<int> timeouts;
  pf::StartWith(std::make_unique<RecordingFrontend>(timeouts, std::deque<int>{3}));
  con::TextMode();
  EXPECT_EQ(con::ReadNoWait(), -1);
  EXPECT_EQ(con::ReadNoWait(), -1);
  EXPECT_EQ(con::ReadNoWait(), 'k');  // arrives during the long sleep
  EXPECT_EQ(con::ReadNoWait(), -1);
  EXPECT_EQ(con::ReadNoWait(), -1);
  pf::Stop();
  EXPECT_EQ(timeouts, (std::vector<int>{20, -1, -1, 20, -1}));
}

TEST(ConsoleIdle, AWaitingReadAndAKeyAlreadyQueuedNeverPoll) {
  std::vector<int> timeouts;
  pf::StartWith(std::make_unique<RecordingFrontend>(timeouts, std::deque<int>{1}));
  con::TextMode();
  EXPECT_EQ(con::Getch(), 'k');
  pf::CurrentMachine().PushKey('q');
  EXPECT_EQ(con::ReadNoWait(), 'q');
  pf::Stop();
  EXPECT_EQ(timeouts, (std::vector<int>{-1}));
}

}  // namespace
