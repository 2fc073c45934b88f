// Judging one typed answer line against a question's answer set. The submission is
// normalised first: leading spaces go (the text moves to the front of the field), and trailing
// spaces are cut from the copy that is compared (never its first byte). The comparison is byte
// for byte with regard to case. The first answer line is compared with line 0 of alternatives
// 0, 1 and 2 only, in that order; later lines only with the same line of the alternative that
// matched the first.
#pragma once
#include <string>
#include <string_view>

#include "lesson/answer_set.h"

namespace cai {

// Moves the text of the field (width bytes) to its front, filling the end with spaces, and
// returns the text with its trailing spaces removed.
std::string NormaliseSubmission(char* field, int width);

inline constexpr int kComparedAlternatives = 3;

// The alternative (0..2) whose line 0 equals the text, -1 when none does.
int MatchFirstLine(const AnswerSet& answers, std::string_view typed);

// Whether line `line` of alternative `alternative` equals the text.
bool MatchesLine(const AnswerSet& answers, int alternative, int line, std::string_view typed);

}  // namespace cai
