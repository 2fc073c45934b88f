// Reading the whole report: every course directory of the options, then every grade table.
#pragma once
#include <functional>

#include "tools/pavoreport/class_report.h"
#include "tools/pavoreport/report_options.h"

namespace report {

// Every record in range goes to the sink (when there is one), directory by directory, in key
// order; afterDirectory (when given) runs after each directory's records. Both run in a thread
// of their own, beside the report's, and may still run when the report is complete:
// alongsideRows (when given) then gets the report meanwhile. Throws ReportError.
ClassReport ReadClassReport(const ReportOptions& options, const RecordSink& sink = {},
    const std::function<void()>& afterDirectory = {},
    const std::function<void(const ClassReport&)>& alongsideRows = {});

}  // namespace report
