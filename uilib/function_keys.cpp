#include "uilib/function_keys.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "uilib/key_codes.h"

namespace {

// Writes a whole key table to the machine and redraws the function-key line from it.
void WriteAllKeys(const pf::FkeyTable& table) {
  pf::CurrentMachine().fkeys = table;
  pf::CurrentMachine().DrawKeyLine();
}

// One function-key entry of the label form:
//   byte 0      0xFE (a five-byte label follows)
//   bytes 1-5   the label shown on row 25
//   byte 6      the single code the key sends
//   bytes 7-15  zero (ends the code string)
using LabelEntry = uint8_t[pf::kFkeyEntryBytes];
LabelEntry g_labelEntry;

void WriteKeyEntry(int key, const LabelEntry& entry) {
  std::memcpy(pf::CurrentMachine().fkeys.data() + (key - 1) * pf::kFkeyEntryBytes, entry,
      pf::kFkeyEntryBytes);
}

}  // namespace

void FkeyInstall(FkeyDefs& defs) {
  defs.saved = pf::CurrentMachine().fkeys;
  defs.working = defs.saved;
  defs.working[kLeftArrowEntryOffset] = ui::kKeyLeft;
  defs.working[kLeftArrowEntryOffset + 1] = 0;
  WriteAllKeys(defs.working);
}

void FkeyRestore(const FkeyDefs& defs) { WriteAllKeys(defs.saved); }

void CaiKeyLabels(const char* labels) {
  std::fill(std::begin(g_labelEntry), std::end(g_labelEntry), 0);
  g_labelEntry[0] = 0xFE;
  for (int key = 1; key <= 10; ++key) {
    std::memcpy(g_labelEntry + 1, labels + (key - 1) * 5, 5);
    g_labelEntry[6] = ui::kFunctionKeyCodes[key - 1];
    WriteKeyEntry(key, g_labelEntry);
  }
  pf::CurrentMachine().DrawKeyLine();
}
