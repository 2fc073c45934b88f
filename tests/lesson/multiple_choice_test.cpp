// Multiple choice under a fixed clock: the options and the accepted number follow from the
// lesson's random generator, which this test runs on its own from the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "tests/lesson/course_writer.h"
#include "tests/lesson/lesson_session.h"

using lesson_test::LessonSession;
using testing_support::ScriptEnded;

namespace {

// Both the lesson's clock and the seed of this test's generator come from this string, so the two
// can only agree while both use it.
constexpr const char* kClock = "2026-03-04 09:10:11";

// The generator as the lesson documents it, written out again here.
struct Generator {
  uint32_t state;
  // Steps the state modulo 2^32 and scales 15 of its upper bits to 0..n-1. With n = 6 and bits of
  // 16384 the result is 6 * 16384 / 32768 = 3. Every call advances the state, so the number of
  // calls matters as much as their results.
  int Below(int n) {
    state = state * 22695477u + 1u;
    return n * static_cast<int>((state >> 16) & 0x7FFF) / 32768;
  }
};

Generator SeededFromTheClock() {
  long long seconds = pf::ParseClockStart(kClock);
  // Only the low 16 bits of the seconds enter the seed.
  return Generator{static_cast<uint32_t>(seconds) & 0xFFFF};
}

struct Expected {
  std::vector<int> questionAt;  // 1-based question numbers in display order
  // 1-based place of the question's own answer among the options, the number a learner has to
  // type; 0 until Draw finds it.
  int correct = 0;
};

// Options of question q among `count` questions, `shown` of them.
Expected Draw(Generator& g, int q, int count, int shown) {
  // The question's own answer takes slot 0, which is how the second loop recognises the correct
  // option. The slots hold 0-based question numbers.
  std::vector<int> options{q - 1};
  while (static_cast<int>(options.size()) < shown) {
    int d = g.Below(count);
    // A duplicate is thrown away but has still used up a draw, as it must in the lesson too, or
    // all later draws would differ. The loop can only end if shown is not larger than count.
    if (std::find(options.begin(), options.end(), d) == options.end()) options.push_back(d);
  }
  Expected e;
  std::vector<int> used;
  for (int position = 1; position <= shown; ++position) {
    int o;
    // Second stage, which shuffles the slots: a slot that is already placed is drawn again. For q
    // = 2, options {1, 4, 0, 5} and slots drawn as 2, 0, 3, 1 the result is questionAt {1, 2, 6,
    // 5} and correct = 2.
    do o = g.Below(shown);
    while (std::find(used.begin(), used.end(), o) != used.end());
    used.push_back(o);
    e.questionAt.push_back(options[o] + 1);
    if (o == 0) e.correct = position;
  }
  return e;
}

// n questions "question k" with the answer texts given.
std::vector<std::string> ChoiceCourse(const std::vector<std::string>& answers) {
  std::vector<std::string> lines{"4.00", "NO=CHOICE"};
  for (size_t k = 0; k < answers.size(); ++k) {
    for (const std::string& l :
        {"question " + std::to_string(k + 1), std::string("@"), answers[k], std::string("#")})
      lines.push_back(l);
  }
  return lines;
}

struct ChoiceRun {
  drill_test::TempDir dir;
  LessonSession session;
  cai::Lesson lesson;

  ChoiceRun(const std::vector<std::string>& answers, int choices, const std::string& script)
      : session(script, Settings(choices), lesson_test::ClockAt(kClock)),
        lesson((Write(answers), session.Context())) {}

  static cai::LessonSettings Settings(int choices) {
    cai::LessonSettings s;
    s.passMarkGiven = true;
    s.choices = choices;
    s.maxMisses = 1;
    return s;
  }
  void Write(const std::vector<std::string>& answers) {
    lesson_test::WriteCourse(dir.Path(), "CHOICE", ChoiceCourse(answers));
    session.Context().problemDirectory = dir.Path();
    session.Context().baseName = "CHOICE";
    session.Context().type = cai::kMultipleChoice;
  }
  // The option rows as printed: from row 9 on, one per option.
  std::vector<std::string> Options(int n) const {
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) rows.push_back(session.Row(9 + i));
    return rows;
  }
};

// Builds the rows the screen should show: the option's position from 1, then the answer of the
// question drawn for that position. The -1 turns the question number back into an index.
std::vector<std::string> OptionRows(const Expected& e, const std::vector<std::string>& answers) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < e.questionAt.size(); ++i)
    rows.push_back(std::to_string(i + 1) + ". " + answers[e.questionAt[i] - 1]);
  return rows;
}

