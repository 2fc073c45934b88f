#include "uilib/mwindow.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/beeper.h"
#include "platform/console.h"
#include "uilib/attributes.h"
#include "uilib/frame_drawing.h"
#include "uilib/key_codes.h"
#include "uilib/screen_primitives.h"
#include "uilib/string_helpers.h"

namespace {

constexpr int kClickHz = 1500;  // the highlighted line clicks while it is written
constexpr int kMaxWidth = 80;

// A key byte; the loop polls until one arrives.
uint8_t ReadKeyByte() {
  int b;
  while ((b = con::ReadNoWait()) < 0) {
  }
  return static_cast<uint8_t>(b);
}

}  // namespace

void Mwindow::SetSize(int width, int rows) {
  width_ = static_cast<int16_t>(std::clamp(width, 0, kMaxWidth));
  rows_ = static_cast<int16_t>(std::max(rows, 0));
}

int Mwindow::SetRows(int rows) {
  rows_ = static_cast<int16_t>(std::max(rows, 0));
  return rows_;
}

void Mwindow::SetPos(int x, int y) {
  x_ = static_cast<int16_t>(x == 0 ? 40 - width_ / 2 : x);
  SetRow(y);
}

void Mwindow::SetRow(int y) { y_ = static_cast<int16_t>(y == 0 ? 13 - rows_ / 2 : y); }

void Mwindow::AllocItems(int width, int n) {
  itemWidth_ = std::clamp(width, 0, kMaxWidth);
  itemCount_ = std::max(n, 0);
  items_.assign(static_cast<size_t>(itemCount_) * (itemWidth_ + 1), '\0');
}

const char* Mwindow::Item(int k) const {
  if (k < 1 || k > itemCount_) return "";
  return items_.data() + static_cast<size_t>(k - 1) * (itemWidth_ + 1);
}

void Mwindow::SetItem(int k, const char* text) {
  if (k < 1 || k > itemCount_) return;
  char* slot = items_.data() + static_cast<size_t>(k - 1) * (itemWidth_ + 1);
  StrPadCopy(slot, text, itemWidth_);
  slot[itemWidth_] = '\0';
}

void Mwindow::GetItem(int k, char* dest) const { std::strcpy(dest, Item(k)); }

void Mwindow::SetTitle(const char* text) {
  StrPadCopy(title_, text, width_);
  title_[width_] = '\0';
}

void Mwindow::SetGuide(const char* text) {
  StrFill(guide_, ' ', width_);
  guide_[width_] = '\0';
  int length = std::min(static_cast<int>(std::strlen(text)), static_cast<int>(width_));
  std::memcpy(guide_ + width_ - length, text, static_cast<size_t>(length));
}

void Mwindow::SetCount(int n) { count_ = static_cast<int16_t>(std::max(n, 0)); }
void Mwindow::SetColor(int colour) { frameColour_ = colour; }
void Mwindow::SetFrame(int style) { frameStyle_ = style; }

int Mwindow::Run(int& current, int colour, int mode) {
  CursorOff();
  GraphHide();
  top_ = 1;
  result_ = kResultNone;
  fkeyNumber_ = 0;
  const int savedX = con::WhereX(), savedY = con::WhereY();
  colour_ = colour;

  const int start = StartLine(current, mode);
  DrawFrame();
  con::SetAttr(ui::kAttrWhite);
  if (mode == kSelect && start > rows_) top_ = static_cast<int16_t>(start - rows_ + 1);
  DrawPage();
  current_ = static_cast<int16_t>(start);
  KeyFlush();
  if (mode == kDrawOnly) return kResultNone;

  if (mode == kSelect) DrawLine(current_, true);
  while (!HandleKey(ReadKeyByte(), mode)) {
  }

  con::GotoXY(savedX, savedY);
  if (fkeyNumber_ != 0) result_ = kResultFkey;
  current = result_ == kResultCancelled ? 0 : current_;
  GraphShow();
  return result_;
}

