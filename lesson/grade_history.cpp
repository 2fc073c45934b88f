#include "lesson/grade_history.h"

#include <cstdio>

#include "lesson/grade_table.h"
#include "lesson/message_window.h"
#include "lesson/ruled_header.h"
#include "platform/sjis.h"

namespace cai {
namespace {

constexpr int kHistoryWindowColour = 2;
constexpr size_t kResultsPerLine = 50;

std::string FirstResultLine(int i, const GradeRecord& record) {
  std::string date = record.Date().substr(2);  // the year in two digits
  return std::to_string(i) + kVerticalRuleCharacter + date + " " + record.StartTime() + " " +
         record.Results().substr(0, kResultsPerLine);
}

std::string SecondResultLine(const GradeRecord& record) {
  // The indent equals the first line's prefix for a one-digit number: 1 + 2 for the rule + 8 + 1 +
  // 8 + 1 = 21.
  return std::string(21, ' ') + record.Results().substr(kResultsPerLine);
}

void CountResults(const std::string& results, GradeHistory& history) {
  // Wins and losses add up over the calls, while wrong and wrongList are rebuilt, so they describe
  // only the last record passed in.
  history.wrongList.clear();
  for (size_t j = 0; j < kGradeResultBytes; ++j) {
    history.wrong[j] = results[j] == 'x';
    if (results[j] == 'o') ++history.wins[j];
    if (results[j] == 'x') {
      ++history.losses[j];
      history.wrongList.push_back(static_cast<int>(j));
    }
  }
}

}  // namespace

GradeHistory GradeHistory::FromRecords(const std::vector<GradeRecord>& records) {
  GradeHistory history;
  if (records.empty()) return history;
  history.exists = true;
  history.windowLines = {"                             10        20        30        40        50",
      pf::Sjis("    日  付　 時  間　123456789 123456789 123456789 123456789 123456789  ")};
  int i = 0;
  for (const GradeRecord& record : records) {
    history.windowLines.push_back(FirstResultLine(++i, record));
    history.windowLines.push_back(SecondResultLine(record));
    CountResults(record.Results(), history);
  }
  return history;
}

GradeHistory GradeHistory::Load(DbArea* grades, const std::string& name, const std::string& id) {
  return FromRecords(GradeLatestOfCourse(grades, name, id));
}

std::string RunningScoreLabels(int wins, int losses) {
  int rate = wins + losses == 0 ? 0 : 100 * wins / (wins + losses);
  char score[64];
  std::snprintf(
      score, sizeof score, pf::Sjis("成 績%3d勝%3d敗勝 率%4d%%").c_str(), wins, losses, rate);
  std::string labels = std::string(40, ' ') + pf::Sjis("成 績ﾋﾝﾄ  ");
  std::string text(score);
  text.resize(25, ' ');
  return labels.replace(0, 25, text);
}

void ShowGradeHistory(const GradeHistory& history, Mwindow& window, Crt& crt, int colourFlag) {
  ShowLinesCentred(history.windowLines, kHistoryWindowColour, window, crt, colourFlag);
}

CourseScores CourseScoresOf(const std::vector<GradeRecord>& records, int passMark) {
  CourseScores scores;
  size_t first =
      records.size() > CourseScores::kMaxScores ? records.size() - CourseScores::kMaxScores : 0;
  for (size_t k = first; k < records.size(); ++k)
    scores.scores[static_cast<size_t>(scores.count++)] = ResultPercentage(records[k].Results());
  if (scores.count > 0)
    scores.mark = scores.scores[static_cast<size_t>(scores.count - 1)] < passMark
                      ? CourseScores::kFailed
                      : CourseScores::kPassed;
  return scores;
}

}  // namespace cai
