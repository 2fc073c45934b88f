/*
 * Classifies a single line by its leading bytes, keeping no state between lines.
 */
#include "lesson/line_kind.h"

namespace cai {

LineKind KindOfLine(std::string_view line) {
  if (line.empty()) return LineKind::Text;
  switch (line[0]) {
    case '?': return LineKind::HintStart;
    case '@': return LineKind::AnswerStart;
    case '^': return LineKind::Separator;
    case '#': return LineKind::End;
    case '%':
      // A lone "%" has no second byte to test and counts as text, as does "%x".
      if (line.size() >= 2) {
        if (line[1] == 'g' || line[1] == 'G') return LineKind::Picture;
        if (line[1] == 'm' || line[1] == 'M') return LineKind::Music;
      }
      return LineKind::Text;
    default: return LineKind::Text;
  }
}

bool IsIdentificationLine(std::string_view line) { return line.starts_with("NO="); }

}  // namespace cai
