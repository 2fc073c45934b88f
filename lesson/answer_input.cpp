#include "lesson/answer_input.h"

#include <cstring>

#include "lesson/answer_match.h"
#include "lesson/hint_window.h"
#include "lesson/message_window.h"
#include "lesson/question_text.h"
#include "media/sounds.h"
#include "platform/console.h"
#include "uilib/screen_primitives.h"

namespace cai {
namespace {

constexpr int kEditBufferBytes = 80;
constexpr int kHintKey = 10;
constexpr int kGradeHistoryKey = 9;
constexpr int kQuitConfirmed = 1;  // " いいですよ"
constexpr int kAnswerWindowColour = 2;

void ClearEditBuffer(char* buffer) {
  std::memset(buffer, ' ', kEditBufferBytes);
  KeyFlush();
}

bool FieldIsBlank(const char* buffer, int width) {
  for (int i = 0; i < width; ++i)
    if (buffer[i] != ' ') return false;
  return true;
}

}  // namespace

bool AnswerInput::ConfirmQuit() {
  Mwindow& window = context_.window(kWinQuitConfirm);
  // The confirmation window's first line is the yes, so any other result counts as no.
  return ChooseOverScreen(window, *context_.crt, context_.colourFlag) == kQuitConfirmed;
}

void AnswerInput::ShowHints(const QuestionAnswers& question) {
  cai::ShowHints(
      question.hintWindow, context_.window(kWinHint), *context_.crt, context_.colourFlag);
}

void AnswerInput::ShowGradeHistory() {
  if (gradeHistory_) gradeHistory_();
}

void AnswerInput::Sound(bool correct) {
  if (!context_.settings.answerSound) return;
  if (correct)
    media::SndCorrect();
  else
    media::SndWrong();
}

void AnswerInput::ShowCorrect() {
  ShowOverScreen(context_.window(kWinCorrect), *context_.crt, context_.colourFlag);
}

void AnswerInput::ShowWrong() {
  ShowOverScreen(context_.window(kWinWrong), *context_.crt, context_.colourFlag);
}

void AnswerInput::ShowAnswers(const QuestionAnswers& question) {
  ShowLinesCentred(question.answerWindow, kAnswerWindowColour, context_.window(kWinAnswer),
      *context_.crt, context_.colourFlag);
}

AnswerInput::EditEnd AnswerInput::EditUntilSubmitted(
    const QuestionAnswers& question, char* buffer, int width) {
  for (;;) {
    int result = field_.Edit(buffer, context_.colourFlag);
    if (result == Iwindow::kEscaped) {
      if (ConfirmQuit()) return EditEnd::kQuit;
      continue;
    }
    if (result == Iwindow::kFkey && field_.EndKey() == kHintKey) {
      ShowHints(question);
      continue;
    }
    if (result == Iwindow::kFkey && field_.EndKey() == kGradeHistoryKey) ShowGradeHistory();
    if (!FieldIsBlank(buffer, width)) return EditEnd::kJudge;
  }
}

AnswerOutcome AnswerInput::TypedAnswer(const QuestionAnswers& question) {
  std::vector<size_t> lineBytes;
  for (int line = 0; line < question.lineCount; ++line)
    lineBytes.push_back(question.answers->Line(0, line).size());
  int row = PrintTypedAnswerArea(lineBytes, context_.settings.answerUnderline);
  int matched = 0;
  for (int line = 0; line < question.lineCount; ++line, row += kAnswerFieldRowStep) {
    switch (AnswerLine(question, line, row, matched)) {
      case LineResult::kDone: continue;
      case LineResult::kCorrect: return AnswerOutcome::kCorrect;
      case LineResult::kWrong: return AnswerOutcome::kWrong;
      case LineResult::kQuit: return AnswerOutcome::kQuit;
    }
  }
  return AnswerOutcome::kUnanswered;
}

AnswerInput::LineResult AnswerInput::AnswerLine(
    const QuestionAnswers& question, int line, int row, int& matched) {
  char buffer[kEditBufferBytes];
  ClearEditBuffer(buffer);
  field_.SetPos(1, row);
  field_.SetSize(kAnswerFieldWidth, 1);
  const AnswerSet& answers = *question.answers;
  for (int misses = 0;;) {
    if (EditUntilSubmitted(question, buffer, kAnswerFieldWidth) == EditEnd::kQuit)
      return LineResult::kQuit;
    std::string typed = NormaliseSubmission(buffer, kAnswerFieldWidth);
    bool equal;
    if (line == 0) {
      int alternative = MatchFirstLine(answers, typed);
      equal = alternative >= 0;
      if (equal) matched = alternative;
    } else {
      equal = MatchesLine(answers, matched, line, typed);
    }
    if (equal) {
      bool moreLines = line + 1 < question.lineCount && !answers.Line(matched, line + 1).empty();
      if (moreLines) return LineResult::kDone;
      Sound(true);
      ShowCorrect();
      return LineResult::kCorrect;
    }
    Sound(false);
    ShowWrong();
    if (++misses >= context_.settings.maxMisses) {
      ShowAnswers(question);
      return LineResult::kWrong;
    }
  }
}

AnswerOutcome AnswerInput::SelfGrade(const QuestionAnswers& question) {
  field_.SetPos(1, PrintSelfGradeRequest());
  field_.SetSize(kGradeFieldWidth, 1);
  char buffer[kEditBufferBytes];
  ClearEditBuffer(buffer);
  if (EditUntilSubmitted(question, buffer, kGradeFieldWidth) == EditEnd::kQuit)
    return AnswerOutcome::kQuit;
  bool correct = buffer[0] == '1';
  Sound(correct);
  return correct ? AnswerOutcome::kCorrect : AnswerOutcome::kWrong;
}

}  // namespace cai
