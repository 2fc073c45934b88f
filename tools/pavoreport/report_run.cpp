#include "tools/pavoreport/report_run.h"

#include "tools/pavoreport/course_directory.h"
#include "tools/pavoreport/grade_source.h"

namespace report {

ClassReport ReadClassReport(const ReportOptions& options, const RecordSink& sink,
                            const std::function<void()>& afterDirectory) {
  std::vector<CourseDirectory> directories;
  for (const std::string& dir : options.directories)
    directories.push_back(ReadCourseDirectory(dir, options.configFile));
  ReportBuilder builder(directories, options.filter);
  for (size_t k = 0; k < directories.size(); ++k) {
    GradeTableContents table = ReadGradeTable(directories[k].path);
    builder.AddRecords(k, table.records, table.withoutIndex, sink);
    if (afterDirectory) afterDirectory();
  }
  return builder.Finish();
}

}  // namespace report
