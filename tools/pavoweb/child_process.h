// One drill program for one browser: started with fork and exec (never through a shell) in a
// process group of its own, its standard input and output on pipes to the server, its standard
// error the server's.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace pavoweb {

struct ChildSpec {
  std::string program;            // absolute path
  std::vector<std::string> args;  // without the program name
  std::string workingDir;
  std::vector<std::string> environment;  // "NAME=value", complete
};

struct Child {
  pid_t pid = -1;
  int input = -1;   // the server writes the program's standard input here
  int output = -1;  // and reads its standard output here
};

// Starts the program; false with errno's message in error when it cannot be started. A program
// that starts but cannot be executed exits with status 127.
bool StartChild(const ChildSpec& launch, Child& child, std::string& error);

// The environment of this process with each "NAME=value" of overrides put in place of NAME.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides);

// Puts "NAME=value" in place of NAME's entry of the environment, or adds it.
void SetEnvironmentEntry(std::vector<std::string>& environment, const std::string& entry);

// SIGKILL to the child's whole process group.
void KillChildGroup(pid_t pid);

}  // namespace pavoweb
