// The options of a multiple-choice question. Option 0 is the question itself; options 1 to n-1
// are other questions of the file drawn at random (a question already among the options is
// drawn again). The options are then printed in random order: for each display position an
// option index below n is drawn until one not yet shown comes up. Each option's text is line 3
// of its question's record; the position of option 0 is the accepted answer number.
#pragma once
#include <vector>

#include "lesson/lesson_random.h"

namespace cai {

struct ChoiceLayout {
  std::vector<int> questionAt;  // question number (1-based) printed at position 1, 2, ...
  int correctPosition = 0;      // 1-based
};

// question: the current question (1-based); questionCount: entries of the index;
// shown: options to show (the smaller of questionCount and the configured choices).
ChoiceLayout LayOutChoices(int question, int questionCount, int shown, LessonRandom& random);

}  // namespace cai
