// The drill program's report of grade database errors, made at the program's edge once the
// failure has come back out of the engine and the grade table. A missing file (DBE_NOFILE) is
// not an error for the program, which then creates the database; every other code runs the
// exit clean-up, writes the two-line report, waits for a key and ends the program with status 1.
#pragma once

#include <functional>
#include <string>

#include "dbengine/dbengine.h"

struct CaiDbErrorActions {
  std::function<void()> exitCleanup;                             // the program's shut-down steps
  std::function<void(const std::string& sjisText)> writeReport;  // Shift-JIS text to show
  std::function<void()> waitKey;                                 // waits for one key
};

// The message for an engine error code, in Shift-JIS ("??????????" for an unknown code).
const std::string& CaiDbErrorMessage(DbError code);

// The report for a code: "\n" + the heading + "\n" + "エラーメッセージ ： " + message + "\n".
std::string CaiDbErrorReport(DbError code);

// The same report for a message of the drill program's own (Shift-JIS).
std::string CaiDbMessageReport(const std::string& sjisMessage);

// Converts the texts now, so that a report does not depend on the converter while failing.
void CaiPrepareDbErrorTexts();

// Handles one engine error as described above (does not return except for DBE_NOFILE).
void CaiHandleDbError(DbError code, const CaiDbErrorActions& actions);

// Ends the program as an engine error does, with the message given (Shift-JIS): an engine
// error's, or the program's own for a grade database that it refuses.
[[noreturn]] void CaiEndWithDbReport(
    const std::string& sjisMessage, const CaiDbErrorActions& actions);
