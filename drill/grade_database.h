// The grade database of the drill program: SEITODB.DBF and SEITODB.NDX in the problem
// directory, opened (or created) at start-up when grades are recorded and closed at shut-down.
// Engine errors end the program through the database error report: the shut-down steps, the
// two-line message, a key, exit status 1.
#pragma once

namespace cai {

// Start-up: installs the database error handler and opens or creates the table and its index.
void Cai_OpenGradeDatabase();

// Shut-down: closes every open work area (nothing when none is open).
void Cai_CloseGradeDatabase();

}  // namespace cai
