/*
 * Picks the lines to show for a question's hints and passes them to the shared centred window.
 */
#include "lesson/hint_window.h"

#include "lesson/message_window.h"
#include "platform/sjis.h"

namespace cai {
namespace {
constexpr int kHintColour = 2;
}  // namespace

std::vector<std::string> HintWindowLines(const std::vector<std::string>& hints) {
  // Keeps the window from opening empty.
  if (hints.empty()) return {pf::Sjis("残念　ヒントはありません！！")};
  return hints;
}

void ShowHints(const std::vector<std::string>& lines, Mwindow& window, Crt& crt, int colourFlag) {
  ShowLinesCentred(lines, kHintColour, window, crt, colourFlag);
}

}  // namespace cai
