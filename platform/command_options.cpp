#include "platform/command_options.h"

#include <getopt.h>

namespace pf {
namespace {

// getopt_long tells a long option by the number it returns: its place in the table above the
// character codes of the one-letter options.
constexpr int kLongOptionBase = 256;

bool IsLongName(std::string_view name) { return name.starts_with("--"); }

// The one-letter options for getopt_long: "-" first (operands come back in their place, as the
// code 1, whatever POSIXLY_CORRECT says), ":" second (a missing value comes back as ':', and
// getopt prints nothing itself).
std::string ShortOptions(const std::vector<OptionSpec>& table) {
  std::string letters = "-:";
  for (const OptionSpec& spec : table) {
    if (IsLongName(spec.name) || spec.name.size() != 2) continue;
    if (spec.kind == OptionKind::kConfigChar) {
      letters += "c::C::";  // an optional value: only "-cN" joined, never "-c N"
      continue;
    }
    letters += spec.name[1];
    if (spec.kind == OptionKind::kValue) letters += ':';
  }
  return letters;
}

std::vector<option> LongOptions(
    const std::vector<OptionSpec>& table, std::vector<std::string>& names) {
  names.clear();
  for (const OptionSpec& spec : table)
    names.emplace_back(IsLongName(spec.name) ? spec.name.substr(2) : "");
  std::vector<option> options;
  for (size_t i = 0; i < table.size(); ++i) {
    if (!IsLongName(table[i].name)) continue;
    const int argument = table[i].kind == OptionKind::kFlag ? no_argument : required_argument;
    options.push_back({names[i].c_str(), argument, nullptr, kLongOptionBase + static_cast<int>(i)});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// The table's name of the option getopt_long returned as code.
std::string_view NameOfCode(const std::vector<OptionSpec>& table, int code) {
  if (code >= kLongOptionBase) return table[static_cast<size_t>(code - kLongOptionBase)].name;
  for (const OptionSpec& spec : table)
    if (spec.name.size() == 2 && spec.name[1] == code) return spec.name;
  return {};
}

// What is wrong with the argument getopt_long refused: a flag given a value ("--summary=x"), or
// an unknown option, a one-letter one named by its letter, a long one (or an ambiguous
// abbreviation) by the whole argument.
std::string Refusal(const std::vector<OptionSpec>& table, char* const* argv) {
  if (optopt >= kLongOptionBase)
    return "option " + std::string(NameOfCode(table, optopt)) + " takes no value";
  if (optopt != 0) return std::string("unknown option -") + static_cast<char>(optopt);
  return std::string("unknown option ") + argv[optind - 1];
}

// -c with its value, checked for its one character.
std::optional<std::string> TakeConfigOption(
    int letter, const char* value, std::vector<GivenArgument>& given) {
  const std::string spelled = std::string("-") + static_cast<char>(letter) + (value ? value : "");
  const std::optional<char> n = ConfigCharacter(spelled);
  if (!n) return "-c takes exactly one character, as in -c2, not \"" + spelled + "\"";
  given.push_back({"-c", std::string(1, *n)});
  return std::nullopt;
}

}  // namespace

std::optional<char> ConfigCharacter(std::string_view arg) {
  if (!IsConfigOption(arg) || arg.size() != 3) return std::nullopt;
  return arg[2];
}

bool IsConfigOption(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'c' || arg[1] == 'C');
}

std::string ConfigFileName(char n) { return std::string("PAVOCAI") + n + ".CFG"; }

std::optional<std::string> SplitCommandLine(const std::vector<std::string>& args,
    const std::vector<OptionSpec>& table, std::vector<GivenArgument>& given) {
  given.clear();
  std::vector<char*> argv{const_cast<char*>("")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);
  const std::string letters = ShortOptions(table);
  std::vector<std::string> longNames;
  const std::vector<option> longOptions = LongOptions(table, longNames);
  optind = 0;  // glibc: start afresh on a new argument vector
  opterr = 0;
  for (int code; (code = getopt_long(
                      argc, argv.data(), letters.c_str(), longOptions.data(), nullptr)) != -1;) {
    if (code == 1) {
      given.push_back({"", optarg});
    } else if (code == '?') {
      return Refusal(table, argv.data());
    } else if (code == ':') {
      return "option " + std::string(NameOfCode(table, optopt)) + " needs a value";
    } else if (code == 'c' || code == 'C') {
      if (auto error = TakeConfigOption(code, optarg, given)) return error;
    } else {
      given.push_back({std::string(NameOfCode(table, code)), optarg ? optarg : ""});
    }
  }
  for (int i = optind; i < argc; ++i) given.push_back({"", argv[static_cast<size_t>(i)]});
  return std::nullopt;
}

}  // namespace pf
