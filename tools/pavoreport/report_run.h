// Reading the whole report: every course directory of the options, then every grade table.
#pragma once
#include <functional>

#include "tools/pavoreport/class_report.h"
#include "tools/pavoreport/report_options.h"

namespace report {

// Every record in range goes to the sink (when there is one) as it is read; afterDirectory
// (when given) runs after each directory's records. Throws ReportError.
ClassReport ReadClassReport(const ReportOptions& options, const RecordSink& sink = {},
                            const std::function<void()>& afterDirectory = {});

}  // namespace report
