// The Linux convention for a program's command line: "--help" or "--version" as the only
// argument prints the usage or the version on standard output and ends the program with exit
// status 0, before any screen is started. Every other argument is left to the program.
#pragma once

namespace pf {

struct ProgramInfo {
  const char* name;   // "pavocai"
  const char* usage;  // the whole usage text, ending in a new line
};

// Answers --help or --version and exits; returns when the command line is neither.
void AnswerInfoOption(int argc, char** argv, const ProgramInfo& info);

}  // namespace pf
