// AnswerInput: takes the student's answer to the question on screen and judges it.
//
// Typed answers (typed answer, multiple choice, spelling, missing letter): under the header
// "【解答入力】" each answer line is typed into a 70-column field, with a row of "~" under it
// as long as the expected line when answer underlines are on. A wrong line shows the wrong
// window and may be typed again; after the configured number of misses the answer window
// shows the answers and the question counts as wrong. A correct last line shows the correct
// window. Translations are graded by the student, who types 1 (correct) or 2 after reading the
// model answer. During input F10 shows the hints, F9 the grade history (when there is one) and
// ESC asks whether to quit the lesson.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "lesson/answer_set.h"
#include "lesson/lesson_context.h"
#include "uilib/iwindow.h"

namespace cai {

enum class AnswerOutcome {
  kCorrect,
  kWrong,
  kQuit,        // the student confirmed the quit: the lesson is abandoned
  kUnanswered,  // the question has no answer line to type
};

// What the answer input needs of the current question.
struct QuestionAnswers {
  const AnswerSet* answers = nullptr;
  int lineCount = 0;
  std::vector<std::string> hintWindow;    // the lines of the hint window
  std::vector<std::string> answerWindow;  // the lines of the answer window
};

class AnswerInput {
 public:
  static constexpr int kAnswerFieldWidth = 70;
  static constexpr int kGradeFieldWidth = 2;

  explicit AnswerInput(LessonContext& context) : context_(context) {}

  // F9 during input: opens the grade history window. Empty while the student has no history
  // of the course (F9 then only ends the edit).
  void SetGradeHistory(std::function<void()> show) { gradeHistory_ = std::move(show); }

  AnswerOutcome TypedAnswer(const QuestionAnswers& question);
  AnswerOutcome SelfGrade(const QuestionAnswers& question);

  // The quit confirmation over the screen; true when the student chose " いいですよ".
  bool ConfirmQuit();
  void ShowHints(const QuestionAnswers& question);
  // F9: the grade history window, when there is a history.
  void ShowGradeHistory();

 private:
  enum class LineResult { kDone, kCorrect, kWrong, kQuit };
  enum class EditEnd { kJudge, kQuit };

  LineResult AnswerLine(const QuestionAnswers& question, int line, int row, int& matched);
  // Edits the field until it holds something to judge (ESC, F10 and a blank field edit again).
  EditEnd EditUntilSubmitted(const QuestionAnswers& question, char* buffer, int width);
  void Sound(bool correct);
  void ShowCorrect();
  void ShowWrong();
  void ShowAnswers(const QuestionAnswers& question);

  LessonContext& context_;
  Iwindow field_;
  std::function<void()> gradeHistory_;
};

}  // namespace cai
