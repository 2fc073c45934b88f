// Whole lessons run in-process on a headless screen, with course files the tests write: the
// pass mark, multiple choice under a fixed clock, the rows of question text, the translation
// step, the result box, pictures, and a course whose files are missing.
#include "lesson/lesson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/work_area.h"
#include "lesson/grade_table.h"
#include "tests/lesson/course_writer.h"
#include "tests/lesson/lesson_session.h"

using cai::LessonEnd;
using lesson_test::LessonSession;
using lesson_test::LessonStopped;
using lesson_test::ReportOf;
using testing_support::ScriptEnded;

namespace {

constexpr const char* kClock = "2026-03-04 09:10:11";

// A lesson on a course written to a fresh directory.
struct CourseRun {
  drill_test::TempDir dir;
  LessonSession session;
  cai::Lesson lesson;

  CourseRun(cai::QuestionType type, const std::vector<std::string>& lines,
      const std::string& script, cai::LessonSettings settings = FixedPassMark())
      : session(script, settings, lesson_test::ClockAt(kClock)),
        lesson((Configure(type, lines), session.Context())) {}

  static cai::LessonSettings FixedPassMark() {
    cai::LessonSettings s;
    s.passMarkGiven = true;
    s.passMark = 60;
    s.maxMisses = 1;
    return s;
  }

  void Configure(cai::QuestionType type, const std::vector<std::string>& lines) {
    lesson_test::WriteCourse(dir.Path(), "COURSE", lines);
    session.Context().problemDirectory = dir.Path();
    session.Context().baseName = "COURSE";
    session.Context().type = type;
  }

  std::string Row(int row) const { return session.Row(row); }
};

// Three typed-answer questions: "one", "two", "three".
std::vector<std::string> ThreeWords() {
  return {"4.00", "NO=TEST", "first", "@", "one", "#", "second", "@", "two", "#", "third", "@",
      "three", "#"};
}

TEST(Lesson, MissingFilesStartNothing) {
  drill_test::TempDir dir;
  LessonSession session("");
  session.Context().problemDirectory = dir.Path();
  session.Context().baseName = "NONE";
  EXPECT_EQ(cai::Lesson(session.Context()).Run(), LessonEnd::kNotStarted);

  // A problem file without its index starts nothing either.
  drill_test::WriteProblemFile(dir / "HALF.PV2", {"4.00", "q", "@", "a", "#"});
  session.Context().baseName = "HALF";
  EXPECT_EQ(cai::Lesson(session.Context()).Run(), LessonEnd::kNotStarted);
}

TEST(Lesson, DifficultyMenuSetsThePassMark) {
  cai::LessonSettings settings;  // no configured pass mark
  // Third line (80 %), then the first question waits.
  CourseRun run(cai::kTypedAnswer, ThreeWords(), "DOWN\nDOWN\nRET\n", settings);
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.lesson.State().passMark, 80);
  EXPECT_EQ(run.session.Context().settings.passMark, 80) << "kept for the rest of the run";
  EXPECT_NE(run.Row(3).find("【問 題 No.  1】"), std::string::npos);
}

TEST(Lesson, DifficultyMenuCancelledAbandons) {
  cai::LessonSettings settings;
  CourseRun run(cai::kTypedAnswer, ThreeWords(), "ESC\n", settings);
  EXPECT_EQ(run.lesson.Run(), LessonEnd::kAbandoned);
}

TEST(Lesson, ConfiguredPassMarkShowsNoMenu) {
  CourseRun run(cai::kTypedAnswer, ThreeWords(), "");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.session.FindRow("難易度を決めて下さい"), 0);
  EXPECT_EQ(run.lesson.State().passMark, 60);
}

