// The selector's settings and its configuration file KLUSEL.CFG.
//
// KLUSEL.CFG: Shift-JIS text, lines ending in CR LF. The first byte of a line says what it is;
// the second byte is a separator that is not looked at; the value starts at the third byte.
//   '#'  set file pattern (default "*.set")
//   '$'  colour flag, a decimal number (0 monochrome, anything else colour)
//   '%'  frame colour of the boxes, a decimal colour number
//   '&'  title colour of a box in colour mode, a decimal colour number
//   ';'  comment
//   '?'  menu title: the first 27 bytes (never half a double-byte character), padded with
//        spaces to 27
//   any other byte: a key line, kept whole as a command template (first byte = the key)
// Later lines override earlier ones; key lines accumulate in file order, at most 10 of at most
// 80 bytes each. At least one key line is required.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kSelMaxKeyLines = 10;
inline constexpr int kSelMaxKeyLineBytes = 80;
inline constexpr int kSelMenuTitleBytes = 27;
inline constexpr int kSelMaxPatternBytes = 80;

struct SelSettings {
  int16_t colour = 1;
  int16_t frameColour = 3;
  int16_t titleColour = 2;
  std::string menuTitle;  // Shift-JIS; the default is set by the constructor
  std::string setPattern = "*.set";
  std::string configPath = "KLUSEL.CFG";
  std::vector<std::string> keyLines;

  SelSettings();
};

// A number as the standard decimal conversion reads it: leading blanks, an optional sign,
// digits up to the first non-digit; 0 without digits. Kept within the 16-bit range.
int16_t SelParseNumber(std::string_view text);

// Applies one line of the configuration file. Throws SelFailure for an eleventh key line, a key
// line over 80 bytes or a set file pattern over 80 bytes.
void SelApplyConfigLine(SelSettings& settings, std::string_view line);

// Reads settings.configPath. Throws SelFailure when the file is missing, holds no key line or
// has a bad line.
void SelReadConfig(SelSettings& settings);
