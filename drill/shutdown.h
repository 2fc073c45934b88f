// Shut-down of the drill program: it undoes what start-up changed in the system. It runs at the
// normal end (CaiExit), from the error report and the database error report, for an over-long
// line and when the process is told to end.
//
// This unit sits below everything that ends the program, so it cannot call up into the grade
// database, whose engine-error report runs these steps too: start-up hands in the step that
// closes the grade database before it opens it.
#pragma once

namespace cai {

// The shut-down steps every end of the program runs: graphics closed, graphics plane hidden,
// grade database closed, STOP and Ctrl-C guard and function-key definitions restored, screen
// save stack freed, cursor shown. Only what start-up did is undone; a second call does nothing.
void CaiShutdown();

// The normal end: the shut-down steps, then the text window cleared.
void CaiExit();

// The step that closes the grade database, run by the shut-down steps once handed in.
void CaiSetGradeDatabaseClose(void (*closeGradeDatabase)());

}  // namespace cai
