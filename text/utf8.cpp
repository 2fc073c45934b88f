#include "text/utf8.h"

#include <cstdint>

namespace text {
namespace {

// What the lead byte of a valid character says: how many bytes follow it, which values its
// first continuation byte may take (this range keeps out overlong forms, surrogates and codes
// beyond U+10FFFF), and its payload bits.
struct Lead {
  int following;  // -1: the byte starts no character
  uint8_t secondLow, secondHigh;
  char32_t bits;
};

Lead LeadOf(uint8_t b) {
  if (b < 0x80) return {0, 0, 0, b};
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF, b & 0x1Fu};
  if (b == 0xE0) return {2, 0xA0, 0xBF, 0};
  if (b == 0xED) return {2, 0x80, 0x9F, b & 0x0Fu};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF, b & 0x0Fu};
  if (b == 0xF0) return {3, 0x90, 0xBF, 0};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF, b & 0x07u};
  if (b == 0xF4) return {3, 0x80, 0x8F, b & 0x07u};
  return {-1, 0, 0, 0};
}

}  // namespace

Utf8Char FirstUtf8Char(std::string_view bytes) {
  const Lead lead = LeadOf(static_cast<uint8_t>(bytes[0]));
  Utf8Char c;
  c.length = 1;
  if (lead.following < 0) return c;
  char32_t point = lead.bits;
  for (int k = 1; k <= lead.following; ++k) {
    if (static_cast<size_t>(k) == bytes.size()) {
      c.cutOff = true;
      return c;
    }
    const auto b = static_cast<uint8_t>(bytes[k]);
    const uint8_t low = k == 1 ? lead.secondLow : 0x80;
    const uint8_t high = k == 1 ? lead.secondHigh : 0xBF;
    if (b < low || b > high) return c;
    point = point << 6 | (b & 0x3Fu);
    c.length = k + 1;
  }
  c.codePoint = point;
  c.valid = true;
  return c;
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const Utf8Char c = FirstUtf8Char(bytes.substr(i));
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

bool LooksLikeUtf8(std::string_view bytes) {
  bool nonAscii = false;
  for (char b : bytes) nonAscii = nonAscii || static_cast<uint8_t>(b) >= 0x80;
  return nonAscii && IsValidUtf8(bytes);
}

size_t Utf8Length(std::string_view bytes) {
  size_t pieces = 0;
  for (size_t i = 0; i < bytes.size(); i += FirstUtf8Char(bytes.substr(i)).length) ++pieces;
  return pieces;
}

std::string_view Utf8Prefix(std::string_view bytes, size_t maxBytes) {
  size_t end = 0;
  while (end < bytes.size()) {
    const size_t length = FirstUtf8Char(bytes.substr(end)).length;
    if (end + length > maxBytes) break;
    end += length;
  }
  return bytes.substr(0, end);
}

std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace text
