#include "lesson/score_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "lesson/message_window.h"
#include "platform/sjis.h"

namespace cai {
namespace {

constexpr int kResultBoxColour = 2;

// Scores are kept oldest first. In a full list the rotation moves the oldest to the last slot,
// where the new one overwrites it: 50 60 70 80 90 plus 100 becomes 60 70 80 90 100.
void AddScore(CourseScores& scores, int percentage) {
  if (scores.count >= CourseScores::kMaxScores) {
    std::rotate(scores.scores.begin(), scores.scores.begin() + 1, scores.scores.end());
    scores.count = CourseScores::kMaxScores;
  } else {
    ++scores.count;
  }
  scores.scores[static_cast<size_t>(scores.count - 1)] = percentage;
}

std::string ScoreLine(int questions, int correct, int percentage) {
  char line[128];
  std::snprintf(line, sizeof line, pf::Sjis(" %d問中%d問正解です。正解率は、%d%%です。").c_str(),
      questions, correct, percentage);
  return line;
}

}  // namespace

int ScorePercentage(int correct, int questions) {
  if (questions <= 0) return 0;
  return static_cast<int16_t>(
      static_cast<int16_t>(100 * correct) / static_cast<int16_t>(questions));
}

ScoreResult ScoreLesson(const LessonTally& outcome, CourseScores& scores) {
  ScoreResult result;
  result.percentage = ScorePercentage(outcome.correct, outcome.questions);
  AddScore(scores, result.percentage);
  result.passed = result.percentage >= outcome.passMark;
  if (outcome.recording)
    scores.mark = result.passed ? CourseScores::kPassed : CourseScores::kFailed;
  if (!result.passed)
    result.lines[0] = pf::Sjis("残念、不合格です。もう一度トライ！！");
  else if (result.percentage == 100)
    result.lines[0] = pf::Sjis("おめでとう！！パーフェクトです。");
  else
    result.lines[0] = pf::Sjis("おめでとう！！合格です。");
  result.lines[1] = " ";
  result.lines[2] = ScoreLine(outcome.questions, outcome.correct, result.percentage);
  return result;
}

void ShowResultBox(const ScoreResult& result, Mwindow& box, Crt& crt, int colourFlag) {
  ShowLinesCentred(
      {result.lines[0], result.lines[1], result.lines[2]}, kResultBoxColour, box, crt, colourFlag);
}

std::string SummarySentence(std::span<const CourseSummary> courses, int passMark) {
  int prepared = 0, passed = 0, tried = 0, lowest = 100;
  for (const CourseSummary& c : courses) {
    if (!c.records) continue;
    prepared += c.present;
    passed += c.latestScore >= passMark;
    tried += c.mark != CourseScores::kNotTried;
    // A course without a score counts as 0, which rules out the two sentences for high scores.
    lowest = std::min(lowest, c.latestScore);
  }
  const char* sentence;
  // The order matters: each test relies on the earlier ones having failed.
  if (passed == prepared && lowest == 100)
    sentence = "グレート！！全部パーフェクトです。何も言うことはありません。凄い！！";
  else if (passed == prepared && lowest >= 90)
    sentence = "全部合格おめでとう。全問題９０点以上とはなかなかやりますね。";
  else if (passed == prepared)
    sentence = "全部合格おめでとう。更に高い得点を目指して頑張って下さい。";
  else if (passed == 0 && tried > 0)
    sentence = "残念、合格を目指して頑張って下さい。道のりは遠いぞ！！";
  else if (passed == 0)
    sentence = "合格を目指して頑張って下さい。道のりは遠いぞ！！";
  else
    sentence = "合格おめでとう。まだ合格していない問題がありますので頑張って下さい。";
  return pf::Sjis(sentence);
}

}  // namespace cai
