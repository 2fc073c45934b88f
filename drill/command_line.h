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
std::optional<std::string> CaiParseCommandLine(
    const std::vector<std::string>& args, ProgramState& state);

// The web server starts the drill program for a signed-in student with her name in UTF-8 in
// PAVO_STUDENT (the roster is then skipped), and every web session with PAVO_ROSTER_DELETE=no
// (deleting in the roster refused). The selector and a terminal set neither. Returns the error
// message (Shift-JIS, with its line end) for a name that has no Shift-JIS form or is longer
// than a name field, or nothing.
std::optional<std::string> CaiReadStudentEnvironment(ProgramState& state);

}  // namespace cai
