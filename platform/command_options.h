// The command lines of the programs: the option -cN of every program that names one of the
// drill program's configuration files, and one way for the tools to split their arguments into
// options and operands (getopt_long of the C library underneath).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// -cN is "-c" or "-C" followed by exactly one character, any at all (a digit, a letter, a sign):
// the drill program then reads "PAVOCAI" N ".CFG" instead of PAVOCAI1.CFG. The character N of
// the argument, or nothing when it is no -c option or has another length ("-c", "-c12").
std::optional<char> ConfigCharacter(std::string_view arg);

// Whether the argument is meant as -cN: "-c" or "-C" at its start, whatever follows.
bool IsConfigOption(std::string_view arg);

// The configuration file that -cN names: "PAVOCAI" N ".CFG".
std::string ConfigFileName(char n);

enum class OptionKind {
  kFlag,        // --summary
  kValue,       // --listen ADDR, --listen=ADDR, -o FILE, -oFILE
  kConfigChar,  // -cN (its only entry is "-c"; -C is the same option)
};

struct OptionSpec {
  std::string_view name;  // "--listen", or "-o" for a one-letter option
  OptionKind kind = OptionKind::kFlag;
};

// One argument as given: an option by its name in the table (with its value: FILE of -o, the
// character of -cN) or, with an empty name, an operand.
struct GivenArgument {
  std::string name;
  std::string value;
};

// Splits the arguments (without the program name) by the table, keeping their order: options
// may stand before, between and after the operands, a long option may be shortened as long as
// it stays unambiguous, and everything after "--" is an operand. Returns the error message of
// the first argument that is no option of the table ("unknown option --x"), an option without
// its value ("option -o needs a value") or a -c of another length than one character.
std::optional<std::string> SplitCommandLine(const std::vector<std::string>& args,
    const std::vector<OptionSpec>& table, std::vector<GivenArgument>& given);

}  // namespace pf
