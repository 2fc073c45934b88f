// A course kept in a spreadsheet: one row per question, saved as CSV (UTF-8 with or without a
// byte order mark, or Shift-JIS). The first row that is not empty names the columns, in any
// order, in English or Japanese:
//
//   question / 問題      the question text (types 1, 3: line breaks in the cell make more text
//                        lines, "%g" and "%m" lines among them; types 2, 5, 6: one line)
//   answer / 解答        the answer (types 1, 3: its lines; types 2, 5, 6: line 3, one line)
//   alternative / 別解   types 1, 3: a further accepted answer; the column may repeat
//   hint / ヒント        types 1, 3: hint lines
//
// Every further row that is not empty becomes one question record of the course source, which
// is then built and checked as any course source is; the source's lines remember their rows,
// so that every problem is reported with the row of its question.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "lesson/question_type.h"
#include "tools/pavocourse/source_text.h"

namespace course_tool {

struct SheetCourse {
  std::string source;          // the course source in the sheet's own encoding, lines ended by LF
  std::vector<int> rowOfLine;  // the sheet row of each source line (index = line number)
  std::vector<Issue> issues;  // with sheet rows; the source is not to be built when any is an error
};

SheetCourse ImportSheet(std::string_view bytes, cai::QuestionType type);

}  // namespace course_tool
