// The check of every course's problem file at start-up: a course whose file is missing stays in
// the menu as "準備されていません"; a file whose first line is not the version "4.00" stops the
// program.
#pragma once
#include "drill/course_table.h"
#include "drill/refusal.h"

namespace cai {

// The refusal of a problem file of another version (UTF-8).
inline constexpr const char* kOldVersionMessage = "バージョン4.00以降の問題ではありません";

// One course: sets its present flag (and its title when the file is missing); an old version
// is refused.
void CaiCheckProblem(CourseEntry& course, const CaiRefusal& refuse = CaiError);

// Every course of the table, in slot order.
void CaiCheckProblems();

}  // namespace cai
