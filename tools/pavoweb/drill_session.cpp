#include "tools/pavoweb/drill_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tools/pavoweb/stream_relay.h"

namespace pavoweb {
namespace {

// The largest WebSocket message a browser may send: a few input messages.
constexpr size_t kMaxBrowserMessage = 1024;
// Output waiting for a slow browser: past this the program's output is not read until it
// drains, so the program waits instead of the server's memory growing.
constexpr size_t kMaxToBrowserBytes = 4 << 20;
// Input waiting for a program that does not read it: past this, input is dropped.
constexpr size_t kMaxToProgramBytes = 16 << 10;

using Clock = std::chrono::steady_clock;

}  // namespace

DrillSession::DrillSession(
    Transport transport, std::shared_ptr<SessionHost> host, const SessionSettings& settings)
    : ws_(std::move(transport)),
      settings_(settings),
      host_(*host),
      hostAlive_(host),
      toProgram_(ws_.get_executor()),
      fromProgram_(ws_.get_executor()),
      graceTimer_(ws_.get_executor()),
      tokens_(settings.keyBurst),
      tokensAt_(Clock::now()) {}

DrillSession::~DrillSession() {
  if (childRunning_) KillChildGroup(child_.pid);
  if (droppedKeys_ > 0)
    std::fprintf(
        stderr, "pavoweb: %ld keys of a browser that sent too fast were dropped\n", droppedKeys_);
  if (auto host = hostAlive_.lock()) host->SessionGone(this, childRunning_ ? child_.pid : -1);
}

void DrillSession::Start(Request request, std::optional<Refusal> refusal) {
  ws_.next_layer().Tcp().expires_never();
  websocket::stream_base::timeout timeouts =
      websocket::stream_base::timeout::suggested(beast::role_type::server);
  timeouts.handshake_timeout = std::chrono::seconds(5);  // opening and closing; a close that
                                                         // gets no answer ends the connection
  timeouts.idle_timeout = std::chrono::seconds(60);      // a browser that vanished without a word
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.read_message_max(kMaxBrowserMessage);
  ws_.binary(true);
  ws_.auto_fragment(false);  // each batch of the program's output in one frame
  ws_.async_accept(request, [self = shared_from_this(), refusal](
                                beast::error_code ec) { self->OnAccepted(ec, refusal); });
}

void DrillSession::OnAccepted(beast::error_code ec, std::optional<Refusal> refusal) {
  if (ec) return;
  browserOpen_ = true;
  if (refusal) {
    CloseWebSocket(refusal->code, refusal->reason);
    return;
  }
  std::string error;
  ChildSpec program = settings_.program;
  if (!student_.empty()) SetEnvironmentEntry(program.environment, "PAVO_STUDENT=" + student_);
  if (!StartChild(program, child_, error)) {
    std::fprintf(
        stderr, "pavoweb: cannot start %s: %s\n", settings_.program.program.c_str(), error.c_str());
    CloseWebSocket(
        websocket::close_code::internal_error, "The drill program could not be started.");
    return;
  }
  childRunning_ = true;
  toProgram_.assign(child_.input);
  fromProgram_.assign(child_.output);
  host_.ChildStarted(child_.pid, this);
  ReadBrowser();
  ReadProgram();
}

// The program is hung up at once: the browser's answer to the close may never come.
void DrillSession::CloseWebSocket(websocket::close_code code, const std::string& reason) {
  if (!browserOpen_ || closing_) return;
  closing_ = true;
  HangUpProgram();
  ws_.async_close(websocket::close_reason(code, reason),
      [self = shared_from_this()](beast::error_code) { self->BrowserGone(); });
}

// --- From the browser ------------------------------------------------------------------------

void DrillSession::ReadBrowser() {
  ws_.async_read(browserBuffer_,
      [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBrowserMessage(ec); });
}

void DrillSession::OnBrowserMessage(beast::error_code ec) {
  if (ec) {
    BrowserGone();
    return;
  }
  std::string bytes = beast::buffers_to_string(browserBuffer_.data());
  browserBuffer_.consume(browserBuffer_.size());
  if (!ws_.got_binary() || !TakeInput(bytes)) {
    CloseWebSocket(
        websocket::close_code::policy_error, "The page sent a message the server does not take.");
    return;
  }
  ReadBrowser();
}

// Checks every input message of one WebSocket message and passes on what the rate allows.
// False when some message is not a valid input message or one is cut off.
bool DrillSession::TakeInput(std::string_view bytes) {
  std::vector<pf::stream::Message> messages;
  if (!BrowserInput(bytes, messages)) return false;
  std::string accepted;
  for (const pf::stream::Message& m : messages) {
    if (!TakeToken() || toProgramBytes_ + accepted.size() > kMaxToProgramBytes) {
      ++droppedKeys_;
      continue;
    }
    pf::stream::Append(accepted, m.type, m.body);
  }
  if (!accepted.empty() && !hungUp_) {
    toProgramBytes_ += accepted.size();
    toProgramQueue_.push_back(std::move(accepted));
    SendToProgram();
  }
  return true;
}

// The key rate: a bucket of keyBurst tokens that refills at keysPerSecond.
bool DrillSession::TakeToken() {
  const SessionSettings& s = settings_;
  auto now = Clock::now();
  double seconds = std::chrono::duration<double>(now - tokensAt_).count();
  tokensAt_ = now;
  tokens_ = std::min(s.keyBurst, tokens_ + seconds * s.keysPerSecond);
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

void DrillSession::SendToProgram() {
  if (writingProgram_ || toProgramQueue_.empty() || hungUp_) return;
  writingProgram_ = true;
  net::async_write(toProgram_, net::buffer(toProgramQueue_.front()),
      [self = shared_from_this()](beast::error_code ec, size_t) {
        self->writingProgram_ = false;
        if (ec) {  // the program is gone, or its input was closed: the hang-up
          self->toProgramQueue_.clear();
          self->toProgramBytes_ = 0;
          return;
        }
        self->toProgramBytes_ -= self->toProgramQueue_.front().size();
        self->toProgramQueue_.pop_front();
        self->SendToProgram();
      });
}

// The browser closed the tab, lost its connection or broke the protocol.
void DrillSession::BrowserGone() {
  browserOpen_ = false;
  if (!writingBrowser_) {  // a write under way still uses the front of the queue
    toBrowser_.clear();
    toBrowserBytes_ = 0;
  }
  HangUpProgram();
  if (!readingProgram_ && !programOutputEnded_ && fromProgram_.is_open()) ReadProgram();
}

// Closes the program's input, its hang-up, and gives it the grace period to shut down.
void DrillSession::HangUpProgram() {
  if (hungUp_) return;
  hungUp_ = true;
  beast::error_code ignored;
  if (toProgram_.is_open()) toProgram_.close(ignored);
  if (!writingProgram_) {  // a write under way still uses the front of the queue
    toProgramQueue_.clear();
    toProgramBytes_ = 0;
  }
  if (!childRunning_) return;
  graceTimer_.expires_after(settings_.grace);
  graceTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || !self->childRunning_) return;
    std::fprintf(stderr, "pavoweb: drill program %d did not end after its hang-up; killed\n",
        static_cast<int>(self->child_.pid));
    KillChildGroup(self->child_.pid);
  });
}

