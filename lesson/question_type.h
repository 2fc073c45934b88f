// The kinds of course and which of the two record layouts of a problem file each uses.
#pragma once

namespace cai {

// The kinds of course; the type number of a title line.
enum QuestionType : int {
  kTypedAnswer = 1,
  kMultipleChoice = 2,
  kTranslation = 3,
  kLecture = 4,
  kSpelling = 5,
  kMissingLetter = 6,
};

// True for the types whose record is read as "line 1, line 2, line 3, then up to the # line"
// (MultipleChoice, Spelling, MissingLetter); TypedAnswer and Translation records have free text,
// hints and alternatives.
constexpr bool HasThreeLineRecord(QuestionType type) {
  return type == kMultipleChoice || type == kSpelling || type == kMissingLetter;
}

}  // namespace cai