TEST(Lesson, QuestionScreen) {
  CourseRun run(cai::kTypedAnswer, ThreeWords(), "\"one\"\nRET\nRET\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);  // waits in question 2
  std::string rules;
  for (int i = 0; i < 32; ++i) rules += "━";
  EXPECT_EQ(run.Row(3), "【問 題 No.  2】" + rules);
  EXPECT_EQ(run.session.Screen().AttrAt(1, 3), 0xE1);
  EXPECT_EQ(run.Row(5), "second");
  EXPECT_EQ(run.session.Screen().AttrAt(1, 5), 0x81) << "question colour: green";
  EXPECT_EQ(run.lesson.State().results.substr(0, 3), "o  ");
  EXPECT_EQ(run.lesson.State().correctCount, 1);
  // F10 carries the lesson's label.
  EXPECT_NE(run.session.Row(25).find("ﾋﾝﾄ"), std::string::npos);
}

TEST(Lesson, ResultBoxAfterTheLastQuestion) {
  struct Case {
    std::string script;
    const char* message;
    const char* scoreLine;
    int mark;
  };
  const Case cases[] = {
      {"\"one\"\nRET\nRET\n\"no\"\nRET\nRET\nRET\n\"three\"\nRET\nRET\n",
          "おめでとう！！合格です。", " 3問中2問正解です。正解率は、66%です。",
          cai::CourseScores::kPassed},
      {"\"no\"\nRET\nRET\nRET\n\"no\"\nRET\nRET\nRET\n\"three\"\nRET\nRET\n",
          "残念、不合格です。もう一度トライ！！", " 3問中1問正解です。正解率は、33%です。",
          cai::CourseScores::kFailed},
      {"\"one\"\nRET\nRET\n\"two\"\nRET\nRET\n\"three\"\nRET\nRET\n",
          "おめでとう！！パーフェクトです。", " 3問中3問正解です。正解率は、100%です。",
          cai::CourseScores::kPassed},
  };
  for (const Case& c : cases) {
    CourseRun run(cai::kTypedAnswer, ThreeWords(), c.script);
    run.session.Context().recording = true;
    EXPECT_THROW(run.lesson.Run(), ScriptEnded);  // the result box waits for its key
    int title = run.session.FindRow("何かキーを押して下さい");
    ASSERT_NE(title, 0) << c.message;
    EXPECT_NE(run.Row(title + 1).find(c.message), std::string::npos);
    EXPECT_NE(run.Row(title + 3).find(c.scoreLine), std::string::npos);
    EXPECT_EQ(run.session.Scores().mark, c.mark);
  }
}

TEST(Lesson, CompletedLessonReturns) {
  CourseRun run(cai::kTypedAnswer, ThreeWords(),
      "\"one\"\nRET\nRET\n\"two\"\nRET\nRET\n\"three\"\nRET\nRET\nRET\n");
  EXPECT_EQ(run.lesson.Run(), LessonEnd::kCompleted);
  EXPECT_EQ(run.lesson.State().questionNumber, 3);
  EXPECT_EQ(run.session.Scores().count, 1);
  EXPECT_EQ(run.session.Scores().scores[0], 100);
  EXPECT_EQ(run.session.Scores().mark, cai::CourseScores::kNotTried) << "recording is off";
}

TEST(Lesson, QuitAbandonsWithoutResult) {
  CourseRun run(cai::kTypedAnswer, ThreeWords(), "\"one\"\nRET\nRET\nESC\nRET\n");
  EXPECT_EQ(run.lesson.Run(), LessonEnd::kAbandoned);
  EXPECT_EQ(run.session.Scores().count, 0);
}

TEST(Lesson, TypedAnswerWithoutHints) {
  CourseRun run(cai::kTypedAnswer, ThreeWords(), "F10\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);  // inside the hint window
  int title = run.session.FindRow("Ｆ・１０を押して下さい");
  ASSERT_NE(title, 0);
  EXPECT_NE(run.Row(title + 1).find("残念　ヒントはありません！！"), std::string::npos);
}

TEST(Lesson, FileWithoutQuestionsEndsWithoutResult) {
  CourseRun run(cai::kTypedAnswer, {"4.00"}, "");
  EXPECT_EQ(run.lesson.Run(), LessonEnd::kAbandoned);
  EXPECT_EQ(run.session.Scores().count, 0);
  EXPECT_EQ(run.session.FindRow("何かキーを押して下さい"), 0);
}

// A typed-answer question of n text lines.
std::vector<std::string> TallQuestion(int textLines) {
  std::vector<std::string> lines{"4.00"};
  for (int i = 1; i <= textLines; ++i) lines.push_back("text line " + std::to_string(i));
  for (const char* l : {"@", "answer", "#"}) lines.push_back(l);
  return lines;
}

TEST(Lesson, TwentyTextLinesFitDownToRow24) {
  CourseRun run(cai::kTypedAnswer, TallQuestion(20), "");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
}

TEST(Lesson, TheTwentyFirstTextLineStopsTheProgram) {
  CourseRun run(cai::kTypedAnswer, TallQuestion(21), "");
  LessonStopped e = ReportOf([&] { run.lesson.Run(); });
  EXPECT_STREQ(e.what(), "問題の表示行が２４を越えています\n");
  EXPECT_TRUE(e.withLine);
  EXPECT_EQ(e.lineNumber, 22);  // the version line, then 21 text lines
  EXPECT_EQ(e.line, "text line 21");
}

TEST(Lesson, AfterTheReviewOfMissedQuestionsErrorsNameTheTrueLine) {
  // The latest record missed question 1: the mode menu (" 初めからする") and the review list
  // (ESC) come first; the lesson then reads the file from its beginning again.
  CourseRun run(cai::kTypedAnswer, TallQuestion(21), "RET\nESC\n");
  DbArea* grades = cai::GradeOpenTable(run.dir / "SEITODB.DBF", run.dir / "SEITODB.NDX");
  ASSERT_NE(grades, nullptr);
  cai::GradeRecord missed;
  missed.SetName("Taro");
  missed.SetId("01");
  missed.SetResults("x");
  cai::GradeAppend(grades, missed);
  cai::LessonContext& context = run.session.Context();
  context.recording = true;
  context.grades = grades;
  context.studentName = "Taro";
  LessonStopped e = ReportOf([&] { run.lesson.Run(); });
  EXPECT_EQ(e.lineNumber, 22);  // the version line, then 21 text lines
  EXPECT_EQ(e.line, "text line 21");
  DbClose(grades);
}

TEST(Lesson, CommandLinesAreNotPrinted) {
  // A music command between the text lines; with music off it only has its parameters checked.
  cai::LessonSettings settings = CourseRun::FixedPassMark();
  settings.music = false;
  CourseRun run(
      cai::kTypedAnswer, {"4.00", "above", "%M CDE", "below", "@", "a", "#"}, "", settings);
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.Row(5), "above");
  EXPECT_EQ(run.Row(6), "below");
}

TEST(Lesson, BadMusicCommandIsReportedWithItsLine) {
  CourseRun run(cai::kTypedAnswer, {"4.00", "text", "%m C D", "@", "a", "#"}, "");
  LessonStopped e = ReportOf([&] { run.lesson.Run(); });
  EXPECT_STREQ(e.what(), "パラメーターの数が違います\n");
  EXPECT_EQ(e.lineNumber, 3);
  EXPECT_EQ(e.line, "%m C D");
}

std::vector<std::string> TranslationCourse() {
  return {"4.00", "Translate: I am a student.", "?", "a hint", "@", "私は学生です。",
      "(学生 = student)", "^", "other", "#"};
}

TEST(Lesson, TranslationWaitShowsHintsOnF10) {
  CourseRun run(cai::kTranslation, TranslationCourse(), "F10\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);  // inside the hint window
  int title = run.session.FindRow("Ｆ・１０を押して下さい");
  ASSERT_NE(title, 0);
  EXPECT_NE(run.Row(title + 1).find("a hint"), std::string::npos);
}

TEST(Lesson, TranslationShowsTheModelAnswer) {
  // A key closes the hint window, Return ends the wait; the self-grading field then waits.
  CourseRun run(cai::kTranslation, TranslationCourse(), "F10\nRET\nRET\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  std::string rules;
  for (int i = 0; i < 35; ++i) rules += "━";
  int header = run.session.FindRow("【正　解】");
  ASSERT_NE(header, 0);
  EXPECT_EQ(run.Row(header), "【正　解】" + rules) << "written over the prompt";
  // Alternative 0 only, after the row the full-width header wrapped into.
  EXPECT_EQ(run.Row(header + 2), "私は学生です。");
  EXPECT_EQ(run.Row(header + 3), "(学生 = student)");
  EXPECT_EQ(run.session.FindRow("other"), 0);
  EXPECT_NE(run.session.FindRow("正解なら 1 を、不正解なら 2 を入力して下さい。"), 0);
}

TEST(Lesson, TranslationGradedByTheStudent) {
  for (const char* typed : {"1", "2"}) {
    CourseRun run(
        cai::kTranslation, TranslationCourse(), std::string("RET\n\"") + typed + "\"\nRET\n");
    EXPECT_THROW(run.lesson.Run(), ScriptEnded);  // in the result box
    EXPECT_EQ(run.lesson.State().results[0], typed[0] == '1' ? 'o' : 'x');
    EXPECT_EQ(run.session.FindRow("(^_^)正解です(^_^)"), 0) << "no message window";
  }
}

}  // namespace
