// Fuzzes the reader of the sources that teachers write (course and lecture sources and the text
// files that pavocourse converts): the input is the file. The lines it gives must keep their
// promise (no CR, no NUL, at most 1000 Shift-JIS bytes, one entry per source line), and the
// reverse conversion of the lines joined as the drill program's files hold them must not fail.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "textfile/fread.h"
#include "tools/pavocourse/source_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const course_tool::SourceText text = course_tool::DecodeSource(bytes);
  for (const std::string& line : text.lines) {
    if (line.size() > static_cast<size_t>(cai::Fread::kMaxLineBytes) ||
        line.find_first_of(std::string_view("\r\0", 2)) != std::string::npos)
      std::abort();
  }
  for (const course_tool::Issue& issue : text.issues)
    if (issue.line < 0 || issue.line > static_cast<int>(text.lines.size())) std::abort();
  course_tool::ToUtf8Lines(course_tool::JoinWithCrLf(text.lines));
  course_tool::ToUtf8Lines(bytes);
  return 0;
}
