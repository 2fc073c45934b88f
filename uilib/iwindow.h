// The line editor: a framed field of one or more lines of fixed width with insert and
// overwrite modes, cursor keys, Backspace and delete. Shift-JIS double-byte characters always
// take two adjacent cells and are never split; the cursor never rests on a second half.
// The caller hands in a block of width x lines bytes and gets the edited block back in place.
#pragma once
#include <cstdint>

class Iwindow {
 public:
  static constexpr int kMaxWidth = 80;
  static constexpr int kMaxLines = 25;

  // Edit results.
  static constexpr int kAccepted = 0;  // Return (SHIFT+Return in a multi-line field)
  static constexpr int kEscaped = 1;   // ESC alone
  static constexpr int kFkey = 2;      // a function key (EndKey() gives its number)

  // Frame styles.
  static constexpr int kFrameBand = 1;
  static constexpr int kFrameRuled = 2;

  void SetPos(int x, int y);
  // Width 1..80 bytes per line, 1..25 lines (larger values are cut to these).
  void SetSize(int width, int lines);
  // Prompt in the top frame, cut to 80 bytes.
  void SetTitle(const char* text);
  // Text of the bottom frame, cut to 80 bytes.
  void SetGuide(const char* text);
  void SetFrame(int style);
  // The function key (1..10) that ended the last edit, 0 if none.
  int EndKey() const { return endKey_; }

  // Runs one edit of the block (width x lines bytes, changed in place; no terminator, no
  // trimming). colour 1: colour display. Returns kAccepted, kEscaped or kFkey.
  int Edit(char* block, int colour);

  bool InsertMode() const { return insert_; }

 private:
  enum ByteClass : char { kSingleByte = '0', kFirstHalf = '1', kSecondHalf = '2' };

  void Load(const char* block);
  void Store(char* block) const;
  void PlaceCursor();
  void DrawFrame() const;
  void DrawLine(int line) const;
  void DrawLines(int from, int to) const;
  void ShowCursor() const;

  // Acts on one key byte; true when the edit ends (result set).
  bool HandleKey(uint8_t b, int& result);

  // Key actions; at the edges of the field they beep and change nothing.
  void Type(uint8_t b);
  bool StepRight();
  void Backspace();
  void DeleteAtCursor();
  void JoinNextLine();
  void NewLine();
  void Right();
  void Left();
  void Down();
  void Up();
  // The cursor never rests on a second half: one column left when it would.
  void StepOffSecondHalf();
  void ToggleInsert();
  // Reads the byte after an ESC that began a key sequence and acts on it.
  void EscapeSequence();

  bool OnLastColumn() const { return column_ == width_ - 1; }
  bool OnLastLine() const { return line_ == lines_ - 1; }
  void Blank(int line, int col);
  void ShiftLeft(int line, int from, int n);

  int16_t x_ = 1, y_ = 1, width_ = 1, lines_ = 1;
  char title_[81] = {};
  char guide_[81] = {};
  int frameStyle_ = 0;
  int16_t column_ = 0, line_ = 0;
  int16_t savedX_ = 1, savedY_ = 1;
  bool pending_ = false;
  char text_[kMaxLines][kMaxWidth] = {};
  char classes_[kMaxLines][kMaxWidth] = {};
  bool insert_ = true;
  int16_t endKey_ = 0;
  int colour_ = 1;
};
