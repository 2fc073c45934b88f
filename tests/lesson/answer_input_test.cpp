// Answer input: how typed answers are judged against a question's alternatives, typed through
// the real input field on a headless screen, and the self-grading of translations.
#include "lesson/answer_input.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "tests/lesson/lesson_session.h"

using cai::AnswerOutcome;
using lesson_test::LessonSession;

namespace {

// An answer set from the answer block of a record: lines, "^" between alternatives.
cai::AnswerSet AnswersOf(const std::vector<std::string>& block) {
  cai::AnswerSet set;
  set.Clear();
  for (const std::string& line : block) {
    if (line == "^")
      set.StartNextAlternative();
    else
      set.AddLine(line);
  }
  return set;
}

// A key script that types each line and submits it, then closes every window that follows.
std::string Typing(const std::vector<std::string>& lines) {
  std::string script;
  for (const std::string& line : lines) script += "\"" + line + "\"\nRET\n";
  return script + "RET\nRET\nRET\n";
}

struct JudgeCase {
  const char* name;
  std::vector<std::string> answerBlock;
  std::vector<std::string> typed;  // one submission per answer line
  AnswerOutcome expected;
};
void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

class AnswerJudging : public testing::TestWithParam<JudgeCase> {};

TEST_P(AnswerJudging, OneMissAllowed) {
  const JudgeCase& c = GetParam();
  cai::LessonSettings settings;
  settings.maxMisses = 1;  // the first wrong submission of a line decides
  LessonSession lesson(Typing(c.typed), settings);
  cai::AnswerSet answers = AnswersOf(c.answerBlock);
  cai::QuestionAnswers question;
  question.answers = &answers;
  question.lineCount = answers.LineCount();
  question.answerWindow = c.answerBlock;
  question.hintWindow = {"-"};
  cai::AnswerInput input(lesson.Context());
  EXPECT_EQ(input.TypedAnswer(question), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerJudging,
    testing::Values(
        JudgeCase{"SpacesAroundAreIgnored", {"went"}, {"  went "}, AnswerOutcome::kCorrect},
        JudgeCase{"CaseCounts", {"went"}, {"Went"}, AnswerOutcome::kWrong},
        JudgeCase{"InteriorSpacesCount", {"I am here"}, {"I  am here"}, AnswerOutcome::kWrong},
        JudgeCase{"InteriorSpacesAsStored", {"I am here"}, {"I am here"}, AnswerOutcome::kCorrect},
        JudgeCase{"SecondAlternative", {"went", "^", "gone"}, {"gone"}, AnswerOutcome::kCorrect},
        JudgeCase{"ThirdAlternative", {"a", "^", "b", "^", "c", "^", "d"}, {"c"},
            AnswerOutcome::kCorrect},
        JudgeCase{"FourthAlternativeRefused", {"a", "^", "b", "^", "c", "^", "d"}, {"d"},
            AnswerOutcome::kWrong},
        JudgeCase{"TwoLinesOfAlternativeOne", {"x one", "x two", "^", "y one", "y two"},
            {"y one", "y two"}, AnswerOutcome::kCorrect},
        JudgeCase{"SecondLineOnlyAgainstTheMatchedAlternative",
            {"x one", "x two", "^", "y one", "y two"}, {"y one", "x two"}, AnswerOutcome::kWrong},
        JudgeCase{"ShorterAlternativeEndsAtOnce", {"x one", "x two", "^", "y"}, {"y"},
            AnswerOutcome::kCorrect},
        JudgeCase{"ChoiceNumber", {"3"}, {"3"}, AnswerOutcome::kCorrect},
        JudgeCase{"ChoiceNumberWithLeadingZero", {"3"}, {"03"}, AnswerOutcome::kWrong}),
    [](const testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

struct GradeCase {
  const char* name;
  const char* typed;
  AnswerOutcome expected;
};
void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.name; }

class SelfGrading : public testing::TestWithParam<GradeCase> {};

TEST_P(SelfGrading, FirstByteDecides) {
  const GradeCase& c = GetParam();
  LessonSession lesson(std::string("\"") + c.typed + "\"\nRET\n");
  cai::AnswerSet answers = AnswersOf({"model answer"});
  cai::QuestionAnswers question;
  question.answers = &answers;
  question.lineCount = 1;
  cai::AnswerInput input(lesson.Context());
  EXPECT_EQ(input.SelfGrade(question), c.expected);
  EXPECT_NE(lesson.FindRow("正解なら 1 を、不正解なら 2 を入力して下さい。"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelfGrading,
    testing::Values(GradeCase{"One", "1", AnswerOutcome::kCorrect},
        GradeCase{"Two", "2", AnswerOutcome::kWrong},
        GradeCase{"SpaceBeforeOne", " 1", AnswerOutcome::kWrong}),
    [](const testing::TestParamInfo<GradeCase>& info) { return std::string(info.param.name); });

cai::QuestionAnswers OneWord(const cai::AnswerSet& answers) {
  cai::QuestionAnswers question;
  question.answers = &answers;
  question.lineCount = 1;
  question.answerWindow = {"went"};
  question.hintWindow = {pf::Sjis("残念　ヒントはありません！！")};
  return question;
}

TEST(AnswerInput, MissesRestartOnEveryLineAndTheTextStaysInTheField) {
  // Two misses allowed: line 1 wrong once then right, line 2 wrong once then right.
  cai::AnswerSet answers = AnswersOf({"one", "two"});
  LessonSession lesson(
      "\"uno\"\nRET\nRET\nBS\nBS\nBS\n\"one\"\nRET\n"
      "\"dos\"\nRET\nRET\nBS\nBS\nBS\n\"two\"\nRET\nRET\n");
  cai::QuestionAnswers question = OneWord(answers);
  question.lineCount = 2;
  cai::AnswerInput input(lesson.Context());
  EXPECT_EQ(input.TypedAnswer(question), AnswerOutcome::kCorrect);
}

// "━" repeated: the two-column rule character as the text dump shows it.
std::string Rules(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "━";
  return text;
}

TEST(AnswerInput, WrongTextStaysInTheFieldAndSoundsFollowTheSetting) {
  cai::AnswerSet answers = AnswersOf({"went"});
  for (bool on : {true, false}) {
    cai::LessonSettings settings;
    settings.answerSound = on;
    // "go" is wrong; the field keeps it, so typing "went" after it submits "gowent": wrong again,
    // and the second miss shows the answer window.
    LessonSession lesson("\"go\"\nRET\nRET\n\"went\"\nRET\nRET\nRET\n", settings);
    cai::AnswerInput input(lesson.Context());
    EXPECT_EQ(input.TypedAnswer(OneWord(answers)), AnswerOutcome::kWrong);
    EXPECT_EQ(lesson.Screen().TonesAt(100), on ? 2 : 0) << "the wrong buzz, once per miss";
    EXPECT_EQ(lesson.Screen().TonesAt(800), 0) << "no correct chime";
  }
}

TEST(AnswerInput, CorrectChime) {
  cai::AnswerSet answers = AnswersOf({"went"});
  LessonSession lesson("\"went\"\nRET\nRET\n");
  cai::AnswerInput input(lesson.Context());
  EXPECT_EQ(input.TypedAnswer(OneWord(answers)), AnswerOutcome::kCorrect);
  EXPECT_EQ(lesson.Screen().TonesAt(800), 1);
  EXPECT_EQ(lesson.Screen().TonesAt(100), 0);
}

TEST(AnswerInput, EscapeAsksAndOnlyTheFirstLineQuits) {
  cai::AnswerSet answers = AnswersOf({"went"});
  // ESC, " いやだよ" (down, Return): the edit goes on; ESC, " いいですよ": quit.
  LessonSession lesson("ESC\nDOWN\nRET\nESC\nRET\n");
  cai::AnswerInput input(lesson.Context());
  EXPECT_EQ(input.TypedAnswer(OneWord(answers)), AnswerOutcome::kQuit);
}

TEST(AnswerInput, ScreenOfATwoLineAnswer) {
  cai::AnswerSet answers = AnswersOf({"went", "to school"});
  LessonSession lesson("\"went\"\nRET\n");  // the script ends while the second line waits
  con::GotoXY(1, 5);
  cai::AnswerInput input(lesson.Context());
  cai::QuestionAnswers question = OneWord(answers);
  question.lineCount = 2;
  EXPECT_THROW(input.TypedAnswer(question), testing_support::ScriptEnded);
  // The header after a line end fills its row (the cursor wraps), the line end after it leaves
  // a blank row; then a field and its row of "~" for each answer line.
  EXPECT_EQ(lesson.Row(6), "【解答入力】" + Rules(34));
  EXPECT_EQ(lesson.Row(7), "");
  EXPECT_EQ(lesson.Row(8), "went");
  EXPECT_EQ(lesson.Row(9), "~~~~");
  EXPECT_EQ(lesson.Row(10), "");
  EXPECT_EQ(lesson.Row(11), "~~~~~~~~~");
  EXPECT_EQ(lesson.CurrentMachine().cursorRow, 10 - 1) << "the second field is on row 10";
  EXPECT_EQ(lesson.Screen().AttrAt(1, 6), 0xE1) << "header in white";
}

TEST(AnswerInput, NoUnderlineWhenSwitchedOff) {
  cai::AnswerSet answers = AnswersOf({"went"});
  cai::LessonSettings settings;
  settings.answerUnderline = false;
  LessonSession lesson("", settings);
  con::GotoXY(1, 5);
  cai::AnswerInput input(lesson.Context());
  EXPECT_THROW(input.TypedAnswer(OneWord(answers)), testing_support::ScriptEnded);
  EXPECT_EQ(lesson.FindRow("~"), 0);
}

TEST(AnswerInput, HintsOnF10ThenTheEditGoesOn) {
  cai::AnswerSet answers = AnswersOf({"went"});
  LessonSession lesson("F10\n");
  con::GotoXY(1, 5);
  cai::AnswerInput input(lesson.Context());
  cai::QuestionAnswers question = OneWord(answers);
  question.hintWindow = {"first hint", "second hint"};
  EXPECT_THROW(input.TypedAnswer(question), testing_support::ScriptEnded);
  // The script ended inside the hint window: it shows both lines under its title.
  int title = lesson.FindRow("Ｆ・１０を押して下さい");
  ASSERT_NE(title, 0);
  EXPECT_NE(lesson.Row(title + 1).find("first hint"), std::string::npos);
  EXPECT_NE(lesson.Row(title + 2).find("second hint"), std::string::npos);
}

}  // namespace
