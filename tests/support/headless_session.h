// A headless platform for tests: keys from a script string, the screen inspected directly.
#pragma once
#include <stdexcept>
#include <string>

#include "platform/frontend/headless.h"
#include "platform/machine.h"

namespace testing_support {

// Thrown when the script runs out while the program waits for a key.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("key script ended") {}
};

class HeadlessSession {
 public:
  explicit HeadlessSession(const std::string& script = "", pf::HeadlessOptions options = {});
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  pf::Machine& CurrentMachine();
  // Row (1-based) as UTF-8, padded to 80 columns.
  std::string Row(int row) const;
  // Attribute byte of the cell at 1-based column and row.
  uint8_t AttrAt(int col, int row) const;
  // Number of tone-on events at the given frequency.
  int TonesAt(int frequency) const;
};

// Shift-JIS of a UTF-8 literal.
std::string S(const std::string& utf8);

}  // namespace testing_support
