#include "lesson/lesson.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lesson/choice_layout.h"
#include "lesson/grade_table.h"
#include "lesson/hint_window.h"
#include "lesson/question_text.h"
#include "lesson/score_report.h"
#include "lesson/wrong_question_review.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/sjis.h"
#include "uilib/function_keys.h"
#include "uilib/key_codes.h"
#include "uilib/mwindow.h"
#include "uilib/screen_primitives.h"

namespace cai {
namespace {

constexpr size_t kLabelTextBytes = 50;

// Difficulty menu line n sets the pass mark 50 + 10 n (60, 70, 80, 90, 100).
int PassMarkOfDifficulty(int line) { return 50 + 10 * line; }

// The machine tells a viewer elsewhere which course and question are under way (the web
// server's console shows it); the lesson's end, by whatever way, ends that.
void ShowProgress(const std::string& courseNumber, int question) {
  pf::CurrentMachine().SetProgress({std::atoi(courseNumber.c_str()), question});
}
struct ProgressEnd {
  ~ProgressEnd() { pf::CurrentMachine().SetProgress({}); }
};

}  // namespace

Lesson::Lesson(LessonContext& context)
    : context_(context),
      file_(*context.reader, context.currentLine, *context.currentLineNumber,
          *context.currentLineLength),
      markup_(context.settings.questionColour),
      input_(context) {}

LessonEnd Lesson::Run() {
  ProgressEnd progressEnd;
  ShowProgress(context_.courseNumber, 0);
  state_ = LessonState{};
  if (Recording()) BeginRecord();
  if (context_.labels.size() >= kLabelTextBytes) CaiKeyLabels(context_.labels.c_str());

  if (!file_.Open(context_.problemDirectory, context_.baseName)) return LessonEnd::kNotStarted;
  if (file_.LoadIndex() == ProblemFile::Result::kError) ReportProblemError();
  state_.questionCount = file_.QuestionCount();
  state_.choicesShown = std::min(state_.questionCount, context_.settings.choices);
  random_.SeedFromClock();

  if (!ChoosePassMark()) return LessonEnd::kAbandoned;
  if (!ChooseMode()) return LessonEnd::kAbandoned;

  file_.ReadLine();  // the version line
  if (!RunQuestions()) return LessonEnd::kAbandoned;
  // A file without any question leaves no score to show.
  if (state_.questionNumber == 0) return LessonEnd::kAbandoned;
  ShowScore();
  return LessonEnd::kCompleted;
}

// The student's history of the course, and the record's date and start time.
void Lesson::BeginRecord() {
  history_ = GradeHistory::Load(context_.grades, context_.studentName, context_.courseNumber);
  if (history_.exists)
    input_.SetGradeHistory([this] {
      ShowGradeHistory(
          history_, context_.window(kWinGradeHistory), *context_.crt, context_.colourFlag);
    });
  record_ = GradeRecord{};
  record_.SetName(context_.studentName);
  record_.SetId(context_.courseNumber);
  record_.SetDate(GradeDateNow());
  record_.SetStartTime(GradeTimeNow());
}

void Lesson::WriteRecord() {
  record_.SetEndTime(GradeTimeNow());
  record_.SetResults(state_.results);
  GradeAppend(context_.grades, record_);
}

bool Lesson::ChoosePassMark() {
  if (context_.settings.passMarkGiven) {
    state_.passMark = context_.settings.passMark;
    return true;
  }
  int line = 1;
  Mwindow& menu = context_.window(kWinDifficulty);
  if (menu.Run(line, context_.colourFlag, Mwindow::kSelect) != Mwindow::kResultPicked) return false;
  state_.passMark = PassMarkOfDifficulty(line);
  context_.settings.passMark = state_.passMark;
  return true;
}

bool Lesson::ChooseMode() {
  if (!Recording() || history_.wrongList.empty()) return true;
  int line = 1;
  Mwindow& menu = context_.window(kWinModeMenu);
  if (menu.Run(line, context_.colourFlag, Mwindow::kSelect) != Mwindow::kResultPicked) return false;
  state_.wrongOnly = line == 2;  // " 間違った問題をする"
  ReviewWrongQuestions(file_, history_.wrongList, context_);
  return true;
}

bool Lesson::RunQuestions() {
  while (file_.ReadQuestionStart()) {
    switch (AskQuestion()) {
      case QuestionEnd::kNext: break;
      case QuestionEnd::kQuit: return false;
      case QuestionEnd::kLastSkipped: return true;
    }
  }
  return true;
}

bool Lesson::SkipsQuestion() const {
  if (!state_.wrongOnly) return false;
  int q = state_.questionNumber;
  // Question 3 looks at wrong[2]. The range test comes first because it guards the index; a
  // question beyond the 100 result bytes has no entry and is skipped in this mode.
  return q < 1 || q > LessonState::kResultBytes || !history_.wrong[static_cast<size_t>(q - 1)];
}

void Lesson::ShowRunningScore() {
  int q = state_.questionNumber;
  if (!Recording() || !history_.exists || q < 1 || q > LessonState::kResultBytes) return;
  size_t j = static_cast<size_t>(q - 1);
  CaiKeyLabels(RunningScoreLabels(history_.wins[j], history_.losses[j]).c_str());
}

Lesson::QuestionEnd Lesson::AskQuestion() {
  context_.titleLine();
  if (state_.pictureToClear) {
    context_.setPalette();
    gfx::ClearDevice();
  }
  con::GotoXY(1, kQuestionHeaderRow);
  con::SetAttr(15);
  ++state_.questionNumber;
  ShowProgress(context_.courseNumber, state_.questionNumber);
  if (SkipsQuestion()) {
    state_.Record(true);
    // On to the first line of the next question, when there is one.
    return file_.SeekQuestion(state_.questionNumber + 1) ? QuestionEnd::kNext
                                                         : QuestionEnd::kLastSkipped;
  }

  Question question;
  if (file_.ReadQuestion(state_.questionNumber, context_.type, question) ==
      ProblemFile::Result::kError)
    ReportProblemError();
  BeginQuestionText(state_.questionNumber);

  QuestionAnswers answers;
  answers.answers = &question.answers;
  switch (context_.type) {
    case kMultipleChoice: PresentChoices(question, answers); break;
    case kSpelling: PresentSpelling(question, answers); break;
    case kMissingLetter: PresentMissingLetter(question, answers); break;
    default:
      PresentText(question);
      answers.lineCount = question.answers.LineCount();
      answers.answerWindow = question.answerWindow;
      break;
  }
  answers.hintWindow = HintWindowLines(question.hints);
  ShowRunningScore();

  AnswerOutcome outcome = context_.type == kTranslation ? TranslationStep(question, answers)
                                                        : input_.TypedAnswer(answers);
  if (outcome == AnswerOutcome::kQuit) return QuestionEnd::kQuit;
  if (outcome != AnswerOutcome::kUnanswered) state_.Record(outcome == AnswerOutcome::kCorrect);
  return QuestionEnd::kNext;
}

void Lesson::PresentText(const Question& question) {
  const QuestionTextSettings settings{context_.settings.music, ""};
  if (auto stop = PresentQuestionText(
          question.text, markup_, *context_.reader, settings, state_.pictureToClear))
    ReportAtLine({stop->lineNumber, stop->lineText}, stop->message);
}

void Lesson::PresentChoices(Question& question, QuestionAnswers& answers) {
  ChoiceLayout layout =
      LayOutChoices(state_.questionNumber, state_.questionCount, state_.choicesShown, random_);
  FilePosition afterRecord = file_.Tell();
  std::vector<std::string> options(layout.questionAt.size());
  for (size_t i = 0; i < layout.questionAt.size(); ++i) {
    if (file_.ReadRecordLine(layout.questionAt[i], 3, options[i]) == ProblemFile::Result::kError)
      ReportProblemError();
  }
  file_.Seek(afterRecord);
  cai::PresentChoices(markup_, question.text.front().text, options);
  SetSingleAnswer(question, std::to_string(layout.correctPosition), answers);
}

void Lesson::PresentSpelling(Question& question, QuestionAnswers& answers) {
  cai::PresentSpelling(markup_, question.text.front().text, question.answerText.text);
  SetSingleAnswer(question, question.answerText.text, answers);
}

void Lesson::PresentMissingLetter(Question& question, QuestionAnswers& answers) {
  std::string english = question.answerText.text;  // holds a byte other than a space
  int position;
  do position = random_.Below(static_cast<int>(english.size()));
  while (english[static_cast<size_t>(position)] == ' ');
  std::string letter(1, english[static_cast<size_t>(position)]);
  english[static_cast<size_t>(position)] = '_';
  cai::PresentMissingLetter(markup_, question.text.front().text, english);
  SetSingleAnswer(question, letter, answers);
}

// The three-line types are answered by one line: the answer window shows the same text.
void Lesson::SetSingleAnswer(
    Question& question, const std::string& text, QuestionAnswers& answers) {
  question.answers.SetSingle(text);
  answers.lineCount = 1;
  answers.answerWindow = {question.answers.Line(0, 0)};
}

AnswerOutcome Lesson::TranslationStep(const Question& question, const QuestionAnswers& answers) {
  PrintTranslationPrompt();
  for (;;) {
    uint8_t key = static_cast<uint8_t>(con::Getch());
    if (key == ui::kKeyEsc && KeyEscAlone()) {
      if (input_.ConfirmQuit()) return AnswerOutcome::kQuit;
      continue;
    }
    if (ui::FunctionKeyNumber(key) == 10) {
      input_.ShowHints(answers);
      continue;
    }
    if (ui::FunctionKeyNumber(key) == 9) input_.ShowGradeHistory();
    break;
  }
  std::vector<std::string> modelAnswer;
  for (int line = 0; line < answers.lineCount; ++line)
    modelAnswer.push_back(question.answers.Line(0, line));
  PrintModelAnswer(markup_, modelAnswer);
  return input_.SelfGrade(answers);
}

void Lesson::ShowScore() {
  LessonTally outcome{
      state_.questionNumber, state_.correctCount, state_.passMark, context_.recording};
  CourseScores unused;
  CourseScores& scores = context_.scores ? *context_.scores : unused;
  ScoreResult result = ScoreLesson(outcome, scores);
  // The record is on disk before the box asks for its key: a student who walks away from the
  // box (a kill, a closed terminal or browser tab) keeps the lesson, and the key changes nothing.
  if (Recording()) WriteRecord();
  ShowResultBox(result, context_.window(kWinMessageBox), *context_.crt, context_.colourFlag);
}

void Lesson::Report(const std::string& sjisMessage, bool withLine) {
  context_.error(sjisMessage, withLine);
  // Keeps the noreturn promise even if the error hook comes back; a hook that throws leaves before
  // this line.
  std::abort();  // the error report never returns
}

void Lesson::ReportAtLine(const NumberedLine& line, const std::string& sjisMessage) {
  // The shared buffer holds kMaxLineBytes plus the terminator, so longer text is cut. Buffer,
  // number and length must all be set before Report, because the error report shows them.
  size_t n = std::min(line.text.size(), static_cast<size_t>(Fread::kMaxLineBytes));
  std::memcpy(context_.currentLine, line.text.data(), n);
  context_.currentLine[n] = '\0';
  *context_.currentLineNumber = line.number;
  *context_.currentLineLength = static_cast<int>(n);
  Report(sjisMessage, true);
}

void Lesson::ReportProblemError() {
  const ProblemError& error = file_.Error();
  if (!error.withLine) Report(error.message, false);
  ReportAtLine({error.lineNumber, error.lineText}, error.message);
}

}  // namespace cai
