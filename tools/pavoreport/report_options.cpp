#include "tools/pavoreport/report_options.h"

#include <algorithm>
#include <filesystem>

#include "platform/command_options.h"
#include "platform/sjis.h"
#include "tools/pavoreport/report_error.h"
#include "tools/pavoreport/report_text.h"

namespace report {

const char kUsage[] =
    "usage: pavoreport [-cN] [--config FILE] DIR... [-o REPORT.html | -o FOLDER/] [--summary]\n"
    "                  [--csv FILE] [--sjis] [--from DATE] [--to DATE] [--student NAME]...\n"
    "\n"
    "The class report of the grade tables (SEITODB.DBF) of the course directories, several\n"
    "directories merged into one report, each class labelled with its menu title. The tables\n"
    "are only read (under their shared lock), never written.\n"
    "\n"
    "  -o REPORT.html   the report page (Japanese; one file, prints on A4)\n"
    "  -o FOLDER/       the report as a folder of pages, for large reports: index.html (the\n"
    "                   classes, their figures and the item analysis) and one page per class\n"
    "                   (its class table and its students); a path that is a directory or\n"
    "                   ends in '/' is such a folder (made when missing)\n"
    "  --summary        the page without the students' sections\n"
    "  --csv FILE       every record as a spreadsheet row, UTF-8 with a byte order mark\n"
    "  --sjis           the spreadsheet in Shift-JIS instead\n"
    "  --from DATE      only records from this day on (YYYY-MM-DD)\n"
    "  --to DATE        only records up to this day\n"
    "  --student NAME   only this student (may be given several times)\n"
    "  -cN              the configuration file PAVOCAIN.CFG of the current directory, as the\n"
    "                   drill program reads it (default PAVOCAI1.CFG): course titles, pass mark\n"
    "  --config FILE    the configuration file to read instead\n"
    "\n"
    "Facility is the share of the students asked a question who answered it correctly;\n"
    "discrimination is the facility in the upper third of the course's scores minus that in\n"
    "the lower third. Both are taken over each student's latest attempt. Each third is\n"
    "floor(n / 3) students; students with equal scores at the edge of a third count in it in\n"
    "proportion (two students tied for its last place count half each), so the order of equal\n"
    "scores never matters.\n";

namespace {

// 0 is DateNumberOfIso's sign for an invalid date such as 2026-02-30, so the filter receives only
// real days.
int DateOption(const std::string& option, const std::string& value) {
  int date = DateNumberOfIso(value);
  if (date == 0) throw ReportError(option + " " + value + ": not a date (YYYY-MM-DD)");
  return date;
}

std::string StudentName(const std::string& utf8) {
  std::string sjis;
  if (!pf::Utf8ToSjis(utf8, sjis))
    throw ReportError("--student " + utf8 + ": not a name the drill program can hold");
  std::string name = TrimmedSjis(pf::SjisCut(sjis, cai::kStudentNameBytes));
  if (name.empty()) throw ReportError("--student needs a name");
  return name;
}

const std::vector<pf::OptionSpec> kOptionTable = {
    {"--help"},
    {"-h"},
    {"-o", pf::OptionKind::kValue},
    {"--csv", pf::OptionKind::kValue},
    {"--summary"},
    {"--sjis"},
    {"--from", pf::OptionKind::kValue},
    {"--to", pf::OptionKind::kValue},
    {"--student", pf::OptionKind::kValue},
    {"--config", pf::OptionKind::kValue},
    {"-c", pf::OptionKind::kConfigChar},
};

void TakeConfigFile(const std::string& file, bool& configGiven, ReportOptions& options) {
  if (configGiven) throw ReportError("only one configuration file may be given");
  options.configFile = file;
  configGiven = true;
}

void TakeDirectory(const std::string& directory, ReportOptions& options) {
  if (std::find(options.directories.begin(), options.directories.end(), directory) !=
      options.directories.end())
    throw ReportError(directory + ": directory given twice");
  options.directories.push_back(directory);
}

}  // namespace

ReportOptions ParseReportOptions(const std::vector<std::string>& args) {
  std::vector<pf::GivenArgument> given;
  if (auto refusal = pf::SplitCommandLine(args, kOptionTable, given))
    throw ReportError(*refusal + " (see pavoreport --help)");
  ReportOptions options;
  bool configGiven = false;
  for (const auto& [name, value] : given) {
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "-o") {
      options.htmlPath = value;
    } else if (name == "--csv") {
      options.csvPath = value;
    } else if (name == "--summary") {
      options.summary = true;
    } else if (name == "--sjis") {
      options.sjis = true;
    } else if (name == "--from") {
      options.filter.fromDate = DateOption(name, value);
    } else if (name == "--to") {
      options.filter.toDate = DateOption(name, value);
    } else if (name == "--student") {
      options.filter.students.push_back(StudentName(value));
    } else if (name == "--config") {
      TakeConfigFile(value, configGiven, options);
    } else if (name == "-c") {
      TakeConfigFile(pf::ConfigFileName(value[0]), configGiven, options);
    } else {
      TakeDirectory(value, options);
    }
  }
  if (options.help) return options;
  if (options.directories.empty())
    throw ReportError("no course directory given (see pavoreport --help)");
  if (options.htmlPath.empty() && options.csvPath.empty())
    throw ReportError("nothing to write: give -o REPORT.html, --csv FILE or both");
  if (options.sjis && options.csvPath.empty()) throw ReportError("--sjis needs --csv FILE");
  if (!options.htmlPath.empty() && options.htmlPath == options.csvPath)
    throw ReportError("the report and the spreadsheet cannot be the same file");
  if (options.filter.fromDate && options.filter.toDate &&
      options.filter.fromDate > options.filter.toDate)
    throw ReportError("--from is after --to");
  std::error_code error;
  // The drill program starts without a configuration file it does not find; a report asked to
  // read a particular one must not fall back on the default pass mark unnoticed.
  if (configGiven && !std::filesystem::is_regular_file(options.configFile, error))
    throw ReportError(options.configFile + ": no such configuration file");
  options.htmlFolder =
      !options.htmlPath.empty() &&
      (options.htmlPath.back() == '/' || std::filesystem::is_directory(options.htmlPath, error));
  if (options.htmlFolder && options.summary)
    throw ReportError("--summary is for a single page, not a folder");
  return options;
}

}  // namespace report