const std::vector<std::string> kSix{"apple", "bread", "cheese", "dates", "eggs", "figs"};

TEST(MultipleChoice, OptionsAndAnswerFollowTheGenerator) {
  // One generator serves both draws, so the second continues from the state the first left behind.
  // A lesson that drew once too often or too seldom in question 1 would show other options in
  // question 2.
  Generator g = SeededFromTheClock();
  Expected first = Draw(g, 1, 6, 4);
  Expected second = Draw(g, 2, 6, 4);
  // Question 1 answered with its number; the lesson then waits in question 2.
  ChoiceRun run(kSix, 4, "\"" + std::to_string(first.correct) + "\"\nRET\nRET\n");
  // Running out of scripted keys is the normal end of these tests; the exception leaves the screen
  // and the lesson's state as they were at that moment, ready to be checked.
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.lesson.State().results[0], 'o');
  EXPECT_EQ(run.session.Row(5), "正しい答の番号を選んで下さい");
  EXPECT_EQ(run.session.Row(7), "question 2");
  EXPECT_EQ(run.Options(4), OptionRows(second, kSix));
  // The four options fill rows 9 to 12, so a fifth would appear here.
  EXPECT_EQ(run.session.Row(13), "") << "four options only";
}

TEST(MultipleChoice, FirstQuestionScreen) {
  Generator g = SeededFromTheClock();
  Expected first = Draw(g, 1, 6, 4);
  // With an empty script the lesson stops at its first wait for a key, with question 1 on the
  // screen.
  ChoiceRun run(kSix, 4, "");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.session.Row(7), "question 1");
  EXPECT_EQ(run.Options(4), OptionRows(first, kSix));
}

TEST(MultipleChoice, AnyOtherNumberIsWrong) {
  Generator g = SeededFromTheClock();
  Expected first = Draw(g, 1, 6, 4);
  // Picks the next option number and wraps round, so it stays within 1..4 and never equals the
  // correct one: 2 gives 3, and 4 gives 1.
  int wrong = first.correct % 4 + 1;
  ChoiceRun run(kSix, 4, "\"" + std::to_string(wrong) + "\"\nRET\nRET\nRET\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.lesson.State().results[0], 'x');
}

TEST(MultipleChoice, IdenticalOptionTextsAcceptOnlyTheQuestionsOwnPosition) {
  const std::vector<std::string> same(5, "same");
  Generator g = SeededFromTheClock();
  Expected first = Draw(g, 1, 5, 5);
  // Each pass starts a new lesson from the same clock, so the draw is the same five times and just
  // one of the typed numbers may score 'o'. A lesson that compared texts would accept all five.
  for (int typed = 1; typed <= 5; ++typed) {
    ChoiceRun run(same, 5, "\"" + std::to_string(typed) + "\"\nRET\nRET\nRET\n");
    EXPECT_THROW(run.lesson.Run(), ScriptEnded);
    EXPECT_EQ(run.lesson.State().results[0], typed == first.correct ? 'o' : 'x') << typed;
  }
}

TEST(MultipleChoice, NoMoreOptionsThanQuestions) {
  const std::vector<std::string> three{"red", "green", "blue"};
  Generator g = SeededFromTheClock();
  // Draws with 3, not with the 5 that the settings ask for: three questions cannot supply five
  // different options, and Draw would never finish.
  Expected first = Draw(g, 1, 3, 3);
  ChoiceRun run(three, 5, "");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.lesson.State().choicesShown, 3);
  EXPECT_EQ(run.Options(3), OptionRows(first, three));
  EXPECT_EQ(run.session.Row(12), "");
}

TEST(MultipleChoice, OneQuestionOneOption) {
  // Nothing but the question's own answer can be drawn, so the correct number is 1 whatever the
  // seed.
  ChoiceRun run({"only"}, 5, "\"1\"\nRET\nRET\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);  // in the result box
  EXPECT_EQ(run.lesson.State().results[0], 'o');
  EXPECT_EQ(run.session.FindRow("1. only"), 9);
}

TEST(MultipleChoice, NoHints) {
  ChoiceRun run(kSix, 4, "F10\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);  // inside the hint window
  EXPECT_NE(run.session.FindRow("残念　ヒントはありません！！"), 0);
}

}  // namespace
