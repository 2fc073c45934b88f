// pavoreport: the teacher's class report of one or more course directories, as an HTML page
// and as a spreadsheet (CSV). Exit status 0 when everything was written, 1 with a message on
// standard error otherwise; then no output file is left behind.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/dbengine.h"
#include "platform/program_info.h"
#include "tools/pavoreport/class_report.h"
#include "tools/pavoreport/csv_report.h"
#include "tools/pavoreport/html_report.h"
#include "tools/pavoreport/output_file.h"
#include "tools/pavoreport/report_error.h"
#include "tools/pavoreport/report_options.h"
#include "tools/pavoreport/report_run.h"
#include "tools/pavoreport/report_text.h"

namespace {

using namespace report;

namespace fs = std::filesystem;

// A single page larger than this takes a browser more than a few seconds to open and may not
// print (15 MB, the class table of 5,000 students, took chromium 20 s).
constexpr long kLargePageBytes = 8L << 20;

void WarnWhenLarge(std::FILE* page, bool summary) {
  long bytes = std::ftell(page);
  if (bytes > kLargePageBytes)
    std::fprintf(stderr,
        "pavoreport: warning: the page is %ld MB, which a browser opens slowly and may not print; "
        "write a folder of pages with -o FOLDER/%s\n",
        bytes >> 20, summary ? "" : " or leave the students out with --summary");
}

// The class pages of a folder: class-01.html ..., as many digits as the number of classes needs.
std::vector<std::string> ClassPageNames(size_t classes) {
  const int digits = std::max(2, static_cast<int>(std::to_string(classes).size()));
  std::vector<std::string> names;
  for (size_t k = 1; k <= classes; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "class-%0*zu.html", digits, k);
    names.push_back(name);
  }
  return names;
}

// Every page is written beside its name and renamed, the class pages first and the index last;
// class pages of an earlier, larger report are removed after.
void WriteFolder(const ClassReport& report, const fs::path& folder) {
  HtmlReport html(report, LocalTimeNow());
  const std::vector<std::string> pages = ClassPageNames(report.classes.size());
  for (size_t k = 0; k < pages.size(); ++k) {
    OutputFile file(folder / pages[k]);
    html.WriteClassPage(file.Stream(), k, "index.html");
    file.Commit();
  }
  OutputFile index(folder / "index.html");
  html.WriteIndex(index.Stream(), pages);
  index.Commit();
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    bool classPage = name.rfind("class-", 0) == 0 && entry.path().extension() == ".html";
    if (classPage && std::find(pages.begin(), pages.end(), name) == pages.end())
      fs::remove(entry.path(), error);
  }
}

// The folder of the pages, made when it is missing; true when it was made here.
bool MakeFolder(const std::string& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return false;
  if (!fs::create_directories(folder, error))
    throw ReportError(folder + ": the folder cannot be made (" + error.message() + ")");
  return true;
}

void Run(const ReportOptions& options) {
  std::unique_ptr<OutputFile> csvFile, htmlFile;
  std::unique_ptr<CsvReport> csv;
  if (!options.csvPath.empty()) {
    csvFile = std::make_unique<OutputFile>(options.csvPath);
    csv = std::make_unique<CsvReport>(
        options.sjis ? CsvEncoding::kShiftJis : CsvEncoding::kUtf8WithBom);
  }
  if (!options.htmlPath.empty() && !options.htmlFolder)
    htmlFile = std::make_unique<OutputFile>(options.htmlPath);

  RecordSink sink;
  std::function<void()> afterDirectory;
  if (csv) {
    sink = [&](const RecordRow& row) { csv->Add(row); };
    afterDirectory = [&] { csvFile->Write(csv->Take()); };
  }
  // A drill program writing a record holds its table for a moment; say so when it is longer.
  DbSetLockWaitNotice([](bool waiting) {
    if (waiting)
      std::fputs("pavoreport: waiting for a program that is writing a grade table\n", stderr);
  });
  // The page is written while the last spreadsheet rows are still being made.
  std::function<void(const ClassReport&)> writePage;
  if (htmlFile)
    writePage = [&](const ClassReport& report) {
      HtmlReport(report, LocalTimeNow()).WritePage(htmlFile->Stream(), !options.summary);
      WarnWhenLarge(htmlFile->Stream(), options.summary);
    };
  else if (options.htmlFolder)
    writePage = [&](const ClassReport& report) { WriteFolder(report, options.htmlPath); };
  ClassReport report = ReadClassReport(options, sink, afterDirectory, writePage);
  for (const ClassInfo& c : report.classes)
    for (const std::string& note : c.notes)
      std::fprintf(stderr, "pavoreport: warning: %s\n", note.c_str());
  if (csvFile) csvFile->Commit();
  if (htmlFile) htmlFile->Commit();
}

}  // namespace

int main(int argc, char** argv) {
  pf::AnswerInfoOption(argc, argv, {"pavoreport", kUsage});
  try {
    ReportOptions options = ParseReportOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const bool folderMade = options.htmlFolder && MakeFolder(options.htmlPath);
    try {
      Run(options);
    } catch (const ReportError&) {
      std::error_code error;
      if (folderMade) fs::remove(options.htmlPath, error);  // only while it is still empty
      throw;
    }
    return 0;
  } catch (const ReportError& error) {
    std::fprintf(stderr, "pavoreport: %s\n", error.what());
    return 1;
  }
}
