// The drill program's command line: at most two arguments, each the option "-c" with one
// character (the configuration file "PAVOCAI" d ".CFG") or the problem directory.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cai {

struct ProgramState;

// Applies the arguments (without the program name) to the state, left to right. Returns the
// error message (Shift-JIS, with its line end) of the first bad argument, or nothing.
std::optional<std::string> Cai_ParseCommandLine(const std::vector<std::string>& args,
                                                ProgramState& state);

}  // namespace cai
