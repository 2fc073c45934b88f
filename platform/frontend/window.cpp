// The window front end: the composed 640 x 400 screen in an SDL window, scaled by a whole
// number so every dot stays square and sharp; the beeper as a square wave; keys and typed
// (input-method) text turned into the machine's key bytes.
#include "platform/frontend/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/frontend/typing.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/screen_image.h"

namespace pf {
namespace {

using Clock = std::chrono::steady_clock;

// Blink: one cycle of about 1.7 s (96 frames of the 400-line mode), the first quarter off.
constexpr int kBlinkCycleMs = 1700;
constexpr int kBlinkOffMs = kBlinkCycleMs / 4;

// The sound device is opened for the first tone and closed after this long in silence, so an
// idle program has no audio thread waking up to play silence.
constexpr int kAudioIdleCloseMs = 5000;

// Sound: 16-bit mono square wave; the bell is a short high tone.
constexpr int kSampleRate = 44100;
constexpr int16_t kAmplitude = 4000;
constexpr int kBellFrequency = 2000;
constexpr int kBellMs = 100;

// What closing the window ends the program with: the same as being told to end by a signal.
constexpr int kClosedStatus = 128 + SIGTERM;
// A display server that goes away is the window's hang-up, as a closed terminal is the tty's.
constexpr int kDisplayLostStatus = 128 + SIGHUP;

// Set once the X connection broke: from then on nothing may call into SDL's video or Xlib.
bool g_displayLost = false;

class WindowFrontend final : public Frontend {
 public:
  ~WindowFrontend() override { Close(); }

  bool Open(std::string& error);

  void Present(Machine& m) override;
  bool WaitInput(Machine& m, int timeoutMs) override;
  void DiscardTypedAhead(Machine&) override;
  uint64_t NowMs(Machine&) override { return ElapsedMs(); }
  void Delay(Machine& m, int ms) override;
  void ToneChanged(Machine& m) override;
  void BellRang(Machine&) override;
  void Suspend(Machine&) override;
  void Resume(Machine& m) override;
  void Shutdown(Machine&) override { Close(); }

 private:
  uint64_t ElapsedMs() const;
  bool BlinkVisible() const { return ElapsedMs() % kBlinkCycleMs >= kBlinkOffMs; }
  int MsToBlinkChange() const;
  int MsToNextTimer(const Machine& m) const;

  void Close();
  void WatchDisplayConnection();
  void StartSignalWatch();
  void StopSignalWatch();
  void OpenAudio();
  void CloseAudio();
  void CloseAudioWhenSilent();
  static void FillAudio(void* self, Uint8* stream, int len);

  void ShowImage();
  void DrawCursor(const Machine& m);
  void PlaceInputMethod(const Machine& m);
  void WaitEvents(Machine& m, int waitMs);
  bool NextEvent(SDL_Event& e, int waitMs);
  void RefreshBlink(Machine& m);
  void HandleEvent(Machine& m, const SDL_Event& e);
  void HandleKey(Machine& m, const SDL_Keysym& key);
  void HandleText(Machine& m, std::string_view utf8);

  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  bool audioUnavailable_ = false;
  Clock::time_point lastSound_;
  Clock::time_point start_ = Clock::now();
  int displayFd_ = -1;  // the X connection, slept on beside the wake-up pipe; -1: other drivers
  std::thread signalWatch_;
  std::atomic<bool> stopSignalWatch_{false};
  Uint32 wakeEvent_ = 0;
  RgbImage image_;
  bool shownBlinkPhase_ = true;