// A plain list never starts beyond its rows: the page would not hold the highlight.
int Mwindow::StartLine(int requested, int mode) const {
  if (mode != kSelect || requested < 1) return 1;
  const int last = Scrolls() ? count_ : rows_;
  return requested > last ? 1 : requested;
}

bool Mwindow::HandleKey(uint8_t b, int mode) {
  if (b == ui::kKeyCtrlC) {
    con::Beep();
    return false;
  }
  const bool shift = KeyShiftHeld();
  if (int key = ui::FunctionKeyNumber(b)) {
    if (fkeysEnabled_) {
      fkeyNumber_ = static_cast<int16_t>(key);
      return true;
    }
    return mode == kShow;
  }
  switch (b) {
    case ui::kKeyDown:
    case ui::kKeyUp:
      if (shift && fkeysEnabled_) {
        result_ = b == ui::kKeyUp ? kResultShiftUp : kResultShiftDown;
        return true;
      }
      if (mode == kShow) return true;
      if (b == ui::kKeyUp)
        MoveUp();
      else
        MoveDown();
      return false;
    case ui::kKeyReturn: result_ = kResultPicked; return true;
    case ui::kKeyEsc:
      // ESC that begins a longer key sequence is ignored; its bytes come as keys of their own.
      if (!KeyEscAlone()) return false;
      result_ = kResultCancelled;
      return true;
    default:
      if (mode == kShow) return true;
      con::Beep();
      return false;
  }
}

void Mwindow::MoveUp() {
  if (Scrolls() && current_ > rows_) {
    top_ = static_cast<int16_t>(current_ - rows_);
    DrawPage();
    --current_;
    DrawLine(current_, true);
    return;
  }
  DrawLine(current_, false);
  if (current_ == 1 && Scrolls()) {
    con::Beep();  // the first line of a scrolling list: no wrap
  } else if (current_ == 1) {
    current_ = rows_;
  } else {
    --current_;
  }
  DrawLine(current_, true);
}

void Mwindow::MoveDown() {
  if (Scrolls() && current_ >= std::min(count_, rows_)) {
    if (current_ >= count_) {
      con::Beep();  // the last line of a scrolling list: nothing moves
      return;
    }
    top_ = static_cast<int16_t>(current_ + 2 - rows_);
    DrawPage();
    ++current_;
    DrawLine(current_, true);
    return;
  }
  DrawLine(current_, false);
  current_ = static_cast<int16_t>(current_ + 1 > rows_ ? 1 : current_ + 1);
  DrawLine(current_, true);
}

void Mwindow::DrawPage() const {
  for (int k = top_; k < top_ + rows_; ++k) DrawLine(k, false);
}

void Mwindow::DrawLine(int k, bool highlighted) const {
  if (highlighted) {
    beeper::Sound(kClickHz);
    con::SetAttr(ui::kAttrReverseYellow);
  } else {
    const bool band = colour_ == 1 && frameStyle_ == kFrameBand;
    con::SetAttr(band ? ui::kAttrReverseWhite : ui::kAttrWhite);
  }
  char field[kMaxWidth + 1];
  ui::WriteAt(x_, y_ + k - top_, ui::PadField(Item(k), width_, field));
  con::SetAttr(ui::kAttrWhite);
  if (highlighted) beeper::NoSound();
}

void Mwindow::DrawFrame() const {
  if (frameStyle_ == kFrameBand) {
    ui::DrawBandFrame(x_, y_, width_, rows_, title_, guide_, frameColour_ | ui::kAttrReverse);
  } else if (frameStyle_ == kFrameRuled) {
    char title[sizeof title_];
    std::strcpy(title, title_);
    StrTrimRight(title);
    std::string_view guide(guide_);
    guide.remove_prefix(std::min(guide.find_first_not_of(' '), guide.size()));
    guide = guide.substr(0, guide.find_last_not_of(' ') + 1);
    ui::DrawRuledFrame(x_, y_, width_, rows_, title, guide, frameColour_);
  }
}
