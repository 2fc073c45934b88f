#include "tests/support/program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace testing_support {

ProgramOutput RunProgram(const std::vector<std::string>& argv,
    const std::vector<std::string>& extraEnvironment, const std::string& workingDirectory) {
  int out[2], err[2];
  ProgramOutput result;
  if (pipe(out) != 0) return result;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (const std::string& entry : extraEnvironment) putenv(const_cast<char*>(entry.c_str()));
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // Read until the program has ended and nothing more is waiting; a daemon it started (which
  // may hold the pipes open for ever) is not waited for.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int status = 0;
  bool ended = pid <= 0;
  for (;;) {
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    }
    int ready = poll(fds, 2, ended ? 0 : 20);
    if (ready <= 0 && ended) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  return result;
}

std::string ExpectHelpAndVersion(
    const std::string& program, const std::string& usageLine, const std::string& versionLine) {
  std::string help;
  for (const auto& [option, firstLine] :
      {std::pair{"--help", usageLine}, {"--version", versionLine}}) {
    ProgramOutput run = RunProgram({program, option}, {"PAVO_DISPLAY=tty"});
    EXPECT_EQ(run.exitStatus, 0) << option;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), firstLine);
    EXPECT_EQ(run.err, "") << option;
    if (help.empty()) help = run.out;
  }
  return help;
}

}  // namespace testing_support
