#include "lesson/message_window.h"

#include "uilib/crt.h"
#include "uilib/mwindow.h"

namespace cai {

void ShowOverScreen(Mwindow& window, Crt& crt, int colourFlag) {
  crt.CrtPushScrn();
  int current = 1;
  window.Run(current, colourFlag, Mwindow::kShow);
  crt.CrtPopScrn();
}

void FillLinesCentred(const std::vector<std::string>& lines, int frameColour, Mwindow& window) {
  int rows = static_cast<int>(lines.size());
  window.SetRows(rows);
  window.SetCount(0);
  window.SetPos(0, 0);
  window.SetColor(frameColour);
  // Window items count from 1, the vector from 0.
  for (int k = 0; k < rows; ++k) window.SetItem(k + 1, lines[static_cast<size_t>(k)].c_str());
}

void ShowLinesCentred(const std::vector<std::string>& lines, int frameColour, Mwindow& window,
    Crt& crt, int colourFlag) {
  FillLinesCentred(lines, frameColour, window);
  ShowOverScreen(window, crt, colourFlag);
}

int ChooseOverScreen(Mwindow& window, Crt& crt, int colourFlag) {
  crt.CrtPushScrn();
  int current = 1;
  int result = window.Run(current, colourFlag, Mwindow::kSelect);
  crt.CrtPopScrn();
  return result == Mwindow::kResultPicked ? current : 0;
}

}  // namespace cai
