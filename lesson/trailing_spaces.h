// Texts of fixed-width fields (base names, student names, joined question lines) are padded with
// spaces; where they are shown or joined the padding goes.
#pragma once
#include <string>
#include <string_view>

namespace cai {

// The text without its trailing spaces (a text of spaces becomes empty).
inline std::string WithoutTrailingSpaces(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A stored field's text: what stands before its first zero byte, without trailing spaces (other
// dBASE programs pad with spaces where this system ends a field with a zero byte, or pad with
// zero bytes).
inline std::string WithoutPadding(std::string_view field) {
  return WithoutTrailingSpaces(std::string(field.substr(0, field.find('\0'))));
}

}  // namespace cai
