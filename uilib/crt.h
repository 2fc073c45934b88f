// The screen save stack: two levels, each a copy of rows 1 to 24 of the text video memory,
// characters and attributes byte for byte. Row 25, the cursor and the console's attribute and
// window are not saved. A failure prints its message and ends the program with status 1.
#pragma once
#include <cstdint>
#include <memory>

class Crt {
 public:
  static constexpr int kLevels = 2;
  static constexpr int kSavedBytes = 3840;  // 24 rows x 80 cells x 2 bytes, per plane

  // Allocates both levels' buffers (level 0 characters, attributes, then level 1); empty stack.
  void CrtInit();
  // Saves the screen as a new level (a third level is a fatal overflow).
  void CrtPushScrn();
  // Puts the newest level back on the screen and removes it (fatal when the stack is empty).
  void CrtPopScrn();
  // Frees the buffers.
  void CrtFree();

  // Index of the newest saved level, -1 when empty.
  int Top() const { return top_; }

 private:
  // Four slots as the machine's original layout had them; entries 0 and 1 are used.
  std::unique_ptr<uint8_t[]> chars_[4];
  std::unique_ptr<uint8_t[]> attrs_[4];
  int16_t top_ = -1;
};
