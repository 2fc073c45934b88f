// Decoding what a terminal sends when a key is pressed (xterm, tmux, GNOME Terminal, the Linux
// console) into the machine's keys: the function keys, the cursor and editing keys through the
// function-key table, everything else as Shift-JIS bytes.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace pf {

// One key as the machine receives it.
struct TermEvent {
  enum class Kind {
    kNone,     // a sequence the machine has no key for (dropped)
    kPhysKey,  // a key looked up in the function-key table
    kBytes,    // bytes typed as they are
    kBeep,     // a typed character without a Shift-JIS code (dropped with a beep)
  };
  Kind kind = Kind::kNone;
  PhysKey key = PhysKey::kF1;  // kPhysKey
  std::string bytes;           // kBytes
  bool shift = false;
};

// Feeds the machine what the event stands for: PressKey, PushBytes or the bell.
void ApplyTermEvent(Machine& m, const TermEvent& e);

class TermKeyDecoder {
 public:
  // Bytes as they were read from the terminal.
  void Feed(std::string_view bytes) { buffer_.append(bytes); }

  // Takes every complete key out of the buffer. A sequence that may still be going on (ESC, the
  // first bytes of an escape sequence or of a UTF-8 character) stays in the buffer, unless
  // `idle` says that nothing more arrived within the escape delay: then a lone ESC is the ESC
  // key and what follows it is decoded on its own.
  std::vector<TermEvent> Take(bool idle);

  // True while bytes wait for the rest of their sequence.
  bool Pending() const { return !buffer_.empty(); }
  void Clear() { buffer_.clear(); }

 private:
  std::string buffer_;
};

// The terminal's answer to ESC [ 6 n: ESC [ row ; column R (1-based). Such an answer looks
// like SHIFT+F3 (ESC [ 1 ; 2 R) and is taken out only while the front end waits for one.
struct CursorReport {
  int row = 0, col = 0;
};

// Takes the first cursor position report out of bytes read from the terminal; what was typed
// before and after it stays in `bytes`, in order.
std::optional<CursorReport> TakeCursorReport(std::string& bytes);

// How long a terminal may take between the bytes of one key sequence.
inline constexpr int kEscapeDelayMs = 30;

}  // namespace pf
