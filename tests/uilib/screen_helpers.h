// Small readers of the emulated screen for the UI library's tests.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace uitest {

inline std::string Trimmed(const std::string& row) {
  size_t end = row.find_last_not_of(' ');
  return end == std::string::npos ? "" : row.substr(0, end + 1);
}

// The two character bytes of the cell at a 1-based column and row.
inline uint16_t CellCode(int col, int row) {
  pf::Cell c = pf::CurrentMachine().text.Get(col - 1, row - 1);
  return static_cast<uint16_t>(c.b1 << 8 | c.b2);
}

// Attribute bytes of the cells the tests expect (colour bits 5-7, bit 0 visible, bit 2 reverse).
inline constexpr uint8_t kWhite = 0xE1;
inline constexpr uint8_t kReverseWhite = 0xE5;
inline constexpr uint8_t kReverseYellow = 0xC5;
inline constexpr uint8_t kReverseCyan = 0xA5;
inline constexpr uint8_t kReverseGreen = 0x85;
inline constexpr uint8_t kCyan = 0xA1;
inline constexpr uint8_t kGreen = 0x81;

}  // namespace uitest
