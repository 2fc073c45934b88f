// The kinds of course: each course of the course table has one, and it decides how the lesson
// presents its questions and how a question's record in the problem file is laid out.
#pragma once

namespace cai {

enum class QuestionType {
  TypedAnswer = 1,     // free text lines, optional hints, answers with alternatives
  MultipleChoice = 2,  // line 1 the question, line 3 the answer; options come from other questions
  Translation = 3,     // laid out as TypedAnswer; the student grades the translation
  Lecture = 4,         // no questions: the lecture viewer reads lecture.pv2
  Spelling = 5,        // line 1 the Japanese, line 3 the English to type
  MissingLetter = 6,   // as Spelling; one letter of line 3 is hidden
};

// True for the types whose record is read as "line 1, line 2, line 3, skip to #".
constexpr bool HasThreeLineRecord(QuestionType type) {
  return type == QuestionType::MultipleChoice || type == QuestionType::Spelling ||
         type == QuestionType::MissingLetter;
}

// True for the course type numbers that have problem records (1, 2, 3, 5 and 6).
constexpr bool IsDrillType(int number) {
  return number == 1 || number == 2 || number == 3 || number == 5 || number == 6;
}

}  // namespace cai
