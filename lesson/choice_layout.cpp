/*
 * Draws distinct options first, then a shuffled order for them, noting where the current question
 * lands.
 */
#include "lesson/choice_layout.h"

#include <algorithm>

namespace cai {
namespace {

bool Contains(const std::vector<int>& values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

ChoiceLayout LayOutChoices(int question, int questionCount, int shown, LessonRandom& random) {
  ChoiceLayout layout;
  // Too few questions would make the draw below endless; the layout then stays empty with position
  // 0.
  if (shown < 1 || questionCount < shown) return layout;
  // Options as 0-based question indexes; option 0 is the current question.
  std::vector<int> options{question - 1};
  while (static_cast<int>(options.size()) < shown) {
    int drawn = random.Below(questionCount);
    if (!Contains(options, drawn)) options.push_back(drawn);
  }
  std::vector<int> shownOptions;
  for (int position = 1; position <= shown; ++position) {
    int option;
    do option = random.Below(shown);
    while (Contains(shownOptions, option));
    shownOptions.push_back(option);
    // For question 3, option 0 holds index 2; shown at position 2 it prints question 3 and sets
    // correctPosition to 2.
    layout.questionAt.push_back(options[static_cast<size_t>(option)] + 1);
    if (option == 0) layout.correctPosition = position;
  }
  return layout;
}

}  // namespace cai
