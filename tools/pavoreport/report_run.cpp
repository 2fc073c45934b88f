#include "tools/pavoreport/report_run.h"

#include <memory>
#include <thread>

#include "platform/sjis.h"
#include "tools/pavoreport/course_directory.h"
#include "tools/pavoreport/grade_source.h"
#include "tools/pavoreport/handoff_queue.h"
#include "tools/pavoreport/report_error.h"
#include "tools/pavoreport/table_readers.h"

namespace report {
namespace {

struct ReadTable {
  size_t directory;
  GradeTableContents contents;
};

// Tables read ahead of the one being added: enough to keep both threads busy.
constexpr size_t kTablesReadAhead = 2;
// Tables the rows may fall behind the report by (making rows is the slower of the two).
constexpr size_t kRowsBehind = 32;
// Processes that read tables side by side.
constexpr size_t kReaderProcesses = 4;

}  // namespace

// Reader processes read the tables while this thread collects them in order, one thread adds
// each table's records to the report and another hands them to the sink: the three overlap.
ClassReport ReadClassReport(const ReportOptions& options, const RecordSink& sink,
    const std::function<void()>& afterDirectory,
    const std::function<void(const ClassReport&)>& alongsideRows) {
  std::vector<CourseDirectory> directories;
  for (const std::string& dir : options.directories)
    directories.push_back(ReadCourseDirectory(dir, options.configFile));
  ReportBuilder builder(directories, options.filter);
  TableReaders readers(options.directories, kReaderProcesses);  // before any thread starts
  using Table = std::shared_ptr<const ReadTable>;
  HandoffQueue<Table> forReport(kTablesReadAhead), forRows(kRowsBehind);
  std::thread adder([&] {
    while (std::optional<Table> table = forReport.Pop())
      builder.AddTable((*table)->directory, (*table)->contents);
  });
  // The rows go on after the builder has handed over its report: they keep the labels apart.
  std::vector<std::string> classLabels;
  for (size_t k = 0; k < directories.size(); ++k) classLabels.push_back(builder.ClassLabel(k));
  std::thread rows;
  if (sink)
    rows = std::thread([&] {
      while (std::optional<Table> table = forRows.Pop()) {
        size_t k = (*table)->directory;
        EmitRecordRows(
            directories[k], classLabels[k], options.filter, (*table)->contents.records, sink);
        if (afterDirectory) afterDirectory();
      }
    });
  auto finishRows = [&] {
    forRows.Close();
    if (rows.joinable()) rows.join();
  };
  auto finish = [&] {
    forReport.Close();
    adder.join();
    finishRows();
  };
  try {
    for (size_t k = 0; k < directories.size(); ++k) {
      Table table = std::make_shared<const ReadTable>(ReadTable{k, readers.Next()});
      forReport.Push(table);
      if (sink) forRows.Push(table);
    }
  } catch (...) {
    finish();
    throw;
  }
  forReport.Close();
  adder.join();
  ClassReport report = builder.Finish();
  try {
    // A name that no table holds is most likely mistyped: an empty report would hide that.
    for (const std::string& name : report.studentsNotFound)
      throw ReportError(
          "--student " + pf::SjisToUtf8(name) + ": no such student in the grade tables");
    if (alongsideRows) alongsideRows(report);
  } catch (...) {
    finishRows();
    throw;
  }
  finishRows();
  return report;
}

}  // namespace report
