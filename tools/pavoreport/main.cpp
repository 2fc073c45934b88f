// pavoreport: the teacher's class report of one or more course directories, as an HTML page
// and as a spreadsheet (CSV). Exit status 0 when everything was written, 1 with a message on
// standard error otherwise; then no output file is left behind.
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tools/pavoreport/class_report.h"
#include "tools/pavoreport/course_directory.h"
#include "tools/pavoreport/csv_report.h"
#include "tools/pavoreport/grade_source.h"
#include "tools/pavoreport/html_report.h"
#include "tools/pavoreport/output_file.h"
#include "tools/pavoreport/report_error.h"
#include "tools/pavoreport/report_options.h"

namespace {

using namespace report;

std::string LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

void Run(const ReportOptions& options) {
  std::vector<CourseDirectory> directories;
  for (const std::string& dir : options.directories)
    directories.push_back(ReadCourseDirectory(dir, options.configFile));

  std::unique_ptr<OutputFile> csvFile;
  std::unique_ptr<CsvReport> csv;
  if (!options.csvPath.empty()) {
    csvFile = std::make_unique<OutputFile>(options.csvPath);
    csv = std::make_unique<CsvReport>(options.sjis ? CsvEncoding::kShiftJis : CsvEncoding::kUtf8WithBom);
  }
  std::unique_ptr<OutputFile> htmlFile;
  if (!options.htmlPath.empty()) htmlFile = std::make_unique<OutputFile>(options.htmlPath);

  ReportBuilder builder(directories, options.filter);
  RecordSink sink;
  if (csv) sink = [&](const RecordRow& row) { csv->Add(row); };
  for (size_t k = 0; k < directories.size(); ++k) {
    GradeTableContents table = ReadGradeTable(directories[k].path);
    builder.AddRecords(k, table.records, table.withoutIndex, sink);
    if (csv) csvFile->Write(csv->Take());
  }
  ClassReport report = builder.Finish();
  if (htmlFile) WriteHtmlReport(report, LocalTimeNow(), htmlFile->Stream());
  if (csvFile) csvFile->Commit();
  if (htmlFile) htmlFile->Commit();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    ReportOptions options = ParseReportOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    Run(options);
    return 0;
  } catch (const ReportError& error) {
    std::fprintf(stderr, "pavoreport: %s\n", error.what());
    return 1;
  }
}
