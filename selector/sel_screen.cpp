#include "selector/sel_screen.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/beeper.h"
#include "platform/console.h"
#include "selector/sel_failure.h"
#include "uilib/attributes.h"
#include "uilib/frame_drawing.h"

namespace {

// Box-drawing characters beyond the window frames' ones (Shift-JIS, one column each).
constexpr const char* kLeftT = "\x86\x66";
constexpr const char* kBottomT = "\x86\x7E";
// The light ones of the help box.
constexpr const char* kLightTopLeft = "\x86\x4F";
constexpr const char* kLightHorizontal = "\x86\x43";
constexpr const char* kLightTopRight = "\x86\x53";
constexpr const char* kLightVertical = "\x86\x45";
constexpr const char* kLightBottomLeft = "\x86\x57";
constexpr const char* kLightBottomRight = "\x86\x5B";

constexpr int kTabWidth = 26;
constexpr int kBodyWidth = 59;
constexpr int kEntryRows = 10;
constexpr int kColumnStep = 30;
constexpr uint16_t kAttrBanner = 0x203;
constexpr int kClickHz = 1500;

// The banner is kept scrambled in the program: byte i is XORed with 0x5A + 7 i.
constexpr uint8_t BannerKey(size_t i) { return static_cast<uint8_t>(0x5A + 7 * i); }

template <size_t N>
constexpr std::array<uint8_t, N - 1> Scramble(const char (&text)[N]) {
  std::array<uint8_t, N - 1> out{};
  // The key wraps at 256: for i = 24, 90 + 168 = 258 becomes 2.
  for (size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<uint8_t>(text[i]) ^ BannerKey(i);
  return out;
}

constexpr auto kScrambledBanner = Scramble(" PAVO English Drill  Selector ");
static_assert(kScrambledBanner.size() <= 39, "the banner must fit beside the top line");

std::string Repeat(const char* piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

void PutAt(int col, int row, const std::string& text) {
  con::GotoXY(col, row);
  con::Puts(text);
}

uint16_t InsideAttr(const Selector& s) {
  return s.settings.colour != 0 ? ui::kAttrReverseWhite : ui::kAttrWhite;
}

std::string EntryText(const SelCard& card, int i) {
  char number[16];
  std::snprintf(number, sizeof number, "%2d.", i + 1);
  return number + card.names[i];
}

void DrawHelpBox() {
  con::SetAttr(ui::kAttrWhite);
  PutAt(70, 20, kLightTopLeft + Repeat(kLightHorizontal, 8) + kLightTopRight);
  const char* rows[] = {"←→頁　", "↓↑移動", "ＣＲ選択"};
  for (int i = 0; i < 3; ++i) PutAt(70, 21 + i, kLightVertical + SelText(rows[i]) + kLightVertical);
  PutAt(70, 24, kLightBottomLeft + Repeat(kLightHorizontal, 8) + kLightBottomRight);
}

void DrawFrame(const Selector& s, int a, int r) {
  con::SetAttr(static_cast<uint16_t>(s.settings.frameColour + ui::kAttrReverse));
  PutAt(a, r, ui::kBoxTopLeft + Repeat(ui::kBoxHorizontal, kTabWidth) + ui::kBoxTopRight);
  PutAt(a, r + 1, ui::kBoxVertical + std::string(kTabWidth, ' ') + ui::kBoxVertical);
  PutAt(a, r + 2,
      kLeftT + Repeat(ui::kBoxHorizontal, kTabWidth) + kBottomT +
          Repeat(ui::kBoxHorizontal, kBodyWidth - kTabWidth - 1) + ui::kBoxTopRight);
  for (int i = 0; i < kEntryRows; ++i)
    PutAt(a, r + 3 + i, ui::kBoxVertical + std::string(kBodyWidth, ' ') + ui::kBoxVertical);
  PutAt(
      a, r + 13, ui::kBoxBottomLeft + Repeat(ui::kBoxHorizontal, kBodyWidth) + ui::kBoxBottomRight);
}

// Row 24: which level of the menus is on the screen.
void DrawLevelLine(const Selector& s) {
  con::SetAttr(ui::kAttrWhite);
  if (s.groupsShown)
    PutAt(5, 24, SelText("[グループを選んで下さい]"));
  else if (s.groups.loaded > 0)
    PutAt(5, 24, "[" + s.groups.cards[s.groupBox].title + "]");
}

}  // namespace

std::string SelBanner() {
  std::string text;
  for (size_t i = 0; i < kScrambledBanner.size(); ++i)
    text.push_back(static_cast<char>(kScrambledBanner[i] ^ BannerKey(i)));
  return text;
}

void SelDrawScreen(const Selector& s) {
  con::SetAttr(ui::kAttrWhite);
  con::ClearWindow();
  con::SetAttr(ui::kAttrReverseYellow);
  PutAt(1, 1, "[ " + s.settings.menuTitle + "  Ver 3.00 ]");
  con::SetAttr(kAttrBanner);
  con::Puts(SelBanner());
  DrawHelpBox();
}

void SelDrawBox(const Selector& s, int col, int row, const SelCard& card) {
  DrawFrame(s, col, row);
  con::SetAttr(InsideAttr(s));
  for (int i = 0; i < kEntryRows; ++i) PutAt(col + 1, row + 3 + i, std::string(kBodyWidth, ' '));
  con::SetAttr(s.settings.colour != 0
                   ? static_cast<uint16_t>(s.settings.titleColour + ui::kAttrReverse)
                   : ui::kAttrWhite);
  PutAt(col + 1, row + 1, card.title);
  con::SetAttr(InsideAttr(s));
  for (int i = 0; i < card.count; ++i)
    PutAt(col + kColumnStep * (i / kEntryRows) + 1, row + 3 + i % kEntryRows, EntryText(card, i));
  DrawLevelLine(s);
}

void SelDrawBoxes(const Selector& s, int box) {
  struct Slot {
    int offset, col, row;
  };
  constexpr Slot kBackToFront[] = {{4, 10, 3}, {3, 8, 5}, {2, 6, 7}, {1, 4, 9}, {0, 2, 11}};
  for (const Slot& slot : kBackToFront)
    SelDrawBox(s, slot.col, slot.row, s.ShownTable().cards[(box + slot.offset) % kSelCardSlots]);
}

void SelHighlight(const Selector& s, bool on) {
  const int i = s.Entry();
  if (on) {
    beeper::Sound(kClickHz);
    con::SetAttr(ui::kAttrReverseYellow);
  } else {
    con::SetAttr(InsideAttr(s));
  }
  PutAt(kColumnStep * (i / kEntryRows) + 3, i % kEntryRows + 14, EntryText(s.CurrentCard(), i));
  if (on) beeper::NoSound();
  con::SetAttr(ui::kAttrWhite);
}
