/*
 * Finds a key byte's function-key number by its table position: 0x11 gives 6.
 */
#include "uilib/key_codes.h"

namespace ui {

int FunctionKeyNumber(uint8_t code) {
  for (int i = 0; i < 10; ++i)
    if (kFunctionKeyCodes[i] == code) return i + 1;
  return 0;
}

}  // namespace ui
