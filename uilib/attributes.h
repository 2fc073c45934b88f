// Console attribute values the UI library draws with (colour number 0-15 | 0x100 blink |
// 0x200 reverse | 0x400 underline | 0x800 vertical line).
#pragma once
#include <cstdint>

namespace ui {

inline constexpr uint16_t kAttrReverse = 0x200;

inline constexpr uint16_t kAttrWhite = 15;             // ordinary text; every drawing ends with it
inline constexpr uint16_t kAttrReverseWhite = 0x20F;   // unselected menu lines, input lines
inline constexpr uint16_t kAttrReverseYellow = 0x20E;  // the highlighted menu line
inline constexpr uint16_t kAttrReverseGreen = 0x202;   // the band frame of the line editor
inline constexpr uint16_t kAttrGreen = 2;              // the ruled frame of the line editor

}  // namespace ui
