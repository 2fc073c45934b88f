// The function-key set-up: the system's key definitions are saved, the left arrow gets a code
// of its own (Backspace keeps 0x08), F1-F10 get single-byte codes and five-byte labels, and
// at exit the saved definitions come back.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

// The definition store: a working copy and a saved copy of the machine's 386-byte key table
// (layout in platform/machine.h), 772 bytes in all.
//   offset 0    working copy (what the program installs)
//   offset 386  saved copy (the system's definitions when the program started)
struct FkeyDefs {
  pf::FkeyTable working{};
  pf::FkeyTable saved{};
};
static_assert(sizeof(FkeyDefs) == 2 * pf::kFkeyTableBytes);

// Offset of the left-arrow entry in a key table (edit keys at 320, six bytes each, fifth key).
inline constexpr size_t kLeftArrowEntryOffset = 350;

// Saves the system's definitions and installs them again with the left arrow sending 0x17.
void FkeyInstall(FkeyDefs& defs);
// Writes the saved definitions back for all keys.
void FkeyRestore(const FkeyDefs& defs);
// Gives F1-F10 the codes 0x01 ... 0x16 and ten labels of five bytes each, taken back to back
// from the 50-byte text (F1's first).
void CaiKeyLabels(const char* labels);
