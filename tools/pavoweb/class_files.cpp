#include "tools/pavoweb/class_files.h"

#include <cstdio>
#include <cstdlib>

#include "tools/pavoreport/csv_report.h"
#include "tools/pavoreport/html_report.h"
#include "tools/pavoreport/report_error.h"
#include "tools/pavoreport/report_run.h"
#include "tools/pavoreport/report_text.h"
#include "tools/pavoweb/grade_admin.h"

namespace pavoweb {
namespace {

report::ReportOptions OptionsOf(const ClassSettings& settings) {
  report::ReportOptions options;
  options.directories = {settings.courseDir};
  options.configFile = settings.configFile;
  return options;
}

}  // namespace

std::string ClassReportPage(const ClassSettings& settings) {
  try {
    report::ClassReport classReport = report::ReadClassReport(OptionsOf(settings));
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* page = open_memstream(&buffer, &size);
    if (!page) throw GradeTableError("no memory for the report");
    report::HtmlReport(classReport, report::LocalTimeNow()).WritePage(page);
    std::fclose(page);
    std::string html(buffer, size);
    std::free(buffer);
    return html;
  } catch (const report::ReportError& e) {
    throw GradeTableError(e.what());
  }
}

std::string ClassReportCsv(const ClassSettings& settings) {
  try {
    report::CsvReport csv(report::CsvEncoding::kUtf8WithBom);
    report::ReadClassReport(
        OptionsOf(settings), [&](const report::RecordRow& row) { csv.Add(row); });
    return csv.Take();
  } catch (const report::ReportError& e) {
    throw GradeTableError(e.what());
  }
}

}  // namespace pavoweb
