// Runs a program (no shell) with its standard input from /dev/null and collects what it writes
// to standard output and standard error.
#pragma once
#include <string>
#include <vector>

namespace testing_support {

struct ProgramOutput {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string out, err;
};

// argv[0] is the program's path. extraEnvironment: "NAME=value" entries set in the child;
// workingDirectory: where it runs (the current directory when empty).
ProgramOutput RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnvironment = {},
                         const std::string& workingDirectory = "");

}  // namespace testing_support
