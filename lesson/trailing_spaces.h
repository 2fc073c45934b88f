// Texts of fixed-width fields (base names, student names, joined question lines) are padded with
// spaces; where they are shown or joined the padding goes.
#pragma once
#include <string>

namespace cai {

// The text without its trailing spaces (a text of spaces becomes empty).
inline std::string WithoutTrailingSpaces(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace cai
