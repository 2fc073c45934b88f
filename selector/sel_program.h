// The selector's frame: start-up, the exit that every path takes, and the failure path
// (message to standard output, a wait for a key, then the exit). The selector always ends with
// exit status 0.
#pragma once
#include "selector/sel_failure.h"
#include "selector/selector.h"

// Start-up: break guard, text screen, function keys, screen save stack, the command line (no
// argument or the configuration path), the configuration, the group files, the quit dialog.
// Throws SelFailure on any error.
void SelInit(Selector& s, int argc, const char* const* argv);

// Puts the system back as start-up found it (screen save stack, break guard, function keys,
// function-key line, cursor) and clears the text window.
void SelRestore(Selector& s);

// SelRestore, then ends the program with exit status 0.
[[noreturn]] void SelExit(Selector& s);

// Writes the failure's message to standard output, waits for a key, SelExit.
[[noreturn]] void SelFail(Selector& s, const SelFailure& failure);
