#include "platform/screen_dump.h"

#include <cstdio>
#include <fstream>

#include "platform/machine.h"
#include "platform/screen_image.h"
#include "platform/sjis.h"

namespace pf {

std::string RowText(const Machine& m, int row) {
  std::string line;
  for (int col = 0; col < kTextCols; ++col) {
    Cell c = m.text.Get(col, row - 1);
    // The left cell has already given the whole character.
    if (c.kind == kWideRight) continue;
    std::string ch = SjisCharToUtf8(c.b1, c.b2);
    // Codes without a character and control codes, such as a cell holding 0, become a space so
    // that the columns stay aligned.
    if (ch.empty() || static_cast<unsigned char>(ch[0]) < 0x20) ch = " ";
    line += ch;
  }
  return line;
}

std::string ScreenText(const Machine& m) {
  std::string text;
  for (int row = 1; row <= kTextRows; ++row) text += RowText(m, row) + "\n";
  return text;
}

std::string AttrMap(const Machine& m) {
  std::string map;
  // Two digits and the terminating zero.
  char hex[3];
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextCols; ++col) {
      std::snprintf(hex, sizeof hex, "%02X", m.text.Get(col, row).attr);
      map += hex;
    }
    map += "\n";
  }
  return map;
}

std::string CursorLine(const Machine& m) {
  return std::to_string(m.cursorCol) + " " + std::to_string(m.cursorRow) + " " +
         std::to_string(m.cursorShape) + "\n";
}

bool WriteDump(const Machine& m, const std::string& base) {
  std::ofstream txt(base + ".txt", std::ios::binary), attr(base + ".attr", std::ios::binary);
  std::ofstream cursor(base + ".cursor", std::ios::binary);
  txt << ScreenText(m);
  attr << AttrMap(m);
  cursor << CursorLine(m);
  RgbImage image;
  ComposeScreen(m, image);
  return txt.good() && attr.good() && cursor.good() && WritePng(base + ".png", image);
}

}  // namespace pf