  // Shared with the audio thread.
  std::atomic<double> frequency_{0};
  std::atomic<int> bellSamplesLeft_{0};
  double wavePhase_ = 0;  // audio thread only
};

const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// The video drivers SDL may use: the user's choice in SDL_VIDEODRIVER, else the display
// servers the environment names. Without the restriction SDL falls back, when no server
// answers, to its offscreen or dummy driver: a program running unseen that never ends.
std::string VideoDrivers() {
  if (const char* chosen = NonEmptyEnv("SDL_VIDEODRIVER")) return chosen;
  std::string drivers;
  if (NonEmptyEnv("DISPLAY")) drivers = "x11";
  if (NonEmptyEnv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// "DISPLAY=:99 or WAYLAND_DISPLAY=wayland-1": the displays that were tried.
std::string DisplaysTried() {
  std::string tried;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = NonEmptyEnv(name);
    if (!value) continue;
    if (!tried.empty()) tried += " or ";
    tried += std::string(name) + "=" + value;
  }
  return tried;
}

// Standard error goes to /dev/null while a library looks for a device: without one, the
// libraries below it report each one they tried there, which would only alarm a user; the
// program says in one line what failed.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

bool StartVideo(std::string& error) {
  const std::string drivers = VideoDrivers();
  if (drivers.empty()) {
    error =
        "cannot open a window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is "
        "set). Start it on a desktop, or use the terminal (PAVO_DISPLAY=tty).";
    return false;
  }
  // Over an empty SDL_VIDEODRIVER too, which SDL would read as "any driver".
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the platform handles SIGTERM and SIGINT
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The software renderer on the window's own surface (shared memory under X): a changed
  // screen is one picture sent to the display. An OpenGL renderer or surface without a GPU
  // (Mesa's llvmpipe) keeps a thread per core and wakes them all for every blink of the cursor.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  QuietStderr quiet;
  if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
  if (NonEmptyEnv("SDL_VIDEODRIVER"))
    error = std::string("cannot open a window: ") + SDL_GetError();
  else
    error = "cannot open a window: no display answers at " + DisplaysTried() +
            ". Start it on a desktop, or use the terminal (PAVO_DISPLAY=tty).";
  return false;
}

// Xlib calls this when the connection to the X server breaks, from inside whatever call
// noticed it and holding the connection's lock; its own handler would call exit(). The
// program ends here as after a hang-up (the grade table closed, a finished lesson's record is
// already on disk), touching neither SDL's video nor Xlib again.
int OnDisplayLost(Display*) {
  if (g_displayLost) std::_Exit(kDisplayLostStatus);  // a second break while shutting down
  g_displayLost = true;
  std::fputs("the window's display has gone away; the program ends.\n", stderr);
  ExitAtOnce(kDisplayLostStatus);
}

bool WindowFrontend::Open(std::string& error) {
  if (!StartVideo(error)) return false;
  sdlStarted_ = true;
  SDL_Rect usable{0, 0, kGraphWidth, kGraphHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  int scale = std::max(1, std::min(usable.w / kGraphWidth, (usable.h - 40) / kGraphHeight));
  window_ = SDL_CreateWindow("PAVO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
      kGraphWidth * scale, kGraphHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_) {
    SDL_RenderSetLogicalSize(renderer_, kGraphWidth, kGraphHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    texture_ = SDL_CreateTexture(
        renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, kGraphWidth, kGraphHeight);
  }
  if (!texture_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_StartTextInput();
  WatchDisplayConnection();
  if (displayFd_ < 0) StartSignalWatch();
  return true;
}

// Under X the front end sleeps in poll() on the connection itself beside the wake-up pipe, so
// no other thread touches the connection, and a broken connection ends the program properly.
void WindowFrontend::WatchDisplayConnection() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorHandler(OnDisplayLost);
  displayFd_ = ConnectionNumber(info.info.x11.display);
}

void WindowFrontend::Close() {
  if (!sdlStarted_) return;
  StopSignalWatch();
  CloseAudio();
  sdlStarted_ = false;
  if (g_displayLost) return;  // destroying the window would speak to the dead display
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_Quit();
}

// Other video drivers: SDL waits for window events in the kernel, but a signal does not end
// that wait: a thread sleeps on the platform's wake-up pipe and turns each wake-up into an event.
void WindowFrontend::StartSignalWatch() {
  wakeEvent_ = SDL_RegisterEvents(1);
  int fd = WakeFd();
  if (wakeEvent_ == static_cast<Uint32>(-1) || fd < 0) return;
  stopSignalWatch_ = false;
  signalWatch_ = std::thread([this, fd] {
    pollfd pfd{fd, POLLIN, 0};
    while (!stopSignalWatch_) {
      if (poll(&pfd, 1, -1) <= 0) continue;
      DrainWakeUps();
      SDL_Event e{};
      e.type = wakeEvent_;
      SDL_PushEvent(&e);
    }
  });
}

void WindowFrontend::StopSignalWatch() {
  if (!signalWatch_.joinable()) return;
  stopSignalWatch_ = true;
  WakeUp();
  signalWatch_.join();
}

// Opened for the first sound. No sound device is no failure: the program runs silently.
void WindowFrontend::OpenAudio() {
  lastSound_ = Clock::now();
  if (audio_ || audioUnavailable_) return;
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audioUnavailable_ = true;
    return;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &WindowFrontend::FillAudio;
  want.userdata = this;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_) {
    SDL_PauseAudioDevice(audio_, 0);
  } else {
    audioUnavailable_ = true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

// The audio library's threads (the device's, and one that watches for new devices) go with it.
void WindowFrontend::CloseAudio() {
  if (!audio_) return;
  SDL_CloseAudioDevice(audio_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = 0;
}

void WindowFrontend::CloseAudioWhenSilent() {
  if (!audio_ || frequency_ != 0 || bellSamplesLeft_ > 0) return;
  if (Clock::now() - lastSound_ >= std::chrono::milliseconds(kAudioIdleCloseMs)) CloseAudio();
}

void WindowFrontend::ToneChanged(Machine& m) {
  frequency_ = m.ToneFrequency();
  if (frequency_ > 0)
    OpenAudio();
  else
    lastSound_ = Clock::now();  // the silence before the device closes counts from here
}

void WindowFrontend::BellRang(Machine&) {
  bellSamplesLeft_ = kSampleRate * kBellMs / 1000;
  OpenAudio();
}

// The audio thread: the bell while it lasts, else the beeper's tone, else silence.
void WindowFrontend::FillAudio(void* self, Uint8* stream, int len) {
  auto* w = static_cast<WindowFrontend*>(self);
  auto* samples = reinterpret_cast<int16_t*>(stream);
  int count = len / static_cast<int>(sizeof(int16_t));
  for (int i = 0; i < count; ++i) {
    double frequency = w->frequency_.load(std::memory_order_relaxed);
    if (w->bellSamplesLeft_.load(std::memory_order_relaxed) > 0) {
      frequency = kBellFrequency;
      w->bellSamplesLeft_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (frequency <= 0) {
      samples[i] = 0;
      continue;
    }
    w->wavePhase_ += frequency / kSampleRate;
    if (w->wavePhase_ >= 1.0) w->wavePhase_ -= static_cast<int>(w->wavePhase_);
    samples[i] = w->wavePhase_ < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
  }
}

uint64_t WindowFrontend::ElapsedMs() const {
  auto elapsed = Clock::now() - start_;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

int WindowFrontend::MsToBlinkChange() const {
  int phase = static_cast<int>(ElapsedMs() % kBlinkCycleMs);
  return (phase < kBlinkOffMs ? kBlinkOffMs : kBlinkCycleMs) - phase;
}

// Something on the screen changes with the blink phase: the cursor or a blinking character.
bool SomethingBlinks(const Machine& m) {
  constexpr uint8_t kVisibleBlink = 0x03;
  if (m.cursorShape != 0) return true;
  for (int i = 0; i < kTextPlaneBytes; i += 2)
    if ((m.text.attrs[i] & kVisibleBlink) == kVisibleBlink) return true;
  return false;
}

// How long the front end may sleep before it has something of its own to do (-1: nothing):
// the next blink phase while something blinks, closing the silent sound device.
int WindowFrontend::MsToNextTimer(const Machine& m) const {
  int wait = SomethingBlinks(m) ? MsToBlinkChange() : -1;
  if (audio_) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(
        lastSound_ + std::chrono::milliseconds(kAudioIdleCloseMs) - Clock::now())
                    .count();
    int close = static_cast<int>(std::clamp<long long>(left, 1, kAudioIdleCloseMs));
    wait = wait < 0 ? close : std::min(wait, close);
  }
  return wait;
}

// --- Drawing ---------------------------------------------------------------------------------

void WindowFrontend::Present(Machine& m) {
  if (g_displayLost) return;
  shownBlinkPhase_ = BlinkVisible();
  ComposeScreen(m, image_, shownBlinkPhase_);
  if (shownBlinkPhase_) DrawCursor(m);
  SDL_UpdateTexture(texture_, nullptr, image_.rgb.data(), image_.width * 3);
  ShowImage();
  PlaceInputMethod(m);
}

void WindowFrontend::ShowImage() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

// The console cursor, while it is switched on: its cell inverted, blinking with the text.
void WindowFrontend::DrawCursor(const Machine& m) {
  if (m.cursorShape == 0 || m.cursorCol < 0 || m.cursorCol >= kTextCols || m.cursorRow < 0 ||
      m.cursorRow >= kTextRows)
    return;
  for (int y = 0; y < 16; ++y) {
    uint8_t* p =
        &image_.rgb[((m.cursorRow * 16 + y) * static_cast<size_t>(image_.width) + m.cursorCol * 8) *
                    3];
    for (int i = 0; i < 8 * 3; ++i) p[i] = static_cast<uint8_t>(~p[i]);
  }
}

// Tells the input method where the caret is, so uncommitted text appears where the student
// types.
void WindowFrontend::PlaceInputMethod(const Machine& m) {
  SDL_Rect viewport;
  float sx = 1, sy = 1;
  SDL_RenderGetViewport(renderer_, &viewport);
  SDL_RenderGetScale(renderer_, &sx, &sy);
  SDL_Rect caret{static_cast<int>((viewport.x + m.cursorCol * 8) * sx),
      static_cast<int>((viewport.y + m.cursorRow * 16) * sy), static_cast<int>(8 * sx),
      static_cast<int>(16 * sy)};
  SDL_SetTextInputRect(&caret);
}

void WindowFrontend::RefreshBlink(Machine& m) {
  if (BlinkVisible() != shownBlinkPhase_) Present(m);
}

// --- Waiting and events ----------------------------------------------------------------------

// Waits up to waitMs (-1: without limit) for an event, then handles every event that is there.
void WindowFrontend::WaitEvents(Machine& m, int waitMs) {
  SDL_Event e;
  if (!NextEvent(e, waitMs)) return;
  HandleEvent(m, e);
  while (SDL_PollEvent(&e)) HandleEvent(m, e);
}

// The next event, waiting up to waitMs for one. Under X: what the connection has already
// brought is taken first (SDL_PollEvent reads everything pending), then the front end sleeps
// until the connection or the wake-up pipe has something.
bool WindowFrontend::NextEvent(SDL_Event& e, int waitMs) {
  if (displayFd_ < 0) return SDL_WaitEventTimeout(&e, waitMs) != 0;
  if (SDL_PollEvent(&e)) return true;
  if (waitMs == 0) return false;
  pollfd fds[2] = {{displayFd_, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
  poll(fds, fds[1].fd < 0 ? 1 : 2, waitMs);
  DrainWakeUps();  // a signal's flag is looked at after this wait
  return SDL_PollEvent(&e) != 0;
}

// Whole milliseconds left until the deadline, rounded up, so a wait never ends early.
int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT32_MAX));
}

// The shorter of two waits, -1 standing for no limit.
int ShorterWait(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

bool WindowFrontend::WaitInput(Machine& m, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  const uint64_t inputsBefore = m.InputsReceived();
  WaitEvents(m, 0);
  while (!m.KeyQueued() && m.InputsReceived() == inputsBefore && !TerminationRequested()) {
    int left = timeoutMs < 0 ? -1 : MsUntil(deadline);
    if (left == 0) break;
    WaitEvents(m, ShorterWait(left, MsToNextTimer(m)));
    RefreshBlink(m);
    CloseAudioWhenSilent();
  }
  return m.KeyQueued();
}

// A real delay; the window stays responsive, and keys typed meanwhile wait in the queue.
void WindowFrontend::Delay(Machine& m, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (int left = MsUntil(deadline); left > 0; left = MsUntil(deadline)) {
    WaitEvents(m, ShorterWait(left, MsToNextTimer(m)));
    RefreshBlink(m);
  }
}

void WindowFrontend::HandleEvent(Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: Exit(kClosedStatus, true);
    case SDL_KEYDOWN: HandleKey(m, e.key.keysym); break;
    case SDL_TEXTINPUT: HandleText(m, e.text.text); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        ShowImage();
      break;
    default: break;
  }
}

// Keys that send control bytes or go through the function-key table. Printable characters
// arrive as text input instead (HandleText), so the keyboard layout and input method decide
// what they are.
void WindowFrontend::HandleKey(Machine& m, const SDL_Keysym& key) {
  bool shift = (key.mod & KMOD_SHIFT) != 0;
  bool ctrl = (key.mod & KMOD_CTRL) != 0;
  SDL_Keycode k = key.sym;
  if (k >= SDLK_F1 && k <= SDLK_F10) {
    m.PressKey(static_cast<PhysKey>(static_cast<int>(PhysKey::kF1) + (k - SDLK_F1)), shift);
    return;
  }
  switch (k) {
    case SDLK_UP: m.PressKey(PhysKey::kUp, shift); return;
    case SDLK_DOWN: m.PressKey(PhysKey::kDown, shift); return;
    case SDLK_LEFT: m.PressKey(PhysKey::kLeft, shift); return;
    case SDLK_RIGHT: m.PressKey(PhysKey::kRight, shift); return;
    case SDLK_INSERT: m.PressKey(PhysKey::kIns, shift); return;
    case SDLK_DELETE: m.PressKey(PhysKey::kDel, shift); return;
    case SDLK_PAGEDOWN: m.PressKey(PhysKey::kRollUp, shift); return;
    case SDLK_PAGEUP: m.PressKey(PhysKey::kRollDown, shift); return;
    case SDLK_HOME: m.PressKey(shift ? PhysKey::kShiftHomeClr : PhysKey::kHomeClr); return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: m.PushKey(0x0D, shift); return;
    case SDLK_BACKSPACE: m.PushKey(0x08, shift); return;
    case SDLK_TAB: m.PushKey(0x09, shift); return;
    case SDLK_ESCAPE: m.PushKey(0x1B, shift); return;
    default: break;
  }
  if (ctrl && k >= SDLK_a && k <= SDLK_z) m.PushKey(static_cast<uint8_t>(k - SDLK_a + 1), shift);
}

// Typed text, one character at a time as Shift-JIS; a character without a code beeps.
void WindowFrontend::HandleText(Machine& m, std::string_view utf8) {
  const int bells = m.BellCount();
  TypeUtf8(m, utf8, (SDL_GetModState() & KMOD_SHIFT) != 0);
  if (m.BellCount() != bells) BellRang(m);
}

void WindowFrontend::DiscardTypedAhead(Machine&) {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

void WindowFrontend::Suspend(Machine&) {
  CloseAudio();  // the child may want the sound device; the next tone opens it again
  SDL_HideWindow(window_);
}

// Back from a child program, which had a window of its own: what happened meanwhile is stale.
void WindowFrontend::Resume(Machine& m) {
  SDL_ShowWindow(window_);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  Present(m);
}

}  // namespace

std::unique_ptr<Frontend> MakeWindow(std::string& error) {
  auto frontend = std::make_unique<WindowFrontend>();
  if (!frontend->Open(error)) return nullptr;
  return frontend;
}

}  // namespace pf
