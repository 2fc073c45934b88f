// The text console of the run-time library: an 80 x 25 Shift-JIS text screen with a text
// window, attributes, cursor, key input without echo and the console's escape sequences.
// Positions are 1-based and relative to the text window, as on the original console.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace con {

// Selects the 80 x 25 text mode: clears the whole screen, window 1-80 x 1-25, cursor home.
void TextMode();
// Sets the text window (1-based screen columns and rows, inclusive).
void Window(int left, int top, int right, int bottom);
// Blanks the window with the current attribute and puts the cursor at column 1, row 1.
void ClearWindow();

void GotoXY(int col, int row);
int WhereX();
int WhereY();

// The console attribute value: colour 0-15 | 0x100 blink | 0x200 reverse | 0x400 underline |
// 0x800 vertical line.
void SetAttr(uint16_t value);
uint16_t Attr();

// Writes Shift-JIS text: CR returns to column 1, LF moves down a row in the same column, 0x07
// rings the bell, BS moves one column left, a character that does not fit at the right edge goes
// on at the start of the next row, and a line feed (or wrap) on the window's last row scrolls the
// window up. ESC "[>1h" / "[>1l" hide / show the function-key line, ESC "[>5h" / "[>5l" hide /
// show the cursor. Other control bytes are written as characters.
void Puts(std::string_view sjis);
// How many rows the text window has scrolled up since the program started (the course tools
// tell by it whether a question's screen fits the window).
long ScrolledRows();
void Write(const char* bytes, size_t count);
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text written to standard output (the programs' messages): "\n" becomes CR LF.
void StdoutWrite(std::string_view sjis);
void StdoutPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The bell (0x07 to standard output).
void Beep();

// Cursor shape: 0 hidden, 1 solid block, 2 normal.
void CursorType(int shape);

// --- Keyboard -----------------------------------------------------------------------------
// Reads a key byte, waiting, without echo.
int Getch();
// Reads a key byte without waiting: -1 when none arrives within a short moment. A poll that
// follows an empty poll with nothing done in between (nothing drawn, no clock, delay or tone)
// sleeps until input arrives instead, so a polling loop that only waits for a key sleeps in
// the kernel like a waiting read.
int ReadNoWait();
// True when a key is available, waiting as ReadNoWait does (the headless script reads its next
// line here).
bool Kbhit();
// True when further bytes of the key just read are already waiting (tells ESC alone from the
// start of a key sequence). Never waits and never reads new input.
bool MoreBytesWaiting();
// Discards every key typed ahead.
void FlushKeys();
// SHIFT state of the byte read last.
bool ShiftHeld();
// ROLL UP / ROLL DOWN pressed since last asked, both taken at one look, as the keyboard's
// key-state map shows them together. No input is read for them: a poll for a key (Kbhit) takes
// in what was typed, ROLL presses included, so asking never consumes the key after a press.
struct RollKeys {
  bool up = false, down = false;
};
RollKeys RollKeysPressed();

}  // namespace con
