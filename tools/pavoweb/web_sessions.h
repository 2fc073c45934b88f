// Who is signed in: sessions of students and of the teacher, each known by the random token of
// its cookie. The server keeps only a digest of each token, so neither a look-up's time nor the
// server's memory gives a cookie away. A session ends at its expiry (counted from the sign-in),
// at sign-out, and when the teacher changes the student's name or passcode or removes her.
#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pavoweb {

struct WebSession {
  std::string student;  // UTF-8; empty for the teacher's session
  bool teacher = false;
  std::string formToken;  // the CSRF token every form of the session carries
  std::chrono::steady_clock::time_point expires;
};

class WebSessions {
 public:
  using Clock = std::chrono::steady_clock;

  // A new session; returns its cookie token.
  std::string Open(WebSession session);
  // The live session of a cookie token, or none.
  std::optional<WebSession> Find(std::string_view token, Clock::time_point now);
  void Close(std::string_view token);
  // Ends every session of the student.
  void CloseStudent(std::string_view student);

 private:
  void ForgetExpired(Clock::time_point now);

  std::map<std::string, WebSession> byDigest_;
};

}  // namespace pavoweb
