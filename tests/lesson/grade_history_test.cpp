// What the grade records of a student and course add up to: per-question wins and losses, the
// questions missed last time, the grade history window, the running score on the key line, the
// course's percentages and mark; appending with at most five records per course; the charts
// drawn on the graphics plane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/work_area.h"
#include "lesson/grade_charts.h"
#include "lesson/grade_history.h"
#include "lesson/grade_table.h"
#include "platform/sjis.h"
#include "tests/drill/drill_run.h"
#include "tests/support/headless_session.h"

namespace {

cai::GradeRecord Record(
    const std::string& date, const std::string& results, const std::string& id = "01") {
  cai::GradeRecord r;
  r.SetName("Taro");
  r.SetId(id);
  r.SetDate(date);
  r.SetStartTime("10:00:00");
  r.SetEndTime("10:05:00");
  r.SetResults(results);
  return r;
}

TEST(GradeHistory, WinsAndLossesCountOverAllRecordsTheWrongListOverTheLatest) {
  // Five records of a 20-question course, each answering every question.
  std::vector<cai::GradeRecord> records;
  const char* results[] = {"oooooooooooooooooooo", "xxxxxxxxxxoooooooooo", "oxoxoxoxoxoxoxoxoxox",
      "oooooooooooooooooooo", "ooxooooooooooooooxoo"};
  for (int i = 0; i < 5; ++i)
    records.push_back(Record("2026.05.0" + std::to_string(i + 1), results[i]));
  cai::GradeHistory h = cai::GradeHistory::FromRecords(records);
  ASSERT_TRUE(h.exists);
  for (int q = 0; q < 20; ++q) EXPECT_EQ(h.wins[q] + h.losses[q], 5) << q;
  EXPECT_EQ(h.wins[0], 4);
  EXPECT_EQ(h.losses[1], 2);
  EXPECT_EQ(h.wins[20] + h.losses[20], 0) << "not asked";
  EXPECT_EQ(h.wrongList, (std::vector<int>{2, 17}));
  EXPECT_TRUE(h.wrong[2]);
  EXPECT_FALSE(h.wrong[1]) << "missed earlier, right in the latest record";

  ASSERT_EQ(h.windowLines.size(), 12u);
  EXPECT_EQ(h.windowLines[10],
      "5\x86\xA4"
      "26.05.05 10:00:00 ooxooooooooooooooxoo" +
          std::string(30, ' '));
  EXPECT_EQ(h.windowLines[11], std::string(71, ' '));
  // Result 10 stands under the 0 of "10" in the ruler.
  EXPECT_EQ(h.windowLines[0].find("10") + 1, h.windowLines[10].find("ooxo") + 9);
}

TEST(GradeHistory, NoRecordsNoHistory) {
  cai::GradeHistory h = cai::GradeHistory::FromRecords({});
  EXPECT_FALSE(h.exists);
  EXPECT_TRUE(h.wrongList.empty());
}

TEST(GradeHistory, RunningScoreLabels) {
  EXPECT_EQ(pf::SjisToUtf8(cai::RunningScoreLabels(3, 1)),
      "成 績  3勝  1敗勝 率  75%" + std::string(15, ' ') + "成 績ﾋﾝﾄ  ");
  EXPECT_EQ(
      pf::SjisToUtf8(cai::RunningScoreLabels(0, 0)).rfind("成 績  0勝  0敗勝 率   0%", 0), 0u);
  EXPECT_EQ(cai::RunningScoreLabels(100, 0).size(), 50u);
}

TEST(GradeHistory, CourseScoresAndMark) {
  struct Case {
    std::vector<std::string> results;  // oldest first
    int passMark;
    std::vector<int> scores;
    int mark;
  };
  const Case cases[] = {
      {{"ooox"}, 75, {75}, cai::CourseScores::kPassed},  // equal to the pass mark
      {{"oooo", "ooxx"}, 80, {100, 50}, cai::CourseScores::kFailed},
      {{"   "}, 60, {0}, cai::CourseScores::kFailed},  // nothing judged: 0
      {{"x", "o", "o", "o", "o", "o", "ox"}, 50, {100, 100, 100, 100, 50},
          cai::CourseScores::kPassed},
      {{}, 80, {}, cai::CourseScores::kNotTried},
  };
  for (const Case& c : cases) {
    std::vector<cai::GradeRecord> records;
    for (const std::string& r : c.results) records.push_back(Record("2026.05.01", r));
    cai::CourseScores s = cai::CourseScoresOf(records, c.passMark);
    EXPECT_EQ(s.mark, c.mark) << c.results.size();
    ASSERT_EQ(s.count, static_cast<int>(c.scores.size()));
    for (size_t k = 0; k < c.scores.size(); ++k) EXPECT_EQ(s.scores[k], c.scores[k]) << k;
  }
}

TEST(GradeTable, AppendKeepsFiveRecordsPerStudentAndCourse) {
  drill_test::TempDir dir;
  DbArea* area = cai::GradeOpenTable(dir / "SEITODB.DBF", dir / "SEITODB.NDX");
  ASSERT_NE(area, nullptr);
  cai::GradeAppend(area, Record("2026.04.01", "o", "02"));
  for (int day = 1; day <= 7; ++day)
    cai::GradeAppend(area, Record("2026.05.0" + std::to_string(day), "o"));
  auto course1 = cai::GradeOfCourse(area, "Taro", "01");
  ASSERT_EQ(course1.size(), 5u);
  EXPECT_EQ(course1.front().Date(), "2026.05.03");
  EXPECT_EQ(course1.back().Date(), "2026.05.07");
  EXPECT_EQ(cai::GradeOfCourse(area, "Taro", "02").size(), 1u);
  EXPECT_EQ(cai::GradeRemoveStudent(area, "Taro"), 6);
  EXPECT_EQ(DbRecCount(area), 0u);
  DbClose(area);
}

TEST(GradeCharts, LatestResultsGrowToTheirColourAgainstThePassLine) {
  testing_support::HeadlessSession screen("");  // the first page's key wait ends the script
  cai::GradeChartInput input;
  input.studentName = "Taro";
  input.passMark = 60;
  input.summary = pf::Sjis("合格おめでとう。");
  input.courses[0] = {pf::Sjis("英文法：動詞"), {cai::CourseScores::kPassed, 1, {70}}};
  input.courses[1] = {pf::Sjis("英単語：意味"), {cai::CourseScores::kNotTried, 0, {}}};
  input.courses[2] = {pf::Sjis("英文和訳です"), {cai::CourseScores::kFailed, 2, {80, 40}}};
  EXPECT_THROW(cai::ShowGradeCharts(input), testing_support::ScriptEnded);
  const pf::GraphicsPlane& g = screen.CurrentMachine().graphics;
  EXPECT_TRUE(g.shown);
  EXPECT_FALSE(screen.CurrentMachine().fkeyLineShown);
  // Slot 0 (x 120..168): passed, blue up to 271 - 2 * 70; slot 1 is the third course (the
  // untried one is not drawn): failed, red up to 271 - 2 * 40.
  EXPECT_EQ(g.Get(150, 271 - 140 + 1), 1);
  EXPECT_EQ(g.Get(150, 250), 1);
  EXPECT_NE(g.Get(150, 271 - 140 - 2), 1);
  EXPECT_EQ(g.Get(210, 271 - 80 + 1), 2);
  EXPECT_NE(g.Get(210, 271 - 80 - 2), 2);
  EXPECT_EQ(g.Get(260, 270), 0) << "no bar in slot 2";
  EXPECT_EQ(g.Get(400, 271 - 120), 7) << "the pass line";
  EXPECT_EQ(g.Get(112, 200), 7) << "the axis";
}

}  // namespace
