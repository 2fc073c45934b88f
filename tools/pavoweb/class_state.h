// What the sign-in and the teacher's console of one class (one course directory) keep: where
// its files are, its class list, who is signed in, the failed sign-ins, the teacher's password,
// the server's view of the drill programs running, and the log of the teacher's actions.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/pavoweb/class_list.h"
#include "tools/pavoweb/net.h"
#include "tools/pavoweb/sign_in_throttle.h"
#include "tools/pavoweb/web_sessions.h"

namespace pavoweb {

struct ClassSettings {
  std::string courseDir;                    // absolute
  std::string classListPath;                // the class list (it may not exist yet)
  std::string teacherPasswordPath;          // the teacher's password hash (it may not exist yet)
  std::string configFile = "PAVOCAI1.CFG";  // the drill program's, for the report
  std::string basePath = "/";               // where the class is served: "/" or "/name/"
};

// The file names in the course directory when nothing else is given.
inline constexpr const char* kClassListFile = "STUDENTS.CSV";
inline constexpr const char* kTeacherPasswordFile = "TEACHER.PWD";

// A drill program running for a browser, as the console shows it.
struct WorkingSession {
  std::string student;  // UTF-8; empty when the drill program's roster chooses
  std::string address;
  std::chrono::system_clock::time_point since;
  int course = 0;    // its main-menu number; 0: no lesson under way
  int question = 0;  // 0: before the first
};

using Reply = std::function<void(http::response<http::string_body>)>;

// Slow work (hashing a passcode) runs on two threads of its own, so the drill programs' keys
// never wait for it; what it gives is handed back on the server's thread. At most kMostWaiting
// jobs wait at once; beyond that, Run refuses.
class SlowWork {
 public:
  static constexpr int kMostWaiting = 16;
  explicit SlowWork(net::io_context& io) : io_(io), pool_(2) {}
  ~SlowWork() { pool_.join(); }

  template <typename Result>
  bool Run(std::function<Result()> work, std::function<void(Result)> done) {
    if (waiting_ >= kMostWaiting) return false;
    ++waiting_;
    net::post(pool_, [this, work = std::move(work), done = std::move(done)]() mutable {
      Result result = work();
      net::post(io_, [this, result = std::move(result), done = std::move(done)]() mutable {
        --waiting_;
        done(std::move(result));
      });
    });
    return true;
  }

 private:
  net::io_context& io_;
  net::thread_pool pool_;
  int waiting_ = 0;
};

struct ClassState {
  ClassState(net::io_context& io, ClassSettings s) : settings(std::move(s)), slow(io) {}

  bool HasClassList() const { return !students.empty(); }
  const ClassStudent* FindStudent(std::string_view name) const;
  // Writes the class list back; false with the reason in error.
  bool SaveClassList(std::string& error);
  // Reads the class list again when its file changed since it was read or written here (another
  // server on the same folder, or the teacher's editor, changed it). A list with a problem, or a
  // file that is gone, leaves the list as it was (and the log says so).
  void RefreshClassList();
  // One line of the server's log: the time, the address, the text.
  void Log(const std::string& address, const std::string& text) const;

  ClassSettings settings;
  std::vector<ClassStudent> students;
  std::string classListStamp;       // the file's identity, time and size when last read or written
  std::string teacherPasswordHash;  // empty: the console is closed
  WebSessions sessions;
  SignInThrottle throttle;
  SlowWork slow;
  std::function<std::vector<WorkingSession>()> working;  // set by the server
};

}  // namespace pavoweb
