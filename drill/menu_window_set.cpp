#include "drill/menu_window_set.h"

#include <cstdio>
#include <vector>

#include "drill/cai_config.h"
#include "platform/sjis.h"

namespace cai {
namespace {

constexpr int kShownLater = -1;  // the user of the window sets its line count

// One window's start-up configuration. Texts are UTF-8 here, Shift-JIS on the screen.
struct WindowLayout {
  int width;
  int capacity;
  int shown;  // lines shown, or kShownLater
  const char* title;
  const char* guide;  // nullptr: none
  std::vector<const char*> fixedLines;
  int frameColour;
  bool functionKeys;
};

const char* const kSelectGuide = "↑↓  CR:選択";
const char* const kCancelGuide = "↑↓  CR:選択 ESC:中止";
const char* const kAnyKeyGuide = "何かキーを押して下さい";
const char* const kAnyKeyTitle = " 何かキーを押して下さい";

// The instructions; line 2 is formatted with the maximum number of misses.
const std::vector<const char*>& InstructionLines() {
  static const std::vector<const char*> lines = {
      " (1)学習したいメニューを選んでリターンキーを押して下さい。",
      " (2)%d回連続で間違えると正解が表示されて次の問題に進みます。",
      " (3)全問終了すると正解率が表示されます。もし、決められた正解率より低",
      "    い時は再度チャレンジして下さい。",
      " (4)途中で終了したい場合は、ＥＳＣキーを押して下さい。この時は正解率",
      "    は表示されません。又、成績も記録されません。",
      " (5)成績記号の説明",
      "    (◎)..100点合格    (○)..合格",
      "    (×)..不合格       (  )..未挑戦",
      "    ※括弧が無いものは成績の記録はされません",
  };
  return lines;
}

// The sixteen windows, in their order.
const std::vector<WindowLayout>& WindowLayouts() {
  static const std::vector<WindowLayout> layouts = {
      {30, 2, 2, "  画面モードを選択して下さい", "↑↓  CR:選択 ESC:ﾃﾞﾌｫﾙﾄ",
          {" 1｜カラー画面", " 2｜白黒画面（ノートパソコン）"}, 3, false},
      {60, 21, kShownLater, " ", kSelectGuide, {}, 3, true},
      {44, 10, kShownLater, " 何かキーを押して下さい", nullptr, {}, 5, true},
      {70, 20, kShownLater, " Ｆ・１０を押して下さい", nullptr, {}, 3, true},
      {40, 3, 3, kAnyKeyTitle, nullptr, {" ", "          (^_^)正解です(^_^)", " "}, 2, true},
      {40, 3, 3, kAnyKeyTitle, nullptr, {" ", "             ???間違い???", " "}, 5, true},
      {70, 20, kShownLater, " 解答です。読み終わったら何かキーを押して下さい", nullptr, {}, 2,
          true},
      {30, 2, 2, " 終了してもよろしいですか？", kCancelGuide, {" いいですよ", " いやだよ"}, 3,
          false},
      {70, 10, 10, " 操作説明", kAnyKeyGuide, InstructionLines(), 3, true},
      {70, 20, kShownLater, " コース説明", kAnyKeyGuide, {}, 3, true},
      {74, 20, kShownLater, " 成績一覧    [o..正解  x..不正解]", kAnyKeyGuide, {}, 2, true},
      {50, 50, kShownLater, " 生徒名簿一覧", nullptr, {}, 3, false},
      {70, 100, kShownLater, " 前回間違えた問題です [選んでﾘﾀｰﾝｷｰを押せば問題が見れます]",
          "終了は[ESC]", {}, 2, false},
      {70, 100, kShownLater, " 問題は全部で？行あります　[↓を押せば画面がｽｸﾛｰﾙします]",
          kAnyKeyGuide, {}, 4, false},
      {30, 5, 5, " 難易度を決めて下さい", kCancelGuide,
          {" 激　甘（げきあま）   60%", " 甘　口（あまくち） 　70%", " 中　辛（ちゅうから） 80%",
              " 辛　口（からくち）   90%", " 激　辛（げきから）  100%"},
          3, false},
      {40, 2, 2, " 問題の出題形式を決めて下さい", kCancelGuide,
          {" 初めからする", " 間違った問題をする"}, 3, false},
  };
  return layouts;
}

void Configure(Mwindow& w, const WindowLayout& layout) {
  w.AllocItems(layout.width, layout.capacity);
  // The -1 of kShownLater must not reach the window as a height, so such windows start with 0
  // lines shown.
  w.SetSize(layout.width, layout.shown == kShownLater ? 0 : layout.shown);
  w.SetPos(0, 0);
  w.SetTitle(pf::Sjis(layout.title).c_str());
  if (layout.guide) w.SetGuide(pf::Sjis(layout.guide).c_str());
  // Window lines count from 1 and the list from 0, hence k + 1.
  for (size_t k = 0; k < layout.fixedLines.size(); ++k)
    w.SetItem(static_cast<int>(k + 1), pf::Sjis(layout.fixedLines[k]).c_str());
  w.SetColor(layout.frameColour);
  if (layout.functionKeys)
    w.FkeyOn();
  else
    w.FkeyOff();
}

std::string InstructionLine2(int maxMisses) {
  std::string format = pf::Sjis(InstructionLines()[1]);
  // The result replaces the two bytes "%d" with at most 11 characters for a 32-bit int, plus the
  // terminator, so 16 spare bytes are enough. Formatting after the conversion works because
  // Shift-JIS trail bytes start at 0x40 and cannot be mistaken for '%' (0x25).
  std::vector<char> line(format.size() + 16);
  std::snprintf(line.data(), line.size(), format.c_str(), maxMisses);
  return line.data();
}

// A configured text replaces line 2; a configured row y puts the top row at y + 1, centred.
void ApplyMessage(Mwindow& w, const std::optional<std::string>& text, int row) {
  if (text) w.SetItem(2, text->c_str());
  // Row 0 keeps the position (0, 0) set from the table; a configured row of 5 gives SetPos(0, 6).
  if (row != 0) w.SetPos(0, row + 1);
}

}  // namespace

void MenuWindowSet::Configure(const CaiConfig& config) {
  const auto& layouts = WindowLayouts();
  for (int n = 1; n <= kWindowCount; ++n) cai::Configure((*this)[n], layouts[n - 1]);
  (*this)[kWinInstructions].SetItem(2, InstructionLine2(config.maxMisses).c_str());
  ApplyMessage((*this)[kWinCorrect], config.correctMessage, config.correctMessageRow);
  ApplyMessage((*this)[kWinWrong], config.wrongMessage, config.wrongMessageRow);
  for (Mwindow& w : windows_) w.SetFrame(config.frameStyle);
}

}  // namespace cai
