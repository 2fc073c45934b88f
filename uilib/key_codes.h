// The key codes every input loop understands. F1-F10 and the left arrow send these only after
// FkeyInstall and CaiKeyLabels; the system's own definitions differ.
#pragma once
#include <cstdint>

namespace ui {

inline constexpr uint8_t kKeyCtrlC = 0x03;
inline constexpr uint8_t kKeyBackspace = 0x08;
inline constexpr uint8_t kKeyTab = 0x09;
inline constexpr uint8_t kKeyDown = 0x0A;
inline constexpr uint8_t kKeyUp = 0x0B;
inline constexpr uint8_t kKeyRight = 0x0C;
inline constexpr uint8_t kKeyReturn = 0x0D;
inline constexpr uint8_t kKeyLeft = 0x17;
inline constexpr uint8_t kKeyCtrlZ = 0x1A;
inline constexpr uint8_t kKeyEsc = 0x1B;

// The codes of F1 to F10, in key order.
inline constexpr uint8_t kFunctionKeyCodes[10] = {
    0x01, 0x02, 0x04, 0x05, 0x06, 0x11, 0x12, 0x14, 0x15, 0x16};

// The function-key number (1..10) of a key byte, 0 when it is no function-key code.
int FunctionKeyNumber(uint8_t code);

}  // namespace ui
