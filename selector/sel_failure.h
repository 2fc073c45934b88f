// How the selector fails: every error found while reading its files or building a command line
// is thrown as a SelFailure carrying the message (Shift-JIS, as written to standard output).
// The program's top level catches it, writes the message, waits for a key and ends with exit
// status 0 (SelFail). Keeping the throw apart from the exit lets the checks run in tests.
#pragma once
#include <string>

struct SelFailure {
  std::string message;       // Shift-JIS, "\n" for a new line
  bool clearScreen = false;  // clear the text window before writing the message
};

// Throws a SelFailure with the message.
[[noreturn]] void SelRefuse(std::string message, bool clearScreen = false);

// The system's own texts are kept here as UTF-8 and converted to Shift-JIS once each.
const std::string& SelText(const char* utf8);
