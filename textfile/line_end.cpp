#include "textfile/line_end.h"

namespace cai {

bool EndsLine(uint8_t b, std::FILE* stream, LineEnds ends) {
  if (b == '\r') {
    std::fgetc(stream);  // the LF, whatever it is
    return true;
  }
  return b == '\n' && ends == LineEnds::kCrOrLf;
}

}  // namespace cai
