// What the configuration file and the title file share: the separator set of their lines, the
// comment and blank lines, and the standard decimal conversion of their numbers.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace cai {

// The full-width equals sign, "=" and "," (Shift-JIS).
const std::string& CaiKeySeparators();

// A comment line (first two bytes the full-width asterisk, or first byte '*' or ';') or a
// blank one (nothing but ASCII spaces, an empty line included).
bool CaiIsCommentOrBlank(std::string_view line);

// The standard conversion: leading blanks and a sign, then the leading digits; the rest of the
// text is ignored; no digits read as 0. Values beyond the int range are clamped to it.
int CaiDecimalValue(const char* text);

// A plain text file open for reading line by line: the current line number starts at 0 and the
// error report knows the file until the object goes, which closes it (also when an exception,
// such as a tool's line reader stopping at an over-long line, leaves the reader).
class TextFile {
 public:
  explicit TextFile(const std::string& path);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  std::FILE* Stream() const { return file_; }

 private:
  std::FILE* file_;
};

}  // namespace cai
