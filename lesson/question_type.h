// The kinds of course (QuestionType, defined with the course table) and which of the two record
// layouts of a problem file each uses.
#pragma once
#include "drill/course_table.h"

namespace cai {

// True for the types whose record is read as "line 1, line 2, line 3, then up to the # line"
// (MultipleChoice, Spelling, MissingLetter); TypedAnswer and Translation records have free text,
// hints and alternatives.
constexpr bool HasThreeLineRecord(QuestionType type) {
  return type == MultipleChoice || type == Spelling || type == MissingLetter;
}

}  // namespace cai
