// The kinds of course and which of the two record layouts of a problem file each uses.
#pragma once

namespace cai {

// The kinds of course; the type number of a title line.
enum QuestionType : int {
  TypedAnswer = 1,
  MultipleChoice = 2,
  Translation = 3,
  Lecture = 4,
  Spelling = 5,
  MissingLetter = 6,
};


// True for the types whose record is read as "line 1, line 2, line 3, then up to the # line"
// (MultipleChoice, Spelling, MissingLetter); TypedAnswer and Translation records have free text,
// hints and alternatives.
constexpr bool HasThreeLineRecord(QuestionType type) {
  return type == MultipleChoice || type == Spelling || type == MissingLetter;
}

}  // namespace cai
