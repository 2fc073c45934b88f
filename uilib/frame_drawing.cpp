#include "uilib/frame_drawing.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "platform/sjis.h"
#include "uilib/attributes.h"

namespace ui {
namespace {

std::string Repeat(std::string_view piece, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}

void DrawSides(int x, int y, int width, int rows, std::string_view side) {
  for (int row = 0; row < rows; ++row) {
    WriteAt(x - 1, y + row, side);
    WriteAt(x + width, y + row, side);
  }
}

// The guide right-aligned in a field of width bytes (its first width bytes when longer).
std::string RightAligned(std::string_view guide, int width) {
  // A guide of 3 bytes in a width of 10 gets 7 leading spaces.
  std::string field(static_cast<size_t>(width), ' ');
  std::string cut(guide.substr(0, static_cast<size_t>(width)));
  field.replace(field.size() - cut.size(), cut.size(), cut);
  return field;
}

}  // namespace

void WriteAt(int col, int row, std::string_view text) {
  con::GotoXY(col, row);
  con::Puts(text);
}

void WriteEndingAt(int lastCol, int row, std::string_view text) {
  // Five bytes ending at column 20 start at 16. A text too long for the space starts at column 1
  // and runs past lastCol instead.
  int start = lastCol - static_cast<int>(text.size()) + 1;
  WriteAt(std::max(start, 1), row, text);
}

std::string_view PadField(std::string_view text, int count, char* buffer) {
  for (int i = 0; i < count; ++i) buffer[i] = i < static_cast<int>(text.size()) ? text[i] : ' ';
  // Walks by whole characters, because a second byte may itself have a value in the lead range. A
  // lead byte is skipped together with its partner; one in the last position has no partner and is
  // blanked. The buffer must hold count bytes and outlive the returned view.
  for (int i = 0; i < count; ++i) {
    if (!pf::SjisIsLead(static_cast<uint8_t>(buffer[i]))) continue;
    if (i + 1 == count) buffer[i] = ' ';
    ++i;
  }
  return std::string_view(buffer, static_cast<size_t>(count));
}

void DrawBandFrame(int x, int y, int width, int rows, std::string_view title,
    std::string_view guide, uint16_t attr) {
  char field[81];
  width = std::clamp(width, 0, 80);
  con::SetAttr(attr);
  WriteAt(x - 1, y - 1, "  " + std::string(PadField(title, width, field)));
  DrawSides(x, y, width, rows, " ");
  std::string bottom = RightAligned(guide, width);
  WriteAt(x - 1, y + rows, std::string(PadField(bottom, width, field)) + "  ");
  con::SetAttr(kAttrWhite);
}

void DrawRuledFrame(int x, int y, int width, int rows, std::string_view title,
    std::string_view guide, uint16_t attr) {
  con::SetAttr(attr);
  WriteAt(x - 1, y - 1, kBoxTopLeft + Repeat(kBoxHorizontal, width) + kBoxTopRight);
  DrawSides(x, y, width, rows, kBoxVertical);
  WriteAt(x - 1, y + rows, kBoxBottomLeft + Repeat(kBoxHorizontal, width) + kBoxBottomRight);
  con::SetAttr(kAttrWhite);
  // A text cut inside a double-byte character ends in a blank, not half a character that
  // would pair with the next byte written.
  char field[81];
  title = title.substr(0, sizeof field - 1);
  guide = guide.substr(0, sizeof field - 1);
  if (!title.empty()) WriteAt(x + 1, y - 1, PadField(title, static_cast<int>(title.size()), field));
  if (!guide.empty())
    WriteEndingAt(x + width - 2, y + rows, PadField(guide, static_cast<int>(guide.size()), field));
}

}  // namespace ui
