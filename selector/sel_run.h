// Running the current set entry: its command line becomes an argument vector (sel_command.h),
// the program is started as a child process with it (never through a shell), the terminal is
// handed over and taken back, and the selector waits for the program to end.
#pragma once
#include <string>

#include "selector/selector.h"

// Runs the current entry of the current set card. Returns once the program has ended, whatever
// its exit status; throws SelFailure when the command cannot be built or the program cannot be
// started.
void SelRun(Selector& s);

// The reason shown for a program that could not be started, by errno ("" for others).
std::string SelSpawnFailureReason(int errorCode);
