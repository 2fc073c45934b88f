#include "lesson/line_kind.h"

namespace cai {

LineKind KindOfLine(std::string_view line) {
  if (line.empty()) return LineKind::kText;
  switch (line[0]) {
    case '?': return LineKind::kHintStart;
    case '@': return LineKind::kAnswerStart;
    case '^': return LineKind::kSeparator;
    case '#': return LineKind::kEnd;
    case '%':
      if (line.size() >= 2) {
        if (line[1] == 'g' || line[1] == 'G') return LineKind::kPicture;
        if (line[1] == 'm' || line[1] == 'M') return LineKind::kMusic;
      }
      return LineKind::kText;
    default: return LineKind::kText;
  }
}

bool IsIdentificationLine(std::string_view line) { return line.starts_with("NO="); }

}  // namespace cai
