#include "dbengine/decimal_text.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Copies the number's characters (sign, digits, at most one point) into a clean string.
std::string NumberCharacters(const uint8_t* text, size_t length, bool allowFraction) {
  length = std::min(length, kDbMaxNumberText);
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  std::string clean;
  if (i < length && (text[i] == '-' || text[i] == '+')) clean += static_cast<char>(text[i++]);
  bool point = false;
  for (; i < length; ++i) {
    char c = static_cast<char>(text[i]);
    if (c >= '0' && c <= '9') {
      clean += c;
    } else if (c == '.' && allowFraction && !point) {
      point = true;
      clean += c;
    } else {
      break;
    }
  }
  return clean;
}

}  // namespace

double DbDecimalValue(const uint8_t* text, size_t length) {
  std::string clean = NumberCharacters(text, length, true);
  return clean.empty() ? 0.0 : std::strtod(clean.c_str(), nullptr);
}

long DbDecimalInteger(const uint8_t* text, size_t length) {
  std::string clean = NumberCharacters(text, length, false);
  return clean.empty() ? 0 : std::strtol(clean.c_str(), nullptr, 10);
}
