// UTF-8, split one character at a time. Every part of the system that reads UTF-8 (the front
// ends' typing, the text files, the conversion to Shift-JIS, the tools) splits it here, so that
// the same bytes mean the same characters everywhere.
//
// The rule for bytes that are no character (the "maximal subpart" practice of the Unicode
// standard, as browsers decode): a lead byte and the continuation bytes after it that could
// still begin a valid character form one invalid piece, which ends before the first byte that
// cannot continue it; that byte is read afresh. So
//   - a stray byte (80-BF alone, C0, C1, F5-FF) is an invalid piece of one byte;
//   - a truncated sequence (E6 97 followed by 'a') is one invalid piece of its bytes;
//   - an overlong form (C0 AF, E0 80 AF), a surrogate (ED A0 80) and a code beyond U+10FFFF
//     (F4 90 80 80) fail at their first or second byte: the lead is an invalid piece of one
//     byte and each continuation byte after it another.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

struct Utf8Char {
  char32_t codePoint = 0;  // when valid
  size_t length = 0;       // bytes taken, at least 1
  bool valid = false;
  // Invalid only because the bytes end inside it: more bytes (from a terminal that has not
  // sent them all yet) may still complete it.
  bool cutOff = false;
};

// The character at the start of bytes, which must not be empty.
Utf8Char FirstUtf8Char(std::string_view bytes);

// True when every piece of bytes is a valid character.
bool IsValidUtf8(std::string_view bytes);

// True when the bytes are valid UTF-8 and hold at least one non-ASCII character (a text file
// that was saved as UTF-8 where Shift-JIS was expected).
bool LooksLikeUtf8(std::string_view bytes);

// The number of pieces (characters, or invalid pieces) the bytes split into.
size_t Utf8Length(std::string_view bytes);

// The longest start of bytes, at most maxBytes long, that does not end inside a character.
std::string_view Utf8Prefix(std::string_view bytes, size_t maxBytes);

// UTF-8 encoding of one code point (U+0000-U+10FFFF).
std::string Utf8Of(char32_t codePoint);

}  // namespace text
