// The grade database of the drill program: SEITODB.DBF and SEITODB.NDX in the problem
// directory, opened (or created) at start-up when grades are recorded and closed at shut-down.
// An engine failure comes back out of the grade table as GradeDatabaseError; the program's edge
// (main) catches it and ends through the database error report: the shut-down steps, the
// two-line message, a key, exit status 1.
#pragma once

#include "lesson/grade_table.h"

namespace cai {

// Start-up: opens or creates the table and its index. A table that cannot hold grade records
// ends the program through the report, naming the field; GradeDatabaseError when the engine
// fails.
void CaiOpenGradeDatabase();

// Shut-down: closes every open work area (nothing when none is open). A failure to close is
// left out here: every way of ending the program runs this step, and each has its own report.
void CaiCloseGradeDatabase();

// The normal end's close, before the rest of the shut-down: GradeDatabaseError when closing
// fails (the last changes may not be on disk).
void CloseGradeDatabaseChecked();

// The program's edge for a grade database failure: the report as above; does not return.
[[noreturn]] void ReportGradeDatabaseError(const GradeDatabaseError& failure);

}  // namespace cai
