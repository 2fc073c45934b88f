// Start-up of the drill program.
//
// CaiInit, in order: the graphics library and the standard palette; the STOP and Ctrl-C
// guard; the text screen (80 columns, text window rows 1-24, function-key line shown, cursor
// hidden); the program's function-key definitions; the screen save stack; the command line;
// the configuration file; the title file; the grade database when grades are recorded; the
// sixteen windows; the course data file; the check of every problem file; the course
// description shown once.
//
// The shut-down (drill/shutdown.h) undoes it.
#pragma once

namespace cai {

// The platform must have been started.
void CaiInit(int argc, char** argv);

}  // namespace cai
