// The menu window: a framed box of fixed-width lines on the text screen, used as a selection
// menu (a highlight moved with up and down, Return picks, ESC cancels), as a message box that
// closes on a key, or just drawn. Lists longer than the window scroll. A window draws over
// the screen and never restores it; callers push the screen save stack first.
//
// The window occupies columns x-1 to x+width and rows y-1 to y+rows: the frame takes one
// column each side and one row above and below the lines.
#pragma once
#include <cstdint>
#include <vector>

class Mwindow {
 public:
  // Run modes.
  static constexpr int kSelect = 0;  // highlight, up / down, Return picks, ESC cancels
  static constexpr int kShow = 1;    // lines 1..rows, almost any key ends the run
  static constexpr int kDrawOnly = 2;

  // Run results.
  static constexpr int kResultNone = 0;       // draw only, or a show run ended by another key
  static constexpr int kResultPicked = 1;     // Return
  static constexpr int kResultCancelled = 2;  // ESC alone
  static constexpr int kResultFkey = 3;       // a function key (Fkey() gives its number)
  static constexpr int kResultShiftUp = 11;
  static constexpr int kResultShiftDown = 12;

  // Frame styles.
  static constexpr int kFrameBand = 1;
  static constexpr int kFrameRuled = 2;

  Mwindow() = default;
  Mwindow(const Mwindow&) = delete;
  Mwindow& operator=(const Mwindow&) = delete;

  void SetSize(int width, int rows);
  int SetRows(int rows);
  // x 0 centres the window across the screen (40 - width / 2), y 0 down it (13 - rows / 2);
  // call after SetSize.
  void SetPos(int x, int y);
  void SetRow(int y);
  // Allocates the line store: n lines of width bytes, each with a NUL.
  void AllocItems(int width, int n);
  // Line k (1-based) := the first width bytes of the text, padded with spaces. A line outside
  // the store is ignored.
  void SetItem(int k, const char* text);
  // Copies line k with its NUL to dest (width + 1 bytes); an empty text for a line outside
  // the store.
  void GetItem(int k, char* dest) const;
  // Title := the first width bytes of the text, padded with spaces.
  void SetTitle(const char* text);
  const char* Title() const { return title_; }
  // Guide := width spaces with the text right-aligned in them (a longer text keeps its first
  // width bytes).
  void SetGuide(const char* text);
  // Number of lines of a scrolling list; 0: the list has exactly `rows` lines.
  void SetCount(int n);
  void SetColor(int colour);
  void SetFrame(int style);
  void FkeyOn() { fkeysEnabled_ = true; }
  void FkeyOff() { fkeysEnabled_ = false; }
  // The function key (1..10) that ended the last run, 0 if none.
  int Fkey() const { return fkeyNumber_; }

  // Draws the window and, unless mode is kDrawOnly, handles keys until the run ends; current
  // is the start line in and the chosen line out (0 after ESC). colour 1: colour display.
  int Run(int& current, int colour, int mode);

  int X() const { return x_; }
  int Y() const { return y_; }
  int Width() const { return width_; }
  int Rows() const { return rows_; }
  int Count() const { return count_; }

 private:
  bool Scrolls() const { return count_ > 0; }
  int StartLine(int requested, int mode) const;
  void DrawFrame() const;
  void DrawLine(int k, bool highlighted) const;
  void DrawPage() const;
  void MoveUp();
  void MoveDown();
  // Handles one key byte; returns true when the run ends (result_ set).
  bool HandleKey(uint8_t b, int mode);
  const char* Item(int k) const;

  int16_t x_ = 0, y_ = 0, width_ = 0, rows_ = 0;
  bool fkeysEnabled_ = true;
  std::vector<char> items_;  // slot k (1-based) at (k - 1) * (itemWidth_ + 1)
  int itemWidth_ = 0, itemCount_ = 0;
  char title_[81] = {};
  char guide_[81] = {};
  int16_t fkeyNumber_ = 0;
  int colour_ = 1;
  int frameColour_ = 3;
  int16_t current_ = 1;
  int16_t count_ = 0;
  int16_t top_ = 1;
  int frameStyle_ = kFrameBand;
  int result_ = kResultNone;
};
