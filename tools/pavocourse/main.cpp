// pavocourse: the course authoring tool. It turns a teacher's readable course sources into the
// scrambled problem, index and lecture files of the drill program, prints such files as text
// again, and converts the plain text files (configuration, title file, course data) to the
// drill program's Shift-JIS with CR LF.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/command_options.h"
#include "platform/program_info.h"
#include "platform/whole_file.h"
#include "tools/pavocourse/course_build.h"
#include "tools/pavocourse/directory_check.h"
#include "tools/pavocourse/sheet_import.h"
#include "tools/pavocourse/source_text.h"

namespace {

namespace fs = std::filesystem;
using course_tool::Counted;
using course_tool::Issue;

constexpr const char* kHelp = R"(Usage:
  pavocourse build SOURCE [--type N] [-o OUTBASE] [--pictures DIR] [--config FILE] [--strict]
      Checks a course source and writes OUTBASE.PV2 (the scrambled problem file) and
      OUTBASE.PT2 (its question index). N is the course's question type: 1 typed answer
      (the default), 2 multiple choice, 3 translation, 5 spelling, 6 missing letter.
      OUTBASE defaults to SOURCE without its extension. Pictures named by "%g" lines are
      looked for where the drill program will look: relative to the directory the course is
      written to (where the drill program is started), or to DIR. With --config, the
      choices and music of that configuration apply (else the drill program's defaults).
  pavocourse lecture SOURCE [-o FILE] [--strict]
      Checks a lecture source and writes the scrambled lecture file FILE
      (default: lecture.pv2 beside SOURCE).
  pavocourse import SHEET.csv --type N [-o OUTBASE] [--pictures DIR] [--config FILE] [--strict]
      Builds a course from a spreadsheet saved as CSV (UTF-8, with or without BOM,
      Shift-JIS, or UTF-16 with its BOM; commas or tabs between fields): a header row naming
      the columns question, answer, alternative (may repeat) and hint (or 問題, 解答, 別解,
      ヒント; other columns are ignored with a warning), then one row per question. Spaces
      around cells are removed. It is checked and written as build does; problems are
      reported with the sheet's row number.
  pavocourse check [-cN] [--config FILE] [--pictures DIR] DIR
      Checks the course directory DIR as the drill program "pavocai [-cN] DIR" started in the
      current directory would read it, without changing anything: its configuration
      (PAVOCAI1.CFG or PAVOCAIN.CFG of the current directory, or FILE), title file, grade
      table and index, course data, every course question by question and the lecture page
      by page, with their pictures (from the current directory, or DIR) and melodies; a
      configuration in DIR that the drill program would not read is a warning. Every
      problem is listed as FILE:LINE: message; the last line counts them. The exit status is
      1 when the drill program would stop on any.
  pavocourse unpack FILE
      Prints a problem or lecture file as UTF-8 text.
  pavocourse text IN OUT
      Converts a text file (configuration PAVOCAI1.CFG, title file PAVO.TIT, course data
      pavo.dat) to Shift-JIS with CR LF line ends.
  pavocourse --help
      Shows this text.

Sources may be UTF-8 or Shift-JIS, with LF or CR LF line ends. A course source is the problem
file's text: the version line "4.00", an optional line "NO=...", then the questions. A course
is checked as the drill program will run it. Every problem that would stop the drill program is
reported as FILE:LINE: message; when there is any, nothing is written and the exit status is 1.
What is allowed but almost surely a mistake is reported as FILE:LINE: warning: message, and the
files are written all the same (with --strict, warnings count as problems).
)";

struct CommandLine {
  std::vector<std::string> positional;
  std::optional<std::string> output;      // -o
  std::optional<std::string> type;        // --type
  std::optional<std::string> pictures;    // --pictures
  std::optional<std::string> config;      // --config
  std::vector<std::string> drillOptions;  // -cN
  bool strict = false;                    // --strict
};

const std::vector<pf::OptionSpec> kOptionTable = {
    {"-o", pf::OptionKind::kValue},
    {"--type", pf::OptionKind::kValue},
    {"--pictures", pf::OptionKind::kValue},
    {"--config", pf::OptionKind::kValue},
    {"--strict"},
    {"-c", pf::OptionKind::kConfigChar},
};

// The arguments after the command taken into command, or what is wrong with them.
std::optional<std::string> ParseArguments(
    const std::vector<std::string>& args, CommandLine& command) {
  std::vector<pf::GivenArgument> given;
  if (auto refusal = pf::SplitCommandLine(args, kOptionTable, given)) return refusal;
  const std::pair<const char*, std::optional<std::string>*> valued[] = {{"-o", &command.output},
      {"--type", &command.type}, {"--pictures", &command.pictures}, {"--config", &command.config}};
  for (const auto& [name, value] : given) {
    const auto option = std::find_if(
        std::begin(valued), std::end(valued), [&](const auto& v) { return name == v.first; });
    if (option != std::end(valued)) {
      *option->second = value;
    } else if (name == "--strict") {
      command.strict = true;
    } else if (name == "-c") {
      command.drillOptions.push_back("-c" + value);
    } else {
      command.positional.push_back(value);
    }
  }
  return std::nullopt;
}

// Returns the exit status, so that a command can print the reason and leave in one statement.
int UsageError(const std::string& why) {
  std::cerr << "pavocourse: " << why << "\nTry 'pavocourse --help'.\n";
  return 1;
}

bool WriteFilesTogether(const std::vector<std::pair<std::string, std::string>>& files) {
  const auto failed = course_tool::WriteFilesTogether(files);
  if (failed) std::cerr << "pavocourse: cannot write " << *failed << "\n";
  return !failed;
}

// Prints the issues as FILE:LINE: message (FILE:LINE: warning: message); true when the files may
// be written: no error, and with strict no warning either.
bool ReportIssues(const std::string& file, const std::vector<Issue>& issues, bool strict) {
  for (const auto& issue : issues) {
    std::cerr << file << ":";
    if (issue.line > 0) std::cerr << issue.line << ":";
    std::cerr << (issue.warning ? " warning: " : " ") << issue.message << "\n";
  }
  if (!course_tool::HasErrors(issues, strict)) return true;
  const size_t warnings =
      std::count_if(issues.begin(), issues.end(), [](const Issue& i) { return i.warning; });
  std::cerr << "pavocourse: " << Counted(issues.size() - warnings, "problem");
  if (warnings > 0) std::cerr << " and " << Counted(warnings, "warning");
  std::cerr << " in " << file << "; nothing written\n";
  return false;
}

bool LoadSource(const std::string& path, course_tool::SourceText& source) {
  const std::optional<std::string> bytes = pf::ReadWholeFile(path);
  if (!bytes) {
    std::cerr << "pavocourse: cannot read " << path << "\n";
    return false;
  }
  source = course_tool::DecodeSource(*bytes);
  return true;
}

std::optional<cai::QuestionType> ParseType(const std::optional<std::string>& text) {
  if (!text) return cai::kTypedAnswer;
  if (text->size() != 1 || (*text)[0] < '1' || (*text)[0] > '6') return std::nullopt;
  return static_cast<cai::QuestionType>((*text)[0] - '0');
}

// The settings a course is built with: --config, and where the pictures are (--pictures, else
// the directory the course is written to, where the drill program is normally started).
std::optional<course_tool::CourseSettings> BuildSettings(
    const CommandLine& command, const std::string& base) {
  course_tool::CourseSettings settings;
  if (command.config) {
    std::vector<Issue> configIssues;
    settings = course_tool::SettingsFromConfiguration(*command.config, configIssues);
    if (!ReportIssues(*command.config, configIssues, false)) return std::nullopt;
  }
  settings.pictureDirectory = command.pictures.value_or(fs::path(base).parent_path().string());
  if (settings.pictureDirectory.empty()) settings.pictureDirectory = ".";
  return settings;
}

// Drops just the last extension and keeps the directory: "lessons/unit1.txt" becomes
// "lessons/unit1", and "a.b.txt" becomes "a.b".
std::string DefaultBase(const std::string& sourcePath) {
  return (fs::path(sourcePath).parent_path() / fs::path(sourcePath).stem()).string();
}

bool WriteCourse(const std::string& base, const course_tool::BuiltCourse& built) {
  if (!WriteFilesTogether({{base + ".PV2", built.problemFile}, {base + ".PT2", built.indexFile}}))
    return false;
  std::cout << base << ".PV2, " << base << ".PT2: " << Counted(built.questions, "question") << "\n";
  return true;
}

int Build(const CommandLine& command) {
  if (command.positional.size() != 1) return UsageError("build needs exactly one SOURCE");
  const std::optional<cai::QuestionType> type = ParseType(command.type);
  if (!type) return UsageError("--type must be 1, 2, 3, 5 or 6");
  if (*type == cai::kLecture)
    return UsageError("type 4 is a lecture: use 'pavocourse lecture SOURCE'");
  const std::string& sourcePath = command.positional[0];
  course_tool::SourceText source;
  if (!LoadSource(sourcePath, source)) return 1;
  const std::string base = command.output.value_or(DefaultBase(sourcePath));
  const auto settings = BuildSettings(command, base);
  if (!settings) return 1;
  const course_tool::BuiltCourse built = course_tool::BuildCourse(source, *type, *settings);
  if (!ReportIssues(sourcePath, built.issues, command.strict)) return 1;
  return WriteCourse(base, built) ? 0 : 1;
}

int Lecture(const CommandLine& command) {
  if (command.positional.size() != 1) return UsageError("lecture needs exactly one SOURCE");
  // Refused rather than ignored, because BuildLecture takes nothing but the source and the options
  // would have no effect.
  if (command.type || command.pictures || command.config)
    return UsageError("lecture takes no --type, --pictures or --config");
  const std::string& sourcePath = command.positional[0];
  course_tool::SourceText source;
  if (!LoadSource(sourcePath, source)) return 1;
  const course_tool::BuiltLecture built = course_tool::BuildLecture(source);
  if (!ReportIssues(sourcePath, built.issues, command.strict)) return 1;
  const std::string out =
      command.output.value_or((fs::path(sourcePath).parent_path() / "lecture.pv2").string());
  if (!WriteFilesTogether({{out, built.lectureFile}})) return 1;
  std::cout << out << ": " << source.lines.size() << " lines\n";
  return 0;
}

int Import(const CommandLine& command) {
  if (command.positional.size() != 1) return UsageError("import needs exactly one SHEET");
  const std::optional<cai::QuestionType> type = ParseType(command.type);
  if (!type || *type == cai::kLecture) return UsageError("--type must be 1, 2, 3, 5 or 6");
  const std::string& sheetPath = command.positional[0];
  const std::optional<std::string> bytes = pf::ReadWholeFile(sheetPath);
  if (!bytes) {
    std::cerr << "pavocourse: cannot read " << sheetPath << "\n";
    return 1;
  }
  const std::string base = command.output.value_or(DefaultBase(sheetPath));
  const auto settings = BuildSettings(command, base);
  if (!settings) return 1;
  const course_tool::SheetCourse sheet = course_tool::ImportSheet(*bytes, *type);
  std::vector<Issue> issues = sheet.issues;
  course_tool::BuiltCourse built;
  if (!course_tool::HasErrors(issues, false)) {
    built = course_tool::BuildCourse(course_tool::DecodeSource(sheet.source), *type, *settings);
    for (Issue issue : built.issues) {
      const size_t line = static_cast<size_t>(issue.line);
      issue.line = line < sheet.rowOfLine.size() ? sheet.rowOfLine[line] : 0;
      issues.push_back(issue);
    }
  }
  if (!ReportIssues(sheetPath, issues, command.strict)) return 1;
  return WriteCourse(base, built) ? 0 : 1;
}

int Check(const CommandLine& command) {
  if (command.positional.size() != 1 || command.output || command.type || command.strict)
    return UsageError("check needs exactly one DIR");
  course_tool::DirectoryCheckOptions options;
  options.drillArguments = command.drillOptions;
  options.drillArguments.push_back(command.positional[0]);
  options.configFile = command.config;
  options.pictures = command.pictures;
  size_t problems = 0, warnings = 0;
  for (const auto& [file, issue] : course_tool::CheckCourseDirectory(options)) {
    std::cout << file << ":";
    if (issue.line > 0) std::cout << issue.line << ":";
    std::cout << (issue.warning ? " warning: " : " ") << issue.message << "\n";
    ++(issue.warning ? warnings : problems);
  }
  std::cout << command.positional[0] << ": " << Counted(problems, "problem")
            << " the drill program would stop on, " << Counted(warnings, "warning") << "\n";
  return problems > 0 ? 1 : 0;
}

int Unpack(const CommandLine& command) {
  if (command.positional.size() != 1 || command.output || command.type)
    return UsageError("unpack needs exactly one FILE");
  const std::optional<std::string> bytes = pf::ReadWholeFile(command.positional[0]);
  if (!bytes) {
    std::cerr << "pavocourse: cannot read " << command.positional[0] << "\n";
    return 1;
  }
  std::cout << course_tool::UnpackScrambled(*bytes);
  return std::cout.flush() ? 0 : 1;
}

int Text(const CommandLine& command) {
  if (command.positional.size() != 2 || command.output || command.type)
    return UsageError("text needs IN and OUT");
  course_tool::SourceText source;
  if (!LoadSource(command.positional[0], source)) return 1;
  if (!ReportIssues(command.positional[0], source.issues, false)) return 1;
  return WriteFilesTogether({{command.positional[1], course_tool::JoinWithCrLf(source.lines)}}) ? 0
                                                                                                : 1;
}

}  // namespace

int main(int argc, char** argv) {
  pf::AnswerInfoOption(argc, argv, {"pavocourse", kHelp});
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::string verb = args[0];
  if (verb == "--help" || verb == "-h" || verb == "help") {
    std::cout << kHelp;
    return 0;
  }
  CommandLine command;
  if (auto refusal = ParseArguments({args.begin() + 1, args.end()}, command))
    return UsageError(*refusal);
  if (verb == "build") return Build(command);
  if (verb == "lecture") return Lecture(command);
  if (verb == "check") return Check(command);
  if (verb == "import") return Import(command);
  if (verb == "unpack") return Unpack(command);
  if (verb == "text") return Text(command);
  return UsageError("unknown command '" + verb + "'");
}
