// The error report: the one way the drill program stops on bad data or a bad command line. It
// clears the screen, shows the program title and the message (for errors in a text file also
// the number and text of the line read last), waits for a key, restores the system and ends
// the program with exit status 1.
#pragma once
#include <string>

namespace cai {

enum class ErrorMode { kWithoutLine, kWithLine };

// message: Shift-JIS, as a rule ending in a line end.
[[noreturn]] void Cai_Error(const std::string& message, ErrorMode mode);

// The extra line of the report for a text file that is UTF-8 where Shift-JIS is expected
// (Shift-JIS, ends in a line end); empty when the file does not look like UTF-8.
std::string Cai_Utf8Hint(const std::string& path);

}  // namespace cai
