// The class of a course directory on the web: its class list and sign-in, and the teacher's
// console. The server asks it about every request: the pages of the sign-in and the console it
// answers itself (Owns, Respond); for the drill's page and WebSocket it tells who is signed in.
//
// Without a class list every browser gets the drill program with its roster, where any student
// can act as any other; the log and the console say so.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "tools/pavoweb/access.h"
#include "tools/pavoweb/class_state.h"

namespace pavoweb {

class WebAccounts {
 public:
  // Reads the class list (storing plain passcodes back as hashes) and the teacher's password
  // hash. Throws std::runtime_error with what is wrong (the class list's rows named).
  WebAccounts(net::io_context& io, ClassSettings settings);

  // Whether the path (with its query taken off) is one of the sign-in or console pages.
  bool Owns(std::string_view path) const;
  // Cookies set over HTTPS (to the server or its trusted proxy) are marked Secure.
  void Respond(const Request& request, const Client& client, const Reply& reply);

  // Who may open the drill: the signed-in student's name (UTF-8), an empty name when there is no
  // class list (anyone, with the roster), none when she must sign in first.
  std::optional<std::string> Student(const Request& request);
  // Where a browser that must sign in is sent.
  std::string SignInPath() const { return state_.settings.basePath + "signin"; }

  // Set by the server: the drill programs running for browsers.
  void SetWorking(std::function<std::vector<WorkingSession>()> working) {
    state_.working = std::move(working);
  }

 private:
  ClassState state_;
};

// The teacher's password hash in the file (one line), or empty when there is none.
std::string ReadTeacherPassword(const std::string& path);

}  // namespace pavoweb
