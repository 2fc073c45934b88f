// Scoring a completed lesson: the truncated percentage, pass or fail, the lines of the result
// box, the course's five recent scores and its mark; and the sentence that sums up all courses.
#include "lesson/score_report.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "platform/sjis.h"

namespace {

// One lesson result with the course's scores before and after it. The message and the score line
// are the first and third lines of the result box.
struct ScoreCase {
  const char* name;
  int questions, correct, passMark;
  // When false, the new score still enters the list but the course's mark does not change.
  bool recording;
  cai::CourseScores before;
  int percentage;
  const char* message;  // UTF-8
  const char* scoreLine;
  cai::CourseScores after;
};
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

// The list runs from the oldest score to the latest and must not be longer than the scores array,
// because the loop does not check it.
cai::CourseScores Scores(int mark, std::vector<int> list) {
  cai::CourseScores s;
  s.mark = mark;
  s.count = static_cast<int>(list.size());
  for (size_t i = 0; i < list.size(); ++i) s.scores[i] = list[i];
  return s;
}

constexpr int kNone = cai::CourseScores::kNotTried;
constexpr int kPass = cai::CourseScores::kPassed;
constexpr int kFail = cai::CourseScores::kFailed;

class Scoring : public testing::TestWithParam<ScoreCase> {};

TEST_P(Scoring, ResultBoxAndCourseScores) {
  const ScoreCase& c = GetParam();
  cai::CourseScores scores = c.before;
  cai::ScoreResult r = cai::ScoreLesson({c.questions, c.correct, c.passMark, c.recording}, scores);
  EXPECT_EQ(r.percentage, c.percentage);
  EXPECT_EQ(pf::SjisToUtf8(r.lines[0]), c.message);
  EXPECT_EQ(r.lines[1], " ");
  EXPECT_EQ(pf::SjisToUtf8(r.lines[2]), c.scoreLine);
  EXPECT_EQ(scores.mark, c.after.mark);
  EXPECT_EQ(scores.count, c.after.count);
  for (int k = 0; k < c.after.count; ++k) EXPECT_EQ(scores.scores[k], c.after.scores[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, Scoring,
    testing::Values(ScoreCase{"SevenOfNineFails", 9, 7, 80, true, Scores(kNone, {}), 77,
                        "残念、不合格です。もう一度トライ！！",
                        " 9問中7問正解です。正解率は、77%です。", Scores(kFail, {77})},
        ScoreCase{"TwoOfThreeTruncates", 3, 2, 60, true, Scores(kNone, {}), 66,
            "おめでとう！！合格です。", " 3問中2問正解です。正解率は、66%です。",
            Scores(kPass, {66})},
        ScoreCase{"PerfectAtPassMark100", 10, 10, 100, true, Scores(kFail, {50}), 100,
            "おめでとう！！パーフェクトです。", " 10問中10問正解です。正解率は、100%です。",
            Scores(kPass, {50, 100})},
        ScoreCase{"ExactlyThePassMarkPasses", 5, 4, 80, true, Scores(kNone, {}), 80,
            "おめでとう！！合格です。", " 5問中4問正解です。正解率は、80%です。",
            Scores(kPass, {80})},
        ScoreCase{"SixthLessonDropsTheOldest", 4, 1, 80, true, Scores(kPass, {10, 20, 30, 40, 50}),
            25, "残念、不合格です。もう一度トライ！！", " 4問中1問正解です。正解率は、25%です。",
            Scores(kFail, {20, 30, 40, 50, 25})},
        ScoreCase{"WithoutRecordingTheMarkStays", 2, 2, 80, false, Scores(kFail, {0}), 100,
            "おめでとう！！パーフェクトです。", " 2問中2問正解です。正解率は、100%です。",
            Scores(kFail, {0, 100})},
        ScoreCase{"NoneCorrect", 100, 0, 60, true, Scores(kNone, {}), 0,
            "残念、不合格です。もう一度トライ！！", " 100問中0問正解です。正解率は、0%です。",
            Scores(kFail, {0})}),
    [](const testing::TestParamInfo<ScoreCase>& info) { return std::string(info.param.name); });

struct SummaryCase {
  const char* name;
  // Order does not matter to the sentence in these cases; what counts is how many courses are
  // recorded, prepared, tried and passed.
  std::vector<cai::CourseSummary> courses;
  int passMark;
  const char* sentence;
};
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

// A course that records grades, is prepared, and has this mark and latest score.
cai::CourseSummary Recorded(int mark, int latest) { return {true, true, mark, latest}; }

class Summary : public testing::TestWithParam<SummaryCase> {};

// Several descriptions can fit the same courses, since all perfect is also all passed, so the
// sentence depends on the stricter one being tested first.
TEST_P(Summary, FirstMatchingSentence) {
  const SummaryCase& c = GetParam();
  EXPECT_EQ(pf::SjisToUtf8(cai::SummarySentence(c.courses, c.passMark)), c.sentence);
}

INSTANTIATE_TEST_SUITE_P(Cases, Summary,
    testing::Values(SummaryCase{"AllPerfect", {Recorded(kPass, 100), Recorded(kPass, 100)}, 80,
                        "グレート！！全部パーフェクトです。何も言うことはありません。凄い！！"},
        SummaryCase{"AllPassedAtNinetyOrMore", {Recorded(kPass, 100), Recorded(kPass, 90)}, 80,
            "全部合格おめでとう。全問題９０点以上とはなかなかやりますね。"},
        SummaryCase{"AllPassed", {Recorded(kPass, 100), Recorded(kPass, 85)}, 80,
            "全部合格おめでとう。更に高い得点を目指して頑張って下さい。"},
        SummaryCase{"NonePassedSomeTried", {Recorded(kFail, 50), Recorded(kNone, 0)}, 80,
            "残念、合格を目指して頑張って下さい。道のりは遠いぞ！！"},
        SummaryCase{"NoneTried", {Recorded(kNone, 0), Recorded(kNone, 0)}, 80,
            "合格を目指して頑張って下さい。道のりは遠いぞ！！"},
        SummaryCase{"SomePassed", {Recorded(kPass, 90), Recorded(kFail, 40)}, 80,
            "合格おめでとう。まだ合格していない問題がありますので頑張って下さい。"},
        // Courses that record nothing do not count, even when they would spoil the result.
        SummaryCase{"UnrecordedCoursesIgnored", {Recorded(kPass, 100), {false, true, kFail, 10}},
            80, "グレート！！全部パーフェクトです。何も言うことはありません。凄い！！"},
        // An unprepared course that records grades lowers nothing but is not counted prepared:
        // passed (1) is then more than prepared (0), which is no "all passed".
        SummaryCase{"PassedWithoutProblemFile", {{true, false, kPass, 100}}, 80,
            "合格おめでとう。まだ合格していない問題がありますので頑張って下さい。"},
        // The pass mark decides "passed", not the stored mark.
        SummaryCase{"PassMarkDecides", {Recorded(kPass, 70)}, 60,
            "全部合格おめでとう。更に高い得点を目指して頑張って下さい。"}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

}  // namespace
