// pavoreport: the teacher's class report of one or more course directories, as an HTML page
// and as a spreadsheet (CSV). Exit status 0 when everything was written, 1 with a message on
// standard error otherwise; then no output file is left behind.
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/table_sharing.h"
#include "tools/pavoreport/class_report.h"
#include "tools/pavoreport/csv_report.h"
#include "tools/pavoreport/html_report.h"
#include "tools/pavoreport/output_file.h"
#include "tools/pavoreport/report_error.h"
#include "tools/pavoreport/report_options.h"
#include "tools/pavoreport/report_run.h"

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
  std::unique_ptr<OutputFile> csvFile, htmlFile;
  std::unique_ptr<CsvReport> csv;
  if (!options.csvPath.empty()) {
    csvFile = std::make_unique<OutputFile>(options.csvPath);
    csv = std::make_unique<CsvReport>(options.sjis ? CsvEncoding::kShiftJis : CsvEncoding::kUtf8WithBom);
  }
  if (!options.htmlPath.empty()) htmlFile = std::make_unique<OutputFile>(options.htmlPath);

  RecordSink sink;
  std::function<void()> afterDirectory;
  if (csv) {
    sink = [&](const RecordRow& row) { csv->Add(row); };
    afterDirectory = [&] { csvFile->Write(csv->Take()); };
  }
  // A drill program writing a record holds its table for a moment; say so when it is longer.
  Db_SetLockWaitNotice([](bool waiting) {
    if (waiting) std::fputs("pavoreport: waiting for a program that is writing a grade table\n", stderr);
  });
  // The page is written while the last spreadsheet rows are still being made.
  std::function<void(const ClassReport&)> writePage;
  if (htmlFile)
    writePage = [&](const ClassReport& report) { WriteHtmlReport(report, LocalTimeNow(), htmlFile->Stream()); };
  ClassReport report = ReadClassReport(options, sink, afterDirectory, writePage);
  for (const ClassInfo& c : report.classes)
    for (const std::string& note : c.notes) std::fprintf(stderr, "pavoreport: warning: %s\n", note.c_str());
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
