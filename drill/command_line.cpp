#include "drill/command_line.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "drill/program_state.h"
#include "lesson/grade_record.h"
#include "platform/command_options.h"
#include "platform/sjis.h"

namespace cai {
namespace {

constexpr size_t kMaxArguments = 2;

// The lower-case option letter of an argument "-x...", or 0 when it is no option.
char OptionLetter(const std::string& arg) {
  if (arg.empty() || arg[0] != '-') return 0;
  if (arg.size() < 2) return '-';  // a lone "-": an option, and not a valid one
  // tolower needs an unsigned char value; a Shift-JIS byte could be negative as a plain char.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
}

// Only the message is converted; the argument is put in as it came.
std::string Bracketed(const std::string& arg, const char* utf8Message) {
  return "[" + arg + "]" + pf::Sjis(utf8Message);
}

std::optional<std::string> ApplyArgument(const std::string& arg, ProgramState& state) {
  switch (OptionLetter(arg)) {
    case 0:
      if (state.problemDirectoryGiven)
        return Bracketed(arg, "<--問題ディレクトリーが複数指定してあります\n");
      state.problemDirectory = arg;
      state.problemDirectoryGiven = true;
      return std::nullopt;
    case 'c':
      if (auto n = pf::ConfigCharacter(arg)) {
        state.configFileName = pf::ConfigFileName(*n);
        return std::nullopt;
      }
      return Bracketed(arg, "<--１桁だけ指定して下さい\n");
    case 'n':
    case 'x': return Bracketed(arg, "<--このオプションは Ver3.00 以降は使用できません\n");
    default: return Bracketed(arg, "<--無効なオプションが指定してあります\n");
  }
}

}  // namespace

std::optional<std::string> CaiParseCommandLine(
    const std::vector<std::string>& args, ProgramState& state) {
  if (args.size() > kMaxArguments) return pf::Sjis("オプション・パラメーターの数が多すぎます\n");
  for (const std::string& arg : args)
    if (auto error = ApplyArgument(arg, state)) return error;
  return std::nullopt;
}

std::optional<std::string> CaiReadStudentEnvironment(ProgramState& state) {
  const char* deleting = std::getenv("PAVO_ROSTER_DELETE");
  state.roster.deleting = !(deleting && std::string_view(deleting) == "no");
  const char* student = std::getenv("PAVO_STUDENT");
  if (!student || !*student) return std::nullopt;
  std::string sjis;
  if (!pf::Utf8ToSjis(student, sjis) || sjis.size() > kStudentNameBytes)
    return pf::Sjis("PAVO_STUDENT の氏名が使えません\n");
  state.roster.fixedName = pf::SjisFit(sjis, kStudentNameBytes);
  return std::nullopt;
}

}  // namespace cai
