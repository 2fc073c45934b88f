// The command line of pavoreport.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tools/pavoreport/class_report.h"

namespace report {

struct ReportOptions {
  std::vector<std::string> directories;
  std::string configFile = "PAVOCAI1.CFG";  // -cN: PAVOCAIN.CFG; --config FILE
  std::string htmlPath;                     // -o: a page, or a folder of pages (htmlFolder)
  bool htmlFolder = false;                  // -o names a directory or ends in '/'
  bool summary = false;                     // --summary: the page without the students' sections
  std::string csvPath;                      // --csv
  bool sjis = false;
  RecordFilter filter;
  bool help = false;
};

extern const char kUsage[];

// The options, or ReportError with what is wrong.
ReportOptions ParseReportOptions(const std::vector<std::string>& args);

}  // namespace report
