// Drawing shared by the menu window and the line editor: text at a screen position and the two
// frame styles around an interior of width columns and rows lines starting at column x, row y.
#pragma once
#include <cstdint>
#include <string_view>

namespace ui {

// The machine's box-drawing characters (Shift-JIS, one column each).
inline constexpr char kBoxTopLeft[] = "\x86\x52";
inline constexpr char kBoxHorizontal[] = "\x86\x44";
inline constexpr char kBoxTopRight[] = "\x86\x56";
inline constexpr char kBoxVertical[] = "\x86\x46";
inline constexpr char kBoxBottomLeft[] = "\x86\x5A";
inline constexpr char kBoxBottomRight[] = "\x86\x5E";

// Writes the text with its first byte at column col, row row, in the current attribute.
void WriteAt(int col, int row, std::string_view text);
// Writes the text so that its last byte is at column lastCol (never left of column 1).
void WriteEndingAt(int lastCol, int row, std::string_view text);

// The first count bytes of text, padded with spaces; a double-byte character cut in half by
// the end becomes a space.
std::string_view PadField(std::string_view text, int count, char* buffer);

// The reverse band: from column x-1 of row y-1 two spaces and the title field (so the title
// starts at column x+1); a space each side of every line; on row y+rows the guide right-aligned
// in its field (ending at column x+width-2) and two spaces. Ends with the white attribute.
void DrawBandFrame(int x, int y, int width, int rows, std::string_view title,
    std::string_view guide, uint16_t attr);

// The ruled box in the frame attribute, then in white the title from column x+1 of the top
// edge and the guide ending at column x+width-2 of the bottom edge (empty texts are skipped).
void DrawRuledFrame(int x, int y, int width, int rows, std::string_view title,
    std::string_view guide, uint16_t attr);

}  // namespace ui
