#include "tools/pavoreport/report_run.h"

#include <thread>

#include "tools/pavoreport/course_directory.h"
#include "tools/pavoreport/grade_source.h"
#include "tools/pavoreport/handoff_queue.h"

namespace report {
namespace {

struct ReadTable {
  size_t directory;
  GradeTableContents contents;
};

// Tables read ahead of the one being added: enough to keep both threads busy.
constexpr size_t kTablesReadAhead = 2;

}  // namespace

// The engine (one thread) reads table after table while a second thread adds each table's
// records to the report and the sink, so that reading and the rest overlap.
ClassReport ReadClassReport(const ReportOptions& options, const RecordSink& sink,
                            const std::function<void()>& afterDirectory) {
  std::vector<CourseDirectory> directories;
  for (const std::string& dir : options.directories)
    directories.push_back(ReadCourseDirectory(dir, options.configFile));
  ReportBuilder builder(directories, options.filter);
  HandoffQueue<ReadTable> tables(kTablesReadAhead);
  std::thread adder([&] {
    while (std::optional<ReadTable> table = tables.Pop()) {
      builder.AddRecords(table->directory, table->contents.records, table->contents.withoutIndex, sink);
      if (afterDirectory) afterDirectory();
    }
  });
  try {
    for (size_t k = 0; k < directories.size(); ++k) tables.Push({k, ReadGradeTable(directories[k].path)});
  } catch (...) {
    tables.Close();
    adder.join();
    throw;
  }
  tables.Close();
  adder.join();
  return builder.Finish();
}

}  // namespace report
