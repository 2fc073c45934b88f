#include "uilib/iwindow.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/console.h"
#include "platform/sjis.h"
#include "uilib/attributes.h"
#include "uilib/frame_drawing.h"
#include "uilib/key_codes.h"
#include "uilib/screen_primitives.h"

namespace {

void CopyCut(char* dst, const char* src, size_t capacity) {
  size_t n = strnlen(src, capacity - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

bool IsLead(char b) { return pf::SjisIsLead(static_cast<uint8_t>(b)); }

}  // namespace

void Iwindow::SetPos(int x, int y) {
  x_ = static_cast<int16_t>(x);
  y_ = static_cast<int16_t>(y);
}

void Iwindow::SetSize(int width, int lines) {
  width_ = static_cast<int16_t>(std::clamp(width, 1, kMaxWidth));
  lines_ = static_cast<int16_t>(std::clamp(lines, 1, kMaxLines));
}

void Iwindow::SetTitle(const char* text) { CopyCut(title_, text, sizeof title_); }
void Iwindow::SetGuide(const char* text) { CopyCut(guide_, text, sizeof guide_); }
void Iwindow::SetFrame(int style) { frameStyle_ = style; }

int Iwindow::Edit(char* block, int colour) {
  colour_ = colour;
  savedX_ = static_cast<int16_t>(con::WhereX());
  savedY_ = static_cast<int16_t>(con::WhereY());
  insert_ = true;
  Load(block);
  DrawFrame();
  con::SetAttr(ui::kAttrWhite);
  DrawLines(0, lines_ - 1);
  PlaceCursor();
  ShowCursor();
  CursorOn();
  endKey_ = 0;
  pending_ = false;

  int result;
  while (!HandleKey(static_cast<uint8_t>(con::Getch()), result)) ShowCursor();

  CursorOff();
  con::GotoXY(savedX_, savedY_);
  Store(block);
  return result;
}

// Classifies every byte: a lead byte is a first half, the byte after it its second half
// whatever its value. A lead byte in a line's last column has no second half on that line; it
// cannot be shown or edited and becomes a space.
void Iwindow::Load(const char* block) {
  std::memset(text_, 0, sizeof text_);
  std::memset(classes_, 0, sizeof classes_);
  for (int line = 0; line < lines_; ++line) {
    const char* src = block + line * width_;
    for (int col = 0; col < width_; ++col) {
      text_[line][col] = src[col];
      if (col > 0 && classes_[line][col - 1] == kFirstHalf)
        classes_[line][col] = kSecondHalf;
      else if (IsLead(src[col]) && col + 1 < width_)
        classes_[line][col] = kFirstHalf;
      else if (IsLead(src[col]))
        Blank(line, col);
      else
        classes_[line][col] = kSingleByte;
    }
  }
}

void Iwindow::Store(char* block) const {
  for (int line = 0; line < lines_; ++line) std::memcpy(block + line * width_, text_[line], width_);
}

// A one-line field that is not blank starts after its last non-space byte, or at column 0
// when the line is full; every other field starts at column 0.
void Iwindow::PlaceCursor() {
  line_ = 0;
  column_ = 0;
  if (lines_ != 1) return;
  std::string_view line(text_[0], width_);
  size_t last = line.find_last_not_of(' ');
  if (last == std::string_view::npos || last == line.size() - 1) return;
  column_ = static_cast<int16_t>(last + 1);
}

void Iwindow::ShowCursor() const { con::GotoXY(x_ + column_, y_ + line_); }

bool Iwindow::HandleKey(uint8_t b, int& result) {
  const bool shift = KeyShiftHeld();
  if (int key = ui::FunctionKeyNumber(b)) {
    endKey_ = static_cast<int16_t>(key);
    result = kFkey;
    return true;
  }
  switch (b) {
    case ui::kKeyBackspace: Backspace(); break;
    case ui::kKeyTab:
    case ui::kKeyCtrlZ: con::Beep(); break;
    case ui::kKeyDown: Down(); break;
    case ui::kKeyUp: Up(); break;
    case ui::kKeyRight: Right(); break;
    case ui::kKeyLeft: Left(); break;
    case ui::kKeyReturn:
      if (shift || lines_ == 1) {
        result = kAccepted;
        return true;
      }
      NewLine();
      break;
    case ui::kKeyEsc:
      if (KeyEscAlone()) {
        result = kEscaped;
        return true;
      }
      EscapeSequence();
      break;
    default: Type(b); break;
  }
  return false;
}

// ESC 'P' (the INS key) toggles insert mode; ESC and any other byte (the DEL key) deletes the
// character at the cursor.
void Iwindow::EscapeSequence() {
  if (con::Getch() == 'P')
    ToggleInsert();
  else
    DeleteAtCursor();
}

void Iwindow::ToggleInsert() {
  insert_ = !insert_;
  if (insert_)
    CursorNormal();
  else
    CursorOn();
}

void Iwindow::Type(uint8_t b) {
  char cls = kSingleByte;
  if (pending_) {
    cls = kSecondHalf;
    pending_ = false;
  } else if (pf::SjisIsLead(b)) {
    cls = kFirstHalf;
    pending_ = true;
  }
  // A double-byte character never starts on the last column.
  if (cls == kFirstHalf && OnLastColumn()) {
    if (OnLastLine()) {
      con::Getch();  // its second byte
      pending_ = false;
      con::Beep();
      return;
    }
    column_ = 0;
    ++line_;
  }
  char* text = text_[line_];
  char* classes = classes_[line_];
  if (insert_) {
    const size_t tail = static_cast<size_t>(width_ - 1 - column_);
    std::memmove(text + column_ + 1, text + column_, tail);
    std::memmove(classes + column_ + 1, classes + column_, tail);
    if (classes[width_ - 1] == kFirstHalf) Blank(line_, width_ - 1);
  } else if (column_ + 1 < width_ && classes[column_ + 1] == kSecondHalf) {
    Blank(line_, column_ + 1);
  }
  text[column_] = static_cast<char>(b);
  classes[column_] = cls;
  DrawLine(line_);
  if (!StepRight()) con::Beep();
}

// One column right, from the last column to the start of the next line; false, and nothing
// moves, at the end of the last line.
bool Iwindow::StepRight() {
  if (!OnLastColumn()) {
    ++column_;
  } else if (!OnLastLine()) {
    column_ = 0;
    ++line_;
  } else {
    return false;
  }
  return true;
}

// Lines are never joined by Backspace.
void Iwindow::Backspace() {
  if (column_ == 0) {
    con::Beep();
    return;
  }
  --column_;
  if (classes_[line_][column_] == kSecondHalf) {
    --column_;
    ShiftLeft(line_, column_, 2);
  } else {
    ShiftLeft(line_, column_, 1);
  }
  DrawLine(line_);
}

void Iwindow::DeleteAtCursor() {
  std::string_view rest(text_[line_] + column_, width_ - column_);
  if (rest.find_first_not_of(' ') == std::string_view::npos && !OnLastLine()) {
    JoinNextLine();
    return;
  }
  ShiftLeft(line_, column_, classes_[line_][column_] == kFirstHalf ? 2 : 1);
  DrawLine(line_);
}

// The start of the next line fills this one from the cursor; a double-byte character that
// would be cut stays on the next line. Lines below are not moved up.
void Iwindow::JoinNextLine() {
  int n = width_ - column_;
  std::memcpy(text_[line_] + column_, text_[line_ + 1], n);
  std::memcpy(classes_[line_] + column_, classes_[line_ + 1], n);
  if (classes_[line_][width_ - 1] == kFirstHalf) {
    Blank(line_, width_ - 1);
    --n;
  }
  ShiftLeft(line_ + 1, 0, n);
  DrawLines(line_, line_ + 1);
}

void Iwindow::NewLine() {
  if (OnLastLine()) {
    con::Beep();
    return;
  }
  if (insert_) {
    for (int line = lines_ - 2; line > line_; --line) {
      std::memcpy(text_[line + 1], text_[line], width_);
      std::memcpy(classes_[line + 1], classes_[line], width_);
    }
    const int moved = width_ - column_;
    std::memcpy(text_[line_ + 1], text_[line_] + column_, moved);
    std::memcpy(classes_[line_ + 1], classes_[line_] + column_, moved);
    for (int col = moved; col < width_; ++col) Blank(line_ + 1, col);
    for (int col = column_; col < width_; ++col) Blank(line_, col);
    DrawLines(line_, lines_ - 1);
  }
  column_ = 0;
  ++line_;
}

void Iwindow::Right() {
  if (!StepRight()) {
    con::Beep();
    return;
  }
  if (classes_[line_][column_] == kSecondHalf && !StepRight()) {
    --column_;  // back on the character's first half
    con::Beep();
  }
}

void Iwindow::Left() {
  if (column_ == 0) {
    if (line_ == 0) {
      con::Beep();
      return;
    }
    --line_;
    column_ = static_cast<int16_t>(width_ - 1);
  } else {
    --column_;
  }
  StepOffSecondHalf();
}

void Iwindow::Down() {
  if (OnLastLine()) {
    con::Beep();
    return;
  }
  ++line_;
  StepOffSecondHalf();
}

void Iwindow::Up() {
  if (line_ == 0) {
    con::Beep();
    return;
  }
  --line_;
  StepOffSecondHalf();
}

void Iwindow::StepOffSecondHalf() {
  if (classes_[line_][column_] == kSecondHalf) --column_;
}

void Iwindow::Blank(int line, int col) {
  text_[line][col] = ' ';
  classes_[line][col] = kSingleByte;
}

void Iwindow::ShiftLeft(int line, int from, int n) {
  const size_t kept = static_cast<size_t>(width_ - from - n);
  std::memmove(text_[line] + from, text_[line] + from + n, kept);
  std::memmove(classes_[line] + from, classes_[line] + from + n, kept);
  for (int col = width_ - n; col < width_; ++col) Blank(line, col);
}

void Iwindow::DrawLines(int from, int to) const {
  for (int line = from; line <= to; ++line) DrawLine(line);
}

void Iwindow::DrawLine(int line) const {
  char buffer[kMaxWidth + 1];
  std::memcpy(buffer, text_[line], width_);
  buffer[width_] = '\0';
  con::GotoXY(x_, y_ + line);
  if (frameStyle_ == kFrameBand && colour_ == 1) con::SetAttr(ui::kAttrReverseWhite);
  CursorOff();
  con::Puts(buffer);
  CursorOn();
  con::SetAttr(ui::kAttrWhite);
}

void Iwindow::DrawFrame() const {
  if (frameStyle_ == kFrameBand)
    ui::DrawBandFrame(x_, y_, width_, lines_, title_, guide_, ui::kAttrReverseGreen);
  else if (frameStyle_ == kFrameRuled)
    ui::DrawRuledFrame(x_, y_, width_, lines_, title_, guide_, ui::kAttrGreen);
}
