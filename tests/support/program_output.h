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

// The program's --help and --version: each on standard output with status 0, nothing on
// standard error, before any screen (PAVO_DISPLAY=tty with standard input from /dev/null would
// refuse to start). Returns the --help text.
std::string ExpectHelpAndVersion(
    const std::string& program, const std::string& usageLine, const std::string& versionLine);

}  // namespace testing_support
