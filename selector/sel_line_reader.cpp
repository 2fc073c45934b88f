#include "selector/sel_line_reader.h"

#include "selector/sel_failure.h"
#include "textfile/line_end.h"

int SelReadLine(std::FILE* file, std::string& line) {
  std::string bytes;
  for (;;) {
    int c = std::fgetc(file);
    if (c == EOF) return -1;
    if (cai::EndsLine(static_cast<uint8_t>(c), file, cai::LineEnds::kCrOrLf)) {
      line = bytes;
      return static_cast<int>(line.size());
    }
    bytes.push_back(static_cast<char>(c));
    if (static_cast<int>(bytes.size()) > kSelMaxLineBytes)
      SelRefuse(SelText("１行の文字数が２５５文字を越しています") + "\n" + bytes + "\n");
  }
}
