// Shift-JIS text as the PC-9801 shows it: lead bytes, column widths, and conversion to and
// from UTF-8 (CP932 for the standard codes, the machine's own rows 9 to 12 from a table).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

// A byte 0x81-0x9F or 0xE0-0xFC starts a double-byte character.
constexpr bool SjisIsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Columns a double-byte character takes: JIS rows 9 to 11 (0x8540-0x869E) are half-width.
constexpr int SjisColumns(uint8_t lead, uint8_t trail) {
  return (lead == 0x85 || (lead == 0x86 && trail <= 0x9E)) ? 1 : 2;
}

// Columns a Shift-JIS string takes on the text screen (a lone lead byte at the end counts 1).
int SjisWidth(std::string_view sjis);

// The system's own texts are kept in the sources as UTF-8; this converts one to Shift-JIS.
// A character without a Shift-JIS code becomes '?'.
std::string Sjis(std::string_view utf8);

// Converts Shift-JIS to UTF-8 for display; a byte that is no valid code becomes U+FFFD.
std::string SjisToUtf8(std::string_view sjis);

// UTF-8 text of one character (single byte b1 with b2 = 0, or a double-byte pair), or an empty
// string when the code has no character. Characters of the machine's half-width rows that have
// no one-column Unicode form come back as their nearest full-size form.
std::string SjisCharToUtf8(uint8_t b1, uint8_t b2);

// Converts UTF-8 to Shift-JIS; returns false (and converts what it can) when some character has
// no Shift-JIS code or the input is not valid UTF-8.
bool Utf8ToSjis(std::string_view utf8, std::string& out);

// Fixed-width fields: the text cut to at most width bytes, never inside a double-byte character
// (a character that does not fit whole is left out) ...
std::string SjisCut(std::string_view sjis, size_t width);
// ... and that cut padded with spaces to exactly width bytes.
std::string SjisFit(std::string_view sjis, size_t width);

// UTF-8 encoding of one code point.
std::string Utf8Of(char32_t codePoint);

// True when the bytes are valid UTF-8 and hold at least one non-ASCII character (a text file
// that was saved as UTF-8 where Shift-JIS was expected).
bool LooksLikeUtf8(std::string_view bytes);

}  // namespace pf
