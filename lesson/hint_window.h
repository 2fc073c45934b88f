// The hint window: opened with F10 while a question waits for its answer. It shows the hint
// lines of the question (70 columns, at most 20 lines), or the single line
// "残念　ヒントはありません！！" when the question has none, and closes on any key.
#pragma once
#include <string>
#include <vector>

class Mwindow;
class Crt;

namespace cai {

// The lines the hint window holds for a question's hints (Shift-JIS).
std::vector<std::string> HintWindowLines(const std::vector<std::string>& hints);

// Centres the window over the pushed screen with frame colour 2, shows the lines, waits for a
// key and pops the screen.
void ShowHints(const std::vector<std::string>& lines, Mwindow& window, Crt& crt, int colourFlag);

}  // namespace cai
