// Lesson: one run of a course of typed answers, multiple choice, translation, spelling or
// missing letters. It asks for the pass mark (the difficulty menu, unless the configuration
// fixes it), then presents the questions of the problem file one by one under the header
// "【問 題 No.%3d】", takes and judges each answer, and at the end shows the score.
//
// Screen of a question: row 1 the title line, row 3 the header, the text from row 5 (question
// text at most down to row 24), then the answer input. The function-key line shows "ﾋﾝﾄ" over
// F10 during the whole lesson.
//
// When the lesson records grades, the student's history of the course is loaded first: while
// one exists the function-key line shows the running score of each question and F9 opens the
// grade history window; when the latest record has wrong answers the mode menu offers to repeat
// only those, and the list of them is shown before the first question. A completed lesson
// appends its record to the grade table (at most five per student and course are kept).
#pragma once
#include "lesson/answer_input.h"
#include "lesson/grade_history.h"
#include "lesson/grade_record.h"
#include "lesson/lesson_context.h"
#include "lesson/lesson_random.h"
#include "lesson/lesson_state.h"
#include "lesson/markup_renderer.h"
#include "lesson/problem_file.h"

namespace cai {

enum class LessonEnd {
  kNotStarted,  // the problem file or its index is missing: nothing was shown
  kAbandoned,   // a menu was cancelled or the student quit: nothing is reported or recorded
  kCompleted,   // the result was shown
};

class Lesson {
 public:
  explicit Lesson(LessonContext& context);

  LessonEnd Run();
  const LessonState& State() const { return state_; }

 private:
  enum class QuestionEnd { kNext, kQuit, kLastSkipped };

  bool Recording() const { return context_.recording && context_.grades != nullptr; }
  void BeginRecord();
  bool ChoosePassMark();
  // The mode menu and the review of the questions missed last time; false when abandoned.
  bool ChooseMode();
  // false when the lesson was abandoned.
  bool RunQuestions();
  QuestionEnd AskQuestion();
  // Wrong-only mode: a question not missed last time counts as correct without being shown.
  bool SkipsQuestion() const;
  void ShowRunningScore();
  void WriteRecord();

  // Presentation by type; each fills the answers the input is judged against.
  void PresentText(const Question& question);
  void PresentChoices(Question& question, QuestionAnswers& answers);
  void PresentSpelling(Question& question, QuestionAnswers& answers);
  void PresentMissingLetter(Question& question, QuestionAnswers& answers);
  void SetSingleAnswer(Question& question, const std::string& text, QuestionAnswers& answers);
  AnswerOutcome TranslationStep(const Question& question, const QuestionAnswers& answers);

  void ShowScore();

  // The drill program's error report for a problem-file line; does not return.
  [[noreturn]] void ReportAtLine(const NumberedLine& line, const std::string& sjisMessage);
  [[noreturn]] void ReportProblemError();
  [[noreturn]] void Report(const std::string& sjisMessage, bool withLine);

  LessonContext& context_;
  LessonState state_;
  ProblemFile file_;
  LessonRandom random_;
  MarkupRenderer markup_;
  AnswerInput input_;
  GradeHistory history_;
  GradeRecord record_;
};

}  // namespace cai
