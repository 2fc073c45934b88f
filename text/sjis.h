// Shift-JIS text as the PC-9801 shows it: lead bytes, column widths, and conversion to and
// from UTF-8. The machine's code page is CP932 (glibc's iconv table, which holds the NEC row 13
// at 87 40-87 9C and the IBM extensions; the build copies it into the program, so that no
// conversion loads iconv) plus the machine's own rows 9 to 12 (85 40-86 FC), which no generic
// table holds and which this module translates itself.
//
// Rows 9 to 11 are half-width forms of characters that have a Unicode code of their own
// elsewhere in Shift-JIS (row 9 'A' at 85 60 shows as the 'A' at 41), so their plain UTF-8 text
// does not read back to the same bytes. Text made to be read back (a table dumped for editing)
// marks each character of these rows with a variation selector after it: U+FE00 for rows 9 to
// 11 (one column), U+FE01 for row 12 (two columns). The selectors draw nothing, so the text
// looks the same as the plain one, and Utf8ToSjis turns a marked character back into the row's
// code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// A byte 0x81-0x9F or 0xE0-0xFC starts a double-byte character.
constexpr bool SjisIsLead(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte that may follow a lead byte: 0x40-0xFC but 0x7F.
constexpr bool SjisIsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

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

// The same, with the characters of rows 9 to 12 marked (see above) so that Utf8ToSjis gives
// the same bytes back; the text for tables that are dumped, edited and read in again.
std::string SjisToReversibleUtf8(std::string_view sjis);
// The same text appended to out (for whole tables: no string per field).
void AppendReversibleUtf8(std::string_view sjis, std::string& out);

// UTF-8 text of one character (single byte b1 with b2 = 0, or a double-byte pair), or an empty
// string when the code has no character. Characters of the machine's half-width rows that have
// no one-column Unicode form come back as their nearest full-size form.
std::string SjisCharToUtf8(uint8_t b1, uint8_t b2);

// Converts UTF-8 to Shift-JIS, character by character as text/utf8.h splits it; returns false
// (and puts '?' for it) when some character has no Shift-JIS code or some piece of the input
// is not valid UTF-8.
bool Utf8ToSjis(std::string_view utf8, std::string& out);

// Fixed-width fields: the text cut to at most width bytes, never inside a double-byte character
// (a character that does not fit whole is left out) ...
std::string SjisCut(std::string_view sjis, size_t width);
// ... and that cut padded with spaces to exactly width bytes.
std::string SjisFit(std::string_view sjis, size_t width);

}  // namespace text
