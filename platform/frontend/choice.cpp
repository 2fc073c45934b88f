// Which front end runs: PAVO_DISPLAY names it (tty when unset).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/frontend/headless.h"
#include "platform/frontend/stream.h"
#include "platform/frontend/tty.h"
#include "platform/frontend/window.h"
#include "platform/platform.h"

namespace pf {
namespace {

// An unset and an empty PAVO_DISPLAY both lead to the tty. Names are compared exactly, so "TTY" is
// refused. On nullptr the error text says why.
std::unique_ptr<Frontend> FrontendFromEnvironment(std::string& error) {
  const char* display = std::getenv("PAVO_DISPLAY");
  std::string name = display ? display : "";
  if (name == "headless") return MakeHeadlessFromEnvironment(error);
  if (name == "window") return MakeWindow(error);
  if (name == "stream") {
    // ParseClockStart yields -1 or a start of at least 0; the stream front end runs on real time
    // for -1 and on its virtual clock otherwise.
    const char* clock = std::getenv("PAVO_CLOCK");
    return MakeStream(STDIN_FILENO, STDOUT_FILENO, clock ? ParseClockStart(clock) : -1);
  }
  if (!name.empty() && name != "tty") {
    error = "PAVO_DISPLAY must be tty, window, headless or stream, not \"" + name + "\"";
    return nullptr;
  }
  return MakeTty(error);
}

}  // namespace

// On failure the reason goes to standard error and StartWith is never reached.
bool Start() {
  std::string error;
  auto frontend = FrontendFromEnvironment(error);
  if (!frontend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  StartWith(std::move(frontend));
  return true;
}

}  // namespace pf
