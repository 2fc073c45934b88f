// Drawing the selector's menu screen: the top line, the help box and the five card slots
// cascaded like index cards, the current one in front.
//
// Layout of one box at column a, row r (28 columns for the tab, 61 for the body):
//   r          tab top: corner, 26 horizontals, corner
//   r+1        the card's title between two verticals
//   r+2        left T, 26 horizontals, bottom T, 32 horizontals, corner
//   r+3..r+12  entries in two columns of ten: "%2d.%s" at a+1 and a+31
//   r+13       bottom edge, 59 horizontals
// Slots from back to front: (b+4)%5 at 10,3; (b+3)%5 at 8,5; (b+2)%5 at 6,7; (b+1)%5 at 4,9;
// the current box b at 2,11.
#pragma once
#include <string>

#include "selector/selector.h"

// Clears rows 1 to 24; writes the top line and the help box.
void SelDrawScreen(const Selector& s);
// Draws the five slots with box in front.
void SelDrawBoxes(const Selector& s, int box);
// Draws one card's box at column col, row row.
void SelDrawBox(const Selector& s, int col, int row, const SelCard& card);
// Draws the current entry of the front box highlighted (with a click) or plain.
void SelHighlight(const Selector& s, bool on);

// The banner of the top line, unscrambled.
std::string SelBanner();