void DrillSession::SetStudent(std::string student, std::string address) {
  student_ = std::move(student);
  address_ = std::move(address);
}

void DrillSession::Stop() {
  if (browserOpen_) CloseWebSocket(websocket::close_code::going_away, "The server is stopping.");
  HangUpProgram();
}

void DrillSession::ChildEnded(int status) {
  childRunning_ = false;
  graceTimer_.cancel();
  int pid = static_cast<int>(child_.pid);
  if (WIFSIGNALED(status))
    std::fprintf(stderr, "pavoweb: drill program %d ended by signal %d\n", pid, WTERMSIG(status));
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    std::fprintf(
        stderr, "pavoweb: drill program %d ended with status %d\n", pid, WEXITSTATUS(status));
}

// --- From the program ------------------------------------------------------------------------

void DrillSession::ReadProgram() {
  readingProgram_ = true;
  fromProgram_.async_read_some(
      net::buffer(programBuffer_), [self = shared_from_this()](beast::error_code ec, size_t n) {
        self->readingProgram_ = false;
        self->OnProgramOutput(ec, n);
      });
}

// Whole protocol messages go to the browser, several in one WebSocket message; a message
// longer than the protocol allows means the program is broken, and it is killed.
void DrillSession::OnProgramOutput(beast::error_code ec, size_t n) {
  if (ec) {
    programOutputEnded_ = true;
    beast::error_code ignored;
    fromProgram_.close(ignored);
    if (toBrowser_.empty())
      CloseWebSocket(websocket::close_code::normal, "The drill program has ended.");
    return;
  }
  if (!browserOpen_ || closing_) {  // read on, so the program never blocks on its output
    ReadProgram();
    return;
  }
  std::string batch;
  if (!ProgramOutput(
          programReader_, std::string_view(programBuffer_.data(), n), batch, &progress_)) {
    std::fprintf(stderr, "pavoweb: drill program %d broke the stream protocol; killed\n",
        static_cast<int>(child_.pid));
    if (childRunning_) KillChildGroup(child_.pid);
    CloseWebSocket(websocket::close_code::internal_error, "The drill program failed.");
    return;
  }
  if (!batch.empty()) {
    toBrowserBytes_ += batch.size();
    toBrowser_.push_back(std::move(batch));
    SendToBrowser();
  }
  if (toBrowserBytes_ < kMaxToBrowserBytes) ReadProgram();
}

void DrillSession::SendToBrowser() {
  if (writingBrowser_ || toBrowser_.empty() || closing_) return;
  writingBrowser_ = true;
  ws_.async_write(
      net::buffer(toBrowser_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
        self->writingBrowser_ = false;
        if (ec || !self->browserOpen_) {
          self->toBrowser_.clear();
          self->toBrowserBytes_ = 0;
          self->BrowserGone();
          return;
        }
        self->toBrowserBytes_ -= self->toBrowser_.front().size();
        self->toBrowser_.pop_front();
        if (!self->toBrowser_.empty()) {
          self->SendToBrowser();
        } else if (self->programOutputEnded_) {
          self->CloseWebSocket(websocket::close_code::normal, "The drill program has ended.");
          return;
        }
        if (!self->readingProgram_ && !self->programOutputEnded_ &&
            self->toBrowserBytes_ < kMaxToBrowserBytes)
          self->ReadProgram();
      });
}

}  // namespace pavoweb
