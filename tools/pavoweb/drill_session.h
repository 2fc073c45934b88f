// One browser's session: its WebSocket and its own drill program. What the program writes in
// the stream protocol goes to the browser in whole messages; what the browser sends is checked
// (only keys and committed text, bounded in size and rate) before the program sees it. When the
// browser goes, the program's input is closed (its hang-up), and after a grace period a program
// that has not ended is killed with its whole process group.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/frontend/stream_protocol.h"
#include "tools/pavoweb/child_process.h"
#include "tools/pavoweb/net.h"
#include "tools/pavoweb/transport.h"

namespace pavoweb {

struct SessionSettings {
  ChildSpec program;
  std::chrono::milliseconds grace{5000};  // from the hang-up to the kill
  double keysPerSecond = 50;              // keys and texts a browser may send, on average
  double keyBurst = 100;                  // and at once
};

class DrillSession;

class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual void ChildStarted(pid_t pid, DrillSession* session) = 0;
  virtual void SessionGone(DrillSession* session, pid_t pid) = 0;  // from the destructor
};

// The close code and reason a refused WebSocket is closed with (no program is started).
struct Refusal {
  websocket::close_code code;
  std::string reason;
};

class DrillSession : public std::enable_shared_from_this<DrillSession> {
 public:
  // The host outlives every handler that runs; the session may be destroyed after it. The
  // settings (those of the session's class) outlive the session.
  DrillSession(
      Transport transport, std::shared_ptr<SessionHost> host, const SessionSettings& settings);
  ~DrillSession();
  // Completes the WebSocket handshake, then starts the program (or closes with the refusal).
  void Start(Request request, std::optional<Refusal> refusal);
  // The program ended (reaped by the server).
  void ChildEnded(int status);
  // The server is stopping: the browser is told, the program hung up.
  void Stop();
  // Before Start: the signed-in student (UTF-8) the program is started for, fixed in its roster
  // (empty: the roster chooses), and the browser's address, as the teacher's console shows them.
  void SetStudent(std::string student, std::string address);
  const std::string& Student() const { return student_; }
  const std::string& Address() const { return address_; }
  std::chrono::system_clock::time_point Since() const { return since_; }
  // The course and question the program last told (PROGRESS).
  pf::Progress Progress() const { return progress_; }

 private:
  void OnAccepted(beast::error_code ec, std::optional<Refusal> refusal);
  void CloseWebSocket(websocket::close_code code, const std::string& reason);
  void ReadBrowser();
  void OnBrowserMessage(beast::error_code ec);
  bool TakeInput(std::string_view bytes);
  bool TakeToken();
  void ReadProgram();
  void OnProgramOutput(beast::error_code ec, size_t n);
  void SendToBrowser();
  void SendToProgram();
  void BrowserGone();
  void HangUpProgram();

  websocket::stream<Transport> ws_;
  const SessionSettings& settings_;
  SessionHost& host_;
  std::weak_ptr<SessionHost> hostAlive_;
  Child child_;
  net::posix::stream_descriptor toProgram_, fromProgram_;
  net::steady_timer graceTimer_;
  beast::flat_buffer browserBuffer_;
  std::array<char, 65536> programBuffer_{};
  pf::stream::Reader programReader_{pf::stream::kMaxOutputBody};

  std::deque<std::string> toBrowser_;
  size_t toBrowserBytes_ = 0;
  bool writingBrowser_ = false;
  std::deque<std::string> toProgramQueue_;
  size_t toProgramBytes_ = 0;
  bool writingProgram_ = false;

  bool browserOpen_ = false;
  bool closing_ = false;
  bool readingProgram_ = false;
  bool programOutputEnded_ = false;
  bool childRunning_ = false;
  bool hungUp_ = false;
  double tokens_ = 0;
  std::chrono::steady_clock::time_point tokensAt_;
  long droppedKeys_ = 0;
  std::string student_, address_;
  std::chrono::system_clock::time_point since_ = std::chrono::system_clock::now();
  pf::Progress progress_;
};

}  // namespace pavoweb
