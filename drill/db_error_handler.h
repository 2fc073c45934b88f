// The drill program's report of grade database errors, made at the program's edge once the
// failure has come back out of the engine and the grade table. A missing file (DBE_NOFILE) is
// not an error for the program, which then creates the database; every other code runs the
// exit clean-up, writes the two-line report, waits for a key and ends the program with status 1.
#pragma once

#include <functional>
#include <string>

#include "dbengine/dbengine.h"

struct Cai_DbErrorActions {
    std::function<void()> exitCleanup;                       // the program's shut-down steps
    std::function<void(const std::string& sjisText)> writeReport;  // Shift-JIS text to show
    std::function<void()> waitKey;                           // waits for one key
};

// The message for an engine error code, in Shift-JIS ("??????????" for an unknown code).
const std::string& Cai_DbErrorMessage(DbError code);

// The report for a code: "\n" + the heading + "\n" + "エラーメッセージ ： " + message + "\n".
std::string Cai_DbErrorReport(DbError code);

// The same report for a message of the drill program's own (Shift-JIS).
std::string Cai_DbMessageReport(const std::string& sjisMessage);

// Converts the texts now, so that a report does not depend on the converter while failing.
void Cai_PrepareDbErrorTexts();

// Handles one engine error as described above (does not return except for DBE_NOFILE).
void Cai_HandleDbError(DbError code, const Cai_DbErrorActions& actions);

// Ends the program as an engine error does, with the message given (Shift-JIS): an engine
// error's, or the program's own for a grade database that it refuses.
[[noreturn]] void Cai_EndWithDbReport(const std::string& sjisMessage, const Cai_DbErrorActions& actions);
