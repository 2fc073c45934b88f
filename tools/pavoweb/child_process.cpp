#include "tools/pavoweb/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace pavoweb {
namespace {

// The pointers borrow from the strings, which must stay alive and unchanged until execve; the null
// ends the list as execve expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void ExecInChild(
    int stdinFd, int stdoutFd, const char* dir, const char* program, char** argv, char** envp) {
  setpgid(0, 0);
  // Blocked and ignored signals stay so across execve, so the server's settings would otherwise
  // reach the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  // The copies dup2 makes do not inherit close-on-exec, so these two stay open across execve.
  if (dup2(stdinFd, STDIN_FILENO) < 0 || dup2(stdoutFd, STDOUT_FILENO) < 0 || chdir(dir) != 0)
    _exit(127);
  close_range(3, ~0U, 0);
  execve(program, argv, envp);
  _exit(127);
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& o : overrides)
      if (o.substr(0, o.find('=')) == name) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

void SetEnvironmentEntry(std::vector<std::string>& environment, const std::string& entry) {
  const std::string prefix = entry.substr(0, entry.find('=') + 1);
  for (std::string& e : environment)
    if (e.starts_with(prefix)) {
      e = entry;
      return;
    }
  environment.push_back(entry);
}

bool StartChild(const ChildSpec& launch, Child& child, std::string& error) {
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    close(toChild[0]);
    close(toChild[1]);
    return false;
  }
  std::vector<std::string> argStrings{launch.program};
  argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> envStrings = launch.environment;
  std::vector<char*> argv = Pointers(argStrings), envp = Pointers(envStrings);

  pid_t pid = fork();
  if (pid == 0)
    ExecInChild(toChild[0], fromChild[1], launch.workingDir.c_str(), launch.program.c_str(),
        argv.data(), envp.data());
  int forkErrno = errno;
  close(toChild[0]);
  close(fromChild[1]);
  if (pid < 0) {
    close(toChild[1]);
    close(fromChild[0]);
    error = std::strerror(forkErrno);
    return false;
  }
  setpgid(pid, pid);  // also here, so the group exists before the server may signal it
  child = Child{pid, toChild[1], fromChild[0]};
  return true;
}

void KillChildGroup(pid_t pid) {
  // A pid of 0 would signal the caller's own group.
  if (pid > 0) kill(-pid, SIGKILL);
}

}  // namespace pavoweb
