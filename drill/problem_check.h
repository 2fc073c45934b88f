// The check of every course's problem file at start-up: a course whose file is missing stays in
// the menu as "準備されていません"; a file whose first line is not the version "4.00" stops the
// program.
#pragma once

namespace cai {

void Cai_CheckProblems();

}  // namespace cai
