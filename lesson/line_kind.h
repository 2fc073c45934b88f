// The role of a line inside a question record of a problem file, decided by its first bytes:
//
//   "?"            hints follow              "@"  answers follow
//   "^"            next alternative answer   "#"  end of the question
//   "%g" / "%G"    picture command           "%m" / "%M"  music command
//   anything else  text (with inline markup)
//
// Only the first byte (two for commands) counts; the rest of a marker line is ignored.
#pragma once
#include <string_view>

namespace cai {

enum class LineKind { kText, kHintStart, kAnswerStart, kSeparator, kEnd, kPicture, kMusic };

LineKind KindOfLine(std::string_view line);

// True when the line begins with "NO=", the identification line a lesson skips wherever it
// expects the first line of a question.
bool IsIdentificationLine(std::string_view line);

}  // namespace cai
