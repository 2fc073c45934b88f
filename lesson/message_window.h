// Showing one of the program's menu windows as a message box over the current screen: the
// screen is pushed on the save stack, the window shows its lines until a key is pressed, and
// the screen is popped again.
#pragma once
#include <string>
#include <vector>

class Mwindow;
class Crt;

namespace cai {

// Shows the window with its lines as they are (its place and colour already set).
void ShowOverScreen(Mwindow& window, Crt& crt, int colourFlag);

// Fills the window with the lines (as many as it shows, at most its line store), centres it for
// their number and gives it the frame colour.
void FillLinesCentred(const std::vector<std::string>& lines, int frameColour, Mwindow& window);

// FillLinesCentred, then shows the window over the screen.
void ShowLinesCentred(const std::vector<std::string>& lines, int frameColour, Mwindow& window,
    Crt& crt, int colourFlag);

// Runs a selection menu over the pushed screen with the cursor on line 1; returns the line
// chosen, 0 after ESC.
int ChooseOverScreen(Mwindow& window, Crt& crt, int colourFlag);

}  // namespace cai
