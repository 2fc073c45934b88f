// Headers of the lesson's screens: a label followed by copies of the two-column horizontal
// rule character (Shift-JIS 0x86 0xA3), as in "【解答入力】━━━━…"; and the vertical rule
// character (0x86 0xA4) that parts a number from its line in the lists.
#pragma once
#include <string>
#include <string_view>

namespace cai {

inline constexpr const char* kRuleCharacter = "\x86\xA3";
inline constexpr const char* kVerticalRuleCharacter = "\x86\xA4";

// The Shift-JIS label followed by `rules` rule characters.
inline std::string RuledHeader(std::string_view sjisLabel, int rules) {
  std::string text(sjisLabel);
  for (int i = 0; i < rules; ++i) text += kRuleCharacter;
  return text;
}

}  // namespace cai
