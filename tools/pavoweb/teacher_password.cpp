#include "tools/pavoweb/teacher_password.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "tools/pavoweb/class_list.h"
#include "tools/pavoweb/class_state.h"
#include "tools/pavoweb/secret.h"

namespace pavoweb {
namespace {

// One line of standard input; on a terminal with the prompt and without echo.
bool ReadSecretLine(const char* prompt, bool terminal, std::string& line) {
  termios saved{};
  if (terminal) {
    std::fputs(prompt, stderr);
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  bool read = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return read;
}

}  // namespace

int RunPasswordCommand(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::fputs("usage: pavoweb passwd DIR   (the password is read from the terminal or stdin)\n", stderr);
    return 2;
  }
  const bool terminal = isatty(STDIN_FILENO);
  std::string password, again;
  if (!ReadSecretLine("The teacher's new password: ", terminal, password)) {
    std::fputs("pavoweb: no password was given\n", stderr);
    return 1;
  }
  if (password.size() < kMinTeacherPassword) {
    std::fprintf(stderr, "pavoweb: the password must have at least %zu characters\n", kMinTeacherPassword);
    return 1;
  }
  if (terminal && (!ReadSecretLine("The same once more: ", terminal, again) || again != password)) {
    std::fputs("pavoweb: the two passwords differ; nothing was changed\n", stderr);
    return 1;
  }
  if (!StartSecrets()) {
    std::fputs("pavoweb: the system gives no random numbers\n", stderr);
    return 1;
  }
  const std::string path = args[0] + "/" + kTeacherPasswordFile;
  std::string error;
  if (!ReplaceFileContents(path, HashSecret(password) + "\n", error)) {
    std::fprintf(stderr, "pavoweb: %s cannot be written: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::fprintf(stderr, "pavoweb: the teacher's password is set in %s (a running server reads it when restarted)\n", path.c_str());
  return 0;
}

}  // namespace pavoweb
