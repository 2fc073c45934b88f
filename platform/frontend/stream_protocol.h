// The stream protocol: how the stream front end (PAVO_DISPLAY=stream) shows the machine to a
// viewer over its standard output and takes keys from its standard input, e.g. the web server
// that relays both to a browser. Binary, little-endian, no handshake.
//
// Every message, in both directions:
//   offset 0   1 byte    type
//   offset 1   4 bytes   body length n (little-endian)
//   offset 5   n bytes   body
//
// From the program (standard output):
//   0x01 HELLO    u8 version (1), u8 columns (80), u8 rows (25), u16 width (640),
//                 u16 height (400). First message; a child program started by the drill
//                 program sends its own, and everything after it replaces what was shown.
//   0x02 CELLS    runs of changed text cells, one after another, each:
//                   u8 row (0-24), u8 column (0-79), u8 count (1-80, within the row),
//                   count x { u8 b1, u8 b2, u8 attribute, u8 kind }
//                 b1/b2: the single byte (b2 = 0) or both bytes of a double-byte character;
//                 attribute: bit 0 visible, 1 blink, 2 reverse, 3 underline, 4 vertical line,
//                 5-7 blue, red, green; kind: 0 single, 1 left and 2 right half of a two-column
//                 character (both cells hold the same two bytes), 3 one-column double-byte.
//   0x03 PALETTE  u8 shown (1 when the graphics plane is shown), then 16 x { u8 red, u8 green,
//                 u8 blue }, levels 0-15.
//   0x04 PIXELS   u16 x, u16 y, u16 width, u16 height (a rectangle inside 640 x 400), then
//                 height rows of ceil(width / 2) bytes: two colour numbers (0-15) a byte, the
//                 left pixel in the high nibble.
//   0x05 CURSOR   u8 column (0-79), u8 row (0-24), u8 shape (0 hidden, 1 block, 2 normal).
//   0x06 TONE     u32 time (ms of the program's clock), u32 frequency in hundredths of a hertz
//                 (0: tone off).
//   0x07 BELL     u32 time (ms of the program's clock).
//   0x08 WAITING  empty. The program waits for a key and the screen is as sent. Sent once
//                 after each change of the screen or each key taken, not on every poll.
//   0x09 ATTRS    runs of cells whose attribute alone changed (a highlight moving), each:
//                   u8 row, u8 column, u8 count (as in CELLS), count x u8 attribute
//   0x0A PROGRESS u8 course (its main-menu number, 0 outside a lesson), u16 question (the
//                 number of the question shown, 0 before the first). Sent before WAITING when
//                 either changed; the web server keeps it for the teacher's console and does
//                 not pass it on.
//
// To the program (standard input):
//   0x81 KEY      u8 key (Key below), u8 flags (bit 0: SHIFT held).
//   0x82 TEXT     1-256 bytes of UTF-8: committed text (an input method's, or a typed
//                 character), typed one character after another as Shift-JIS.
// The end of standard input is a hang-up: the program shuts down as when its terminal closes.
// A message of unknown type is skipped; a longer one than its direction allows ends the stream.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/screen_damage.h"
#include "platform/machine.h"

namespace pf::stream {

enum class Type : uint8_t {
  kHello = 0x01,
  kCells = 0x02,
  kPalette = 0x03,
  kPixels = 0x04,
  kCursor = 0x05,
  kTone = 0x06,
  kBell = 0x07,
  kWaiting = 0x08,
  kAttrs = 0x09,
  kProgress = 0x0A,
  kKey = 0x81,
  kText = 0x82,
};

inline constexpr uint8_t kVersion = 1;
inline constexpr size_t kHeaderBytes = 5;
// The largest bodies: a full-screen PIXELS message from the program, a TEXT message to it.
inline constexpr uint32_t kMaxOutputBody = 8 + kGraphHeight * (kGraphWidth / 2);
inline constexpr uint32_t kMaxInputBody = 256;

// The keys of a KEY message.
enum class Key : uint8_t {
  kF1 = 1,  // F1 ... F10 are 1 ... 10
  kF10 = 10,
  kUp = 11,
  kDown = 12,
  kLeft = 13,
  kRight = 14,
  kInsert = 15,
  kDelete = 16,
  kRollUp = 17,    // Page Down
  kRollDown = 18,  // Page Up
  kReturn = 19,
  kEscape = 20,
  kBackspace = 21,
  kTab = 22,
  kHomeClr = 23,
  kCtrlA = 0x41,  // Ctrl-A ... Ctrl-Z are 0x41 ... 0x5A
  kCtrlZ = 0x5A,
};

struct Message {
  Type type{};
  std::string body;
};

// Appends one message to out.
void Append(std::string& out, Type type, std::string_view body);

// Cuts a byte stream into messages.
class Reader {
 public:
  explicit Reader(uint32_t maxBody) : maxBody_(maxBody) {}
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  enum class Result { kMessage, kNeedMore, kTooLong };
  // kMessage: one message was taken out into m. kTooLong: the next message's length exceeds
  // the limit, and the stream cannot be followed any further.
  Result Next(Message& m);
  // Bytes waiting for the rest of their message.
  size_t Pending() const { return buffer_.size() - pos_; }

 private:
  std::string buffer_;
  size_t pos_ = 0;
  uint32_t maxBody_;
};

// --- The program's side: what changed between what the viewer shows and the machine --------

std::string HelloBody();
// The cells of the runs (screen_damage.h) of a text screen: in a CELLS body with their bytes,
// attribute and kind, in an ATTRS body their attribute alone. Empty without runs.
std::string CellsBody(const std::vector<CellRun>& runs, const std::vector<Cell>& cells);
std::string AttrsBody(const std::vector<CellRun>& runs, const std::vector<Cell>& cells);
std::string PaletteBody(const GraphicsPlane& plane);
// The PIXELS body of one rectangle of the plane.
std::string PixelsBody(const PixelRect& rect, const GraphicsPlane& plane);
std::string CursorBody(int col, int row, int shape);
std::string ToneBody(uint64_t timeMs, double frequency);
std::string BellBody(uint64_t timeMs);
std::string ProgressBody(const Progress& progress);
// The progress a PROGRESS body tells; none for a body of another length.
std::optional<Progress> ProgressOf(std::string_view body);

// --- Input -------------------------------------------------------------------------------

// True when the message is a KEY of a known key with known flags, or a TEXT of 1-256 bytes of
// valid UTF-8 without control characters: the only messages a viewer may send (the web server
// hangs up on a browser that sends anything else).
bool ValidInput(const Message& m);
// What the program takes: the valid input, and also a TEXT whose bytes are not all UTF-8, which
// is typed as every front end types such bytes (platform/frontend/typing.h).
bool TakenInput(const Message& m);
// Feeds the machine an input message the program takes: the key through the function-key table
// or as its control byte, the text as Shift-JIS (platform/frontend/typing.h).
void ApplyInput(Machine& machine, const Message& m);

std::string KeyBody(Key key, bool shift);

}  // namespace pf::stream
