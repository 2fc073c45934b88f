// The title lines that fill the course table ("タイトル", course title, type, file base name,
// "記録する" or "記録しない"), from the configuration file or the title file PAVO.TIT, which
// replaces them.
#pragma once
#include <optional>
#include <string>

#include "drill/refusal.h"

namespace cai {

class Fread;

// Adds the course of a title line just split into five tokens. A 21st course and a record word
// other than the two allowed add nothing and return the message that the program stops with.
std::optional<std::string> CaiAddCourse(const Fread& tokens);

// Reads PAVO.TIT (in the problem directory when one was given); then checks that some title
// line was given in either file. Faulty lines are refused with their message and skipped.
void CaiReadTitles(const CaiRefusal& refuse = CaiError);

}  // namespace cai
