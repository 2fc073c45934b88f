/*
 * Trims a typed field and compares it byte for byte with the stored answer lines.
 */
#include "lesson/answer_match.h"

#include <cstring>

namespace cai {

// Shifts the text to the left edge in the field itself and returns it without trailing spaces: "
// cat " with width 6 becomes "cat   " and returns "cat".
std::string NormaliseSubmission(char* field, int width) {
  int start = 0;
  while (start < width && field[start] == ' ') ++start;
  std::memmove(field, field + start, static_cast<size_t>(width - start));
  std::memset(field + width - start, ' ', static_cast<size_t>(start));
  // Stops at 1, so a blank field returns a single space.
  int end = width;
  while (end > 1 && field[end - 1] == ' ') --end;
  return std::string(field, static_cast<size_t>(end));
}

// The lowest matching alternative wins; -1 means none matched.
int MatchFirstLine(const AnswerSet& answers, std::string_view typed) {
  for (int alternative = 0; alternative < kComparedAlternatives; ++alternative) {
    if (MatchesLine(answers, alternative, 0, typed)) return alternative;
  }
  return -1;
}

bool MatchesLine(const AnswerSet& answers, int alternative, int line, std::string_view typed) {
  return answers.Line(alternative, line) == typed;
}

}  // namespace cai
