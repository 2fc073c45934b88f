// The error report: the one way the drill program stops on bad data or a bad command line. It
// clears the screen, shows the program title and the message (for errors in a text file also
// the number and text of the line read last), waits for a key, restores the system and ends
// the program with exit status 1.
#pragma once
#include <string>

namespace cai {

enum class ErrorMode { kWithoutLine, kWithLine };

// message: Shift-JIS, as a rule ending in a line end.
[[noreturn]] void CaiError(const std::string& message, ErrorMode mode);

// The extra lines of the report for a text file saved in UTF-8 with a character that has no
// Shift-JIS form, which is therefore read as Shift-JIS (textfile/plain_text.h); Shift-JIS, ending
// in a line end. Empty for any other file.
std::string CaiUtf8Hint(const std::string& path);

}  // namespace cai
