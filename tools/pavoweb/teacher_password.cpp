#include "tools/pavoweb/teacher_password.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "tools/pavoweb/class_list.h"
#include "tools/pavoweb/class_state.h"
#include "tools/pavoweb/secret.h"
#include "tools/pavoweb/server_config.h"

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

// The file the password goes to, from the command's arguments; empty (with the message told)
// when they name none.
std::string PasswordFile(const std::vector<std::string>& args) {
  if (args.size() == 1 && !args[0].empty() && args[0][0] != '-')
    return args[0] + "/" + kTeacherPasswordFile;
  if (args.size() != 3 || args[0] != "--config") {
    std::fputs(
        "usage: pavoweb passwd DIR | pavoweb passwd --config FILE PATH\n"
        "       (the password is read from the terminal or stdin)\n",
        stderr);
    return "";
  }
  SchoolConfig school;
  std::string error;
  if (!LoadSchoolConfig(args[1], school, error)) {
    std::fprintf(stderr, "pavoweb: %s\n", error.c_str());
    return "";
  }
  for (const ClassPlace& place : school.classes)
    if (place.basePath == args[2]) return TeacherPasswordPath(place);
  std::fprintf(
      stderr, "pavoweb: %s has no class at the path %s\n", args[1].c_str(), args[2].c_str());
  return "";
}

}  // namespace

int RunPasswordCommand(const std::vector<std::string>& args) {
  const std::string path = PasswordFile(args);
  if (path.empty()) return 2;
  const bool terminal = isatty(STDIN_FILENO);
  std::string password, again;
  if (!ReadSecretLine("The teacher's new password: ", terminal, password)) {
    std::fputs("pavoweb: no password was given\n", stderr);
    return 1;
  }
  if (password.size() < kMinTeacherPassword) {
    std::fprintf(
        stderr, "pavoweb: the password must have at least %zu characters\n", kMinTeacherPassword);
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
  std::string error;
  if (!ReplaceFileContents(path, HashSecret(password) + "\n", error)) {
    std::fprintf(stderr, "pavoweb: %s cannot be written: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::fprintf(stderr,
      "pavoweb: the teacher's password is set in %s (a running server reads it when restarted)\n",
      path.c_str());
  return 0;
}

}  // namespace pavoweb
