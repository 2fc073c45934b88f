// The drill program's handler for grade database errors. A missing file (DBE_NOFILE) is not an
// error for the program, which then creates the database; every other code runs the exit
// clean-up, writes the two-line report, waits for a key and ends the program with status 1.
#pragma once

#include <functional>
#include <string>

#include "dbengine/error_codes.h"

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

// Handles one engine error as described above (does not return except for DBE_NOFILE).
void Cai_HandleDbError(DbError code, const Cai_DbErrorActions& actions);

// Installs Cai_HandleDbError with these actions as the engine's error handler.
void Cai_InstallDbErrorHandler(Cai_DbErrorActions actions);

// Ends the program as an engine error does, with the installed actions, for a grade database
// that the program refuses (its report shows the message). Returns only while another report
// is under way, which ends the program itself.
void Cai_ReportDbRefusal(const std::string& sjisMessage);
