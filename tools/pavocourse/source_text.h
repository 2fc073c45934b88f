// The text files a teacher writes: course sources, lecture sources, configuration, title file and
// course data. They may be saved in UTF-8 or in Shift-JIS, with LF or CR LF line ends; the drill
// program reads Shift-JIS lines ended by CR LF of at most 1000 bytes. SourceText turns the one
// into the other and names every line that cannot be converted.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace course_tool {

// A problem found in a source, with its 1-based line number (0: the file as a whole). An error
// is what the format forbids or what would stop the drill program; a warning what the format
// allows but is almost surely a mistake.
struct Issue {
  int line = 0;
  std::string message;  // UTF-8
  bool warning = false;
};

inline Issue Warning(int line, std::string message) {
  return Issue{line, std::move(message), true};
}

// "1 question", "2 questions": a count in a message.
inline std::string Counted(size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

struct SourceText {
  std::vector<std::string> lines;  // Shift-JIS, without line ends
  std::vector<Issue> issues;
  bool wasUtf8 = false;
};

// Decodes a whole file. A file that is valid UTF-8 with non-ASCII text is read as UTF-8 (a byte
// order mark is dropped), any other as Shift-JIS. A last line without a line end still counts.
SourceText DecodeSource(std::string_view bytes);

// The lines as the drill program's files hold them: each followed by CR LF.
std::string JoinWithCrLf(const std::vector<std::string>& sjisLines);

// The reverse for reading: Shift-JIS text split into lines the way the drill program's line
// reader splits it (a line ends at CR; the byte after the CR is its LF), converted to UTF-8 and
// joined with LF. Bytes after the last CR are kept as a last line without line end.
std::string ToUtf8Lines(std::string_view sjisText);

}  // namespace course_tool
