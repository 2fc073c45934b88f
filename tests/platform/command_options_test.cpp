// The splitting of the tools' command lines into options and operands, and -cN.
#include "platform/command_options.h"

#include <gtest/gtest.h>

namespace {

using pf::OptionKind;

const std::vector<pf::OptionSpec> kTable = {
    {"--summary"},
    {"--sjis"},
    {"--listen", OptionKind::kValue},
    {"-o", OptionKind::kValue},
    {"-h"},
    {"-c", OptionKind::kConfigChar},
};

// The split arguments as "name=value" (an operand as its text), or "error: message".
std::string Split(const std::vector<std::string>& args) {
  std::vector<pf::GivenArgument> given;
  if (auto error = pf::SplitCommandLine(args, kTable, given)) return "error: " + *error;
  std::string shown;
  for (const pf::GivenArgument& a : given)
    shown += (shown.empty() ? "" : " ") + (a.name.empty() ? a.value : a.name + "=" + a.value);
  return shown;
}

TEST(CommandOptions, SplitsOptionsAndOperandsInTheirOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string split;
  } cases[] = {
      {{}, ""},
      {{"dir"}, "dir"},
      {{"a", "--summary", "b"}, "a --summary= b"},
      {{"--listen", "0.0.0.0:80", "d"}, "--listen=0.0.0.0:80 d"},
      {{"--listen=[::1]:9000", "d"}, "--listen=[::1]:9000 d"},
      {{"-o", "r.html", "-ox.html"}, "-o=r.html -o=x.html"},
      {{"-o", "-dash-file"}, "-o=-dash-file"},  // a value may begin with a dash
      {{"--sum", "d"}, "--summary= d"},         // an unambiguous abbreviation
      {{"-", "d"}, "- d"},                      // a lone dash is an operand
      {{"d", "--", "--summary", "-c"}, "d --summary -c"},
      {{"-h", "-c2"}, "-h= -c=2"},
      {{"-hc3"}, "-h= -c=3"},
      {{"d", "-C7", "-c2"}, "d -c=7 -c=2"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(Split(c.args), c.split) << line;
  }
}

TEST(CommandOptions, RefusesWithTheOffendingArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"d", "--bogus"}, "unknown option --bogus"}, {{"--bogus=1"}, "unknown option --bogus=1"},
      {{"--s"}, "unknown option --s"},  // --summary or --sjis
      {{"-q"}, "unknown option -q"}, {{"d", "-o"}, "option -o needs a value"},
      {{"--listen"}, "option --listen needs a value"},
      {{"--summary=yes"}, "option --summary takes no value"},
      {{"-c"}, "-c takes exactly one character, as in -c2, not \"-c\""},
      {{"-C"}, "-c takes exactly one character, as in -c2, not \"-C\""},
      {{"-c12", "d"}, "-c takes exactly one character, as in -c2, not \"-c12\""},
      {{"-c2", "-q", "--bogus"}, "unknown option -q"},  // the first one
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.args), "error: " + c.error) << c.args[0];
}

// Another table, another argument vector: nothing is left over from the last split, not even
// the rest of a group of letters it stopped in.
TEST(CommandOptions, EachSplitStartsAfresh) {
  EXPECT_EQ(Split({"-hqz"}), "error: unknown option -q");
  std::vector<pf::GivenArgument> given;
  EXPECT_EQ(pf::SplitCommandLine({"-x", "d"}, {{"-x"}}, given), std::nullopt);
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[0].name, "-x");
  EXPECT_EQ(given[1].value, "d");
  EXPECT_EQ(Split({"-x"}), "error: unknown option -x");
}

TEST(CommandOptions, ConfigCharacterIsExactlyOneOfAny) {
  struct Case {
    const char* arg;
    std::optional<char> n;
  } cases[] = {
      {"-c2", '2'},
      {"-C2", '2'},
      {"-c0", '0'},
      {"-cx", 'x'},
      {"-CX", 'X'},
      {"-c/", '/'},
      {"-c", std::nullopt},
      {"-C", std::nullopt},
      {"-c99", std::nullopt},
      {"-x2", std::nullopt},
      {"c2", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::ConfigCharacter(c.arg), c.n) << c.arg;
  EXPECT_EQ(pf::ConfigFileName('7'), "PAVOCAI7.CFG");
}

}  // namespace
