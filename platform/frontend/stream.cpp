// The stream front end: what the viewer shows is kept here (screen_damage.h), so each
// presentation sends only the cells, pixels, palette and cursor that changed since the last one.
#include "platform/frontend/stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/frontend/screen_damage.h"
#include "platform/frontend/stream_protocol.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace pf {
namespace {

using Clock = std::chrono::steady_clock;

// Where the viewer shows the cursor; -1: not known.
struct ShownCursor {
  int col = -1, row = -1, shape = -1;
  bool operator==(const ShownCursor&) const = default;
};

class StreamFrontend final : public Frontend {
 public:
  StreamFrontend(int inputFd, int outputFd, long long clockStart)
      : in_(inputFd), out_(outputFd), clockStart_(clockStart) {
    std::signal(SIGPIPE, SIG_IGN);  // a viewer that went away is a hang-up, seen at the write
    SetBreakGuard(true);
    Forget();
  }

  void Present(Machine& m) override;
  bool WaitInput(Machine& m, int timeoutMs) override;
  void DiscardTypedAhead(Machine& m) override;
  long long WallClockStart() override { return clockStart_; }
  uint64_t NowMs(Machine&) override { return ElapsedMs(); }
  void Delay(Machine&, int ms) override {
    if (Virtual())
      virtualMs_ += static_cast<uint64_t>(std::max(ms, 0));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void ToneChanged(Machine& m) override {
    Send(stream::Type::kTone, stream::ToneBody(ElapsedMs(), m.ToneFrequency()));
  }
  void BellRang(Machine&) override { Send(stream::Type::kBell, stream::BellBody(ElapsedMs())); }
  // A child program started meanwhile spoke to the viewer itself: send everything again.
  void Resume(Machine& m) override {
    Forget();
    Present(m);
  }

 private:
  bool Virtual() const { return clockStart_ >= 0; }
  uint64_t ElapsedMs() const {
    if (Virtual()) return virtualMs_;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
  }
  void Forget();
  void Send(stream::Type type, std::string_view body);
  void Flush();
  void HangUp();
  bool ReadInput();
  void TakeMessages(Machine& m, bool apply);

  int in_, out_;
  long long clockStart_;
  uint64_t virtualMs_ = 0;
  Clock::time_point start_ = Clock::now();
  // What the viewer shows.
  ScreenDamage<Cell> text_{MachineCellChange};
  PlaneDamage plane_;
  ShownCursor cursor_;
  std::string pending_;  // messages not yet written
  stream::Reader reader_{stream::kMaxInputBody};
  bool changedSinceWaiting_ = true;
  bool hungUp_ = false;
  Progress sentProgress_;
};

// The viewer starts again from HELLO: every cell unknown, the plane of colour 0 and the palette
// not yet sent.
void StreamFrontend::Forget() {
  text_.RepaintAll();
  plane_.StartBlank();
  cursor_ = ShownCursor{};
  Send(stream::Type::kHello, stream::HelloBody());
}

void StreamFrontend::Send(stream::Type type, std::string_view body) {
  stream::Append(pending_, type, body);
  changedSinceWaiting_ = true;
  if (type == stream::Type::kTone || type == stream::Type::kBell) Flush();
}

void StreamFrontend::Flush() {
  size_t done = 0;
  while (done < pending_.size() && !hungUp_) {
    ssize_t n = ::write(out_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      HangUp();
      break;
    }
    done += static_cast<size_t>(n);
  }
  pending_.clear();
}

// The viewer is gone: the program shuts down as on a hang-up of its terminal.
void StreamFrontend::HangUp() {
  if (hungUp_) return;
  hungUp_ = true;
  std::raise(SIGHUP);
}

void StreamFrontend::Present(Machine& m) {
  const std::vector<Cell> cells = MachineCells(m.text);
  std::string changed = stream::CellsBody(text_.Runs(cells, CellChange::kCharacter), cells);
  if (!changed.empty()) Send(stream::Type::kCells, changed);
  std::string attrs = stream::AttrsBody(text_.Runs(cells, CellChange::kAttribute), cells);
  if (!attrs.empty()) Send(stream::Type::kAttrs, attrs);
  text_.Flushed(cells);
  const GraphicsPlane& g = m.graphics;
  if (plane_.PaletteChanged(g)) Send(stream::Type::kPalette, stream::PaletteBody(g));
  for (const PixelRect& rect : plane_.ChangedRects(g))
    Send(stream::Type::kPixels, stream::PixelsBody(rect, g));
  plane_.Flushed(g);
  const ShownCursor cursor{m.cursorCol, m.cursorRow, m.cursorShape};
  if (cursor != cursor_) {
    Send(stream::Type::kCursor, stream::CursorBody(cursor.col, cursor.row, cursor.shape));
    cursor_ = cursor;
  }
  Flush();
}

// Reads what has arrived. False at the end of the input (the viewer hung up).
bool StreamFrontend::ReadInput() {
  char buffer[4096];
  ssize_t n = ::read(in_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  return true;
}

// Takes every complete message; keys and text reach the machine when apply is set. A message
// longer than any input may be leaves the stream unreadable: that is a hang-up too.
void StreamFrontend::TakeMessages(Machine& m, bool apply) {
  stream::Message message;
  for (;;) {
    auto result = reader_.Next(message);
    if (result == stream::Reader::Result::kNeedMore) return;
    if (result == stream::Reader::Result::kTooLong) {
      HangUp();
      return;
    }
    if (!apply || !stream::TakenInput(message)) continue;
    int bells = m.BellCount();
    stream::ApplyInput(m, message);
    if (m.BellCount() != bells) BellRang(m);
    changedSinceWaiting_ = true;
  }
}

bool StreamFrontend::WaitInput(Machine& m, int timeoutMs) {
  if (Virtual()) timeoutMs = -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  const uint64_t inputsBefore = m.InputsReceived();
  for (;;) {
    DrainWakeUps();  // before the flags are looked at: a signal from now on ends the poll
    TakeMessages(m, true);
    if (m.KeyQueued() || m.InputsReceived() != inputsBefore || hungUp_ || TerminationRequested())
      return m.KeyQueued();
    if (changedSinceWaiting_) {
      if (m.CurrentProgress() != sentProgress_) {
        sentProgress_ = m.CurrentProgress();
        Send(stream::Type::kProgress, stream::ProgressBody(sentProgress_));
      }
      Send(stream::Type::kWaiting, {});
      Flush();
      changedSinceWaiting_ = false;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    pollfd fds[2] = {{in_, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    int ready = ::poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) return m.KeyQueued();
    if (ready > 0 && fds[0].revents != 0 && !ReadInput()) {
      HangUp();
      return m.KeyQueued();
    }
  }
}

// With the virtual clock the viewer plays a script, as the headless front end does, whose keys
// are never typed ahead: each is for the wait it reaches, however fast it was sent.
void StreamFrontend::DiscardTypedAhead(Machine& m) {
  if (Virtual()) return;
  pollfd pfd{in_, POLLIN, 0};
  while (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) {
    if (!ReadInput()) {
      HangUp();
      break;
    }
    TakeMessages(m, false);
  }
  TakeMessages(m, false);
}

}  // namespace

std::unique_ptr<Frontend> MakeStream(int inputFd, int outputFd, long long clockStart) {
  return std::make_unique<StreamFrontend>(inputFd, outputFd, clockStart);
}

}  // namespace pf
