// The window front end without a display: SDL's dummy video and audio drivers, unless
// SDL_VIDEODRIVER names another (x11 under Xvfb, for instance). Keys and typed
// text are fed in as SDL events and must come out of the machine's key queue as the machine's
// bytes; delays and waits take real time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/frontend/window.h"
#include "platform/machine.h"

namespace {

using pf::Machine;

class RenderWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    window_ = pf::MakeWindow(error);
    ASSERT_TRUE(window_) << error;
  }
  void TearDown() override {
    if (window_) window_->Shutdown(m_);
  }

  void Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
  }
  // Every byte in the queue after the pending events are handled, with '+' before a byte sent
  // with SHIFT held.
  std::string Queue() {
    window_->WaitInput(m_, 0);
    std::string out;
    while (m_.KeyQueued()) {
      pf::KeyByte k = m_.PopKey();
      if (k.shift) out += '+';
      out += static_cast<char>(k.byte);
    }
    return out;
  }

  Machine m_;
  std::unique_ptr<pf::Frontend> window_;
};

TEST_F(RenderWindow, KeysDeliverTheMachinesCodes) {
  struct {
    SDL_Keycode sym;
    Uint16 mod;
    std::string bytes;
  } cases[] = {
      {SDLK_RETURN, KMOD_NONE, "\r"}, {SDLK_RETURN, KMOD_LSHIFT, "+\r"},
      {SDLK_KP_ENTER, KMOD_NONE, "\r"}, {SDLK_BACKSPACE, KMOD_NONE, "\b"},
      {SDLK_ESCAPE, KMOD_NONE, "\x1b"}, {SDLK_TAB, KMOD_NONE, "\t"}, {SDLK_c, KMOD_LCTRL, "\x03"},
      {SDLK_UP, KMOD_NONE, "\x0b"}, {SDLK_DOWN, KMOD_NONE, "\x0a"}, {SDLK_RIGHT, KMOD_NONE, "\x0c"},
      {SDLK_UP, KMOD_RSHIFT, "+\x0b"}, {SDLK_DOWN, KMOD_LSHIFT, "+\x0a"},
      {SDLK_LEFT, KMOD_NONE, "\x08"}, {SDLK_INSERT, KMOD_NONE, "\x1bP"},
      {SDLK_a, KMOD_NONE, ""},  // printable keys come as text input
  };
  for (const auto& c : cases) {
    Key(c.sym, c.mod);
    EXPECT_EQ(Queue(), c.bytes) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
  }
  Key(SDLK_DELETE);
  std::string del = Queue();
  ASSERT_EQ(del.size(), 2u);
  EXPECT_EQ(del[0], '\x1b');
  EXPECT_NE(del[1], 'P');
}

// The function keys and the left arrow send what the function-key table currently says.
TEST_F(RenderWindow, FunctionKeysFollowTheTable) {
  m_.fkeys[0] = 0xFE;  // F1: a label, then the code 0x01
  for (int i = 1; i <= 5; ++i) m_.fkeys[i] = 'x';
  m_.fkeys[6] = 0x01;
  m_.fkeys[7] = 0;
  m_.fkeys[9 * 16] = 0x16;  // F10: the code string itself
  m_.fkeys[9 * 16 + 1] = 0;
  m_.fkeys[350] = 0x17;  // left arrow
  m_.fkeys[351] = 0;
  Key(SDLK_F1);
  Key(SDLK_F10);
  Key(SDLK_LEFT);
  EXPECT_EQ(Queue(), "\x01\x16\x17");
}

TEST_F(RenderWindow, PageKeysAreRollUpAndRollDown) {
  Key(SDLK_PAGEDOWN);
  Queue();
  EXPECT_TRUE(m_.TakeRollUp());
  EXPECT_FALSE(m_.TakeRollDown());
  Key(SDLK_PAGEUP);
  Queue();
  EXPECT_TRUE(m_.TakeRollDown());
  EXPECT_FALSE(m_.TakeRollUp());
}

TEST_F(RenderWindow, TypedTextArrivesAsShiftJis) {
  Text("a\xE3\x81\x82Z");  // a, HIRAGANA A, Z
  EXPECT_EQ(Queue(), "a\x82\xA0Z");
  EXPECT_EQ(m_.BellCount(), 0);
}

TEST_F(RenderWindow, CharacterWithoutShiftJisCodeBeepsAndIsDropped) {
  Text("x\xF0\x9F\x98\x80y");  // x, an emoji, y
  EXPECT_EQ(Queue(), "xy");
  EXPECT_EQ(m_.BellCount(), 1);
}

TEST_F(RenderWindow, WaitAndDelayTakeRealTime) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  uint64_t before = window_->NowMs(m_);
  auto start = Clock::now();
  window_->Delay(m_, 60);
  EXPECT_GE(ms(Clock::now() - start), 60);
  EXPECT_GE(window_->NowMs(m_) - before, 60u);

  start = Clock::now();
  EXPECT_FALSE(window_->WaitInput(m_, 40));
  EXPECT_GE(ms(Clock::now() - start), 40);

  // A key typed during a delay waits in the queue.
  Key(SDLK_RETURN);
  window_->Delay(m_, 5);
  EXPECT_TRUE(m_.KeyQueued());
  EXPECT_TRUE(window_->WaitInput(m_, -1));
}

TEST_F(RenderWindow, PresentsAndSurvivesSuspendAndResume) {
  m_.text.Clear();
  m_.text.Set(0, 0, pf::Cell{'A', 0, 0xE3, pf::kSingle});
  m_.graphics.shown = true;
  window_->Present(m_);
  window_->ToneChanged(m_);
  window_->BellRang(m_);
  window_->Suspend(m_);
  window_->Resume(m_);
  window_->Present(m_);
  EXPECT_FALSE(window_->WaitInput(m_, 0));
}

// The window the front end opened (the only one of the process).
SDL_Window* OpenWindow() {
  for (Uint32 id = 1; id < 100; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

TEST_F(RenderWindow, ALargerWindowScalesByAWholeNumberAndCentresThePicture) {
  struct Case {
    int width, height;
    float scale;
    int left, top;  // window pixels before the picture
  } cases[] = {
      {640, 400, 1, 0, 0}, {1500, 900, 2, 110, 50}, {700, 1300, 1, 30, 450}, {1926, 1206, 3, 3, 3}};
  SDL_Window* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  SDL_Renderer* renderer = SDL_GetRenderer(w);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SDL_SetWindowSize(w, c.width, c.height);
    window_->WaitInput(m_, 0);  // the resize event reaches the renderer
    window_->Present(m_);
    float sx = 0, sy = 0;
    SDL_RenderGetScale(renderer, &sx, &sy);
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    EXPECT_EQ(sx, c.scale);
    EXPECT_EQ(sy, c.scale);
    EXPECT_EQ(viewport.w, 640);
    EXPECT_EQ(viewport.h, 400);
    EXPECT_EQ(static_cast<int>(viewport.x * sx), c.left);
    EXPECT_EQ(static_cast<int>(viewport.y * sy), c.top);
  }
}

TEST(RenderWindowFailure, NoDisplayGivesNullAndAMessage) {
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  std::string saved = previous ? previous : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  std::string error;
  auto window = pf::MakeWindow(error);
  EXPECT_FALSE(window);
  EXPECT_NE(error.find("window"), std::string::npos) << error;
  if (previous)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
