// Start-up and shut-down of the drill program.
//
// Cai_Init, in order: the graphics library and the standard palette; the STOP and Ctrl-C
// guard; the text screen (80 columns, text window rows 1-24, function-key line shown, cursor
// hidden); the program's function-key definitions; the screen save stack; the command line;
// the configuration file; the title file; the grade database when grades are recorded; the
// sixteen windows; the course data file; the check of every problem file; the course
// description shown once.
//
// The shut-down undoes start-up in reverse; it runs at the normal end (Cai_Exit), from the
// error report, for an over-long line and when the process is told to end.
#pragma once

namespace cai {

// The platform must have been started.
void Cai_Init(int argc, char** argv);

// The shut-down steps every end of the program runs: graphics closed, graphics plane hidden,
// grade database closed, STOP and Ctrl-C guard and function-key definitions restored, screen
// save stack freed, cursor shown. Only what start-up did is undone; a second call does nothing.
void Cai_Shutdown();

// The normal end: the shut-down steps, then the text window cleared.
void Cai_Exit();

}  // namespace cai
