// LessonState: the state of one course run, reset at its start.
#pragma once
#include <string>

namespace cai {

struct LessonState {
  static constexpr int kResultBytes = 100;

  int questionNumber = 0;  // the current question, counted from 1; at the end, questions taken
  int correctCount = 0;    // answered correctly (or skipped in wrong-only mode)
  // One byte per question: 'o' correct, 'x' wrong, ' ' not asked.
  std::string results = std::string(kResultBytes, ' ');
  int passMark = 80;
  bool wrongOnly = false;
  bool pictureToClear = false;  // a temporary picture is on the plane
  int questionCount = 0;        // entries of the question index
  int choicesShown = 0;         // options of a multiple-choice question

  // Records the outcome of the current question in its byte of the result string.
  void Record(bool correct) {
    if (questionNumber >= 1 && questionNumber <= kResultBytes)
      results[static_cast<size_t>(questionNumber - 1)] = correct ? 'o' : 'x';
    if (correct) ++correctCount;
  }
};

}  // namespace cai
