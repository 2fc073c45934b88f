// The emulated PC-9801: text video memory, graphics plane, key queue, function-key table,
// beeper and clock. Pure state, no input or output: the console and graphics services change
// it, the front ends present it and feed it keys.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

inline constexpr int kTextCols = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextPlaneBytes = kTextCols * kTextRows * 2;  // 4000
inline constexpr int kGraphWidth = 640;
inline constexpr int kGraphHeight = 400;
inline constexpr int kPlaneCellWidth = kGraphWidth / kTextCols;    // 8 pixels of a text cell
inline constexpr int kPlaneCellHeight = kGraphHeight / kTextRows;  // 16

// Text video memory. Both planes hold two bytes per cell, 80 cells per row, row 1 first, so the
// first 3840 bytes of each plane are rows 1 to 24.
//
//   character plane, cell i:  [2i]   the single byte, or the lead byte of a double-byte char
//                             [2i+1] 0, or the trail byte
//   attribute plane, cell i:  [2i]   the attribute byte (bit 0 visible, 1 blink, 2 reverse,
//                                    3 underline, 4 vertical line, 5-7 blue, red, green)
//                             [2i+1] the cell kind (CellKind)
// A two-column character fills two cells with the same two bytes, kinds kWideLeft and
// kWideRight; a one-column double-byte character (JIS rows 9-11) fills one cell, kind kNarrowDbcs.
enum CellKind : uint8_t { kSingle = 0, kWideLeft = 1, kWideRight = 2, kNarrowDbcs = 3 };

struct Cell {
  uint8_t b1 = ' ', b2 = 0, attr = 0xE1, kind = kSingle;
};

struct TextVram {
  std::array<uint8_t, kTextPlaneBytes> chars{};
  std::array<uint8_t, kTextPlaneBytes> attrs{};
  bool operator==(const TextVram&) const = default;

  Cell Get(int col, int row) const;  // 0-based column and row
  void Set(int col, int row, const Cell& c);
  void Clear();  // every cell a white space
};

// Attribute byte of a console attribute value (colour 0-15 | 0x100 blink | 0x200 reverse |
// 0x400 underline | 0x800 vertical line).
uint8_t AttrByteOf(uint16_t consoleValue);

struct Rgb4 {
  uint8_t r = 0, g = 0, b = 0;  // levels 0-15
  bool operator==(const Rgb4&) const = default;
};

// Text drawn on the graphics plane, remembered by the text cell nearest to each character so
// that a front end without pixels (the terminal) can show it there, while its dots are still on
// the plane. 8 pixels a byte: a double-byte character covers two cells, kWideLeft (or
// kNarrowDbcs when the text screen gives it one column) and kWideRight, both holding its two
// bytes and where its glyph was drawn.
struct PlaneTextCell {
  uint8_t b1 = 0, b2 = 0;  // b1 0: no text in this cell
  uint8_t colour = 0;
  uint8_t kind = kSingle;  // CellKind
  int16_t x = 0, y = 0;    // top-left pixel of the character's glyph
  bool operator==(const PlaneTextCell&) const = default;
};

struct GraphicsPlane {
  std::array<uint8_t, kGraphWidth * kGraphHeight> pixels{};  // colour numbers 0-15
  std::array<Rgb4, 16> palette{};
  bool shown = false;
  std::array<PlaneTextCell, kTextCols * kTextRows> text{};  // row 1 first
  bool operator==(const GraphicsPlane&) const = default;

  uint8_t Get(int x, int y) const;         // 0 outside the plane
  void Set(int x, int y, uint8_t colour);  // ignored outside the plane
  // Remembers text whose glyphs were drawn with their top-left corner at (x, y), in its nearest
  // cells (replacing what they held); characters outside the 80 x 25 cells are not remembered.
  void PutText(int x, int y, std::string_view sjis, uint8_t colour);
  void Clear();  // every pixel colour 0, no text

 private:
  void RemoveTextAt(int cell);
};

// Physical keys that are looked up in the function-key table.
enum class PhysKey {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kRollUp,
  kRollDown,
  kIns,
  kDel,
  kUp,
  kLeft,
  kRight,
  kDown,
  kHomeClr,
  kHelp,
  kShiftHomeClr
};

struct KeyByte {
  uint8_t byte;
  bool shift;
};

// The 386-byte function-key definition table in the system's layout:
//   0    10 x 16  F1 to F10
//   160  10 x 16  SHIFT+F1 to SHIFT+F10
//   320  11 x 6   ROLL UP, ROLL DOWN, INS, DEL, up, left, right, down, HOME/CLR, HELP,
//                 SHIFT+HOME/CLR
// An F-key entry that starts with 0xFE holds a five-byte label (bytes 1-5) and then the code
// string; otherwise the entry is the code string itself and its first five bytes are the label.
// Code strings end at the first zero byte.
inline constexpr int kFkeyTableBytes = 386;
inline constexpr int kFkeyEntryBytes = 16;
inline constexpr int kEditKeyEntryBytes = 6;
using FkeyTable = std::array<uint8_t, kFkeyTableBytes>;

FkeyTable SystemDefaultFkeys();
std::string FkeyCode(const FkeyTable& t, PhysKey k, bool shift);  // the bytes the key sends
std::string FkeyLabel(const FkeyTable& t, int key, bool shift);   // five bytes, key 1..10

// What the front ends show of a machine, and how often the program has used the clock. Two
// equal snapshots taken at two key polls mean the program did nothing between them.
struct MachineSnapshot {
  TextVram text;
  GraphicsPlane graphics;
  bool fkeyLineShown = true;
  int cursorCol = 0, cursorRow = 0, cursorShape = 0;
  uint64_t clockUses = 0;
  bool operator==(const MachineSnapshot&) const = default;
};

// The lesson under way: the course's main-menu number (0 outside a lesson) and the question
// shown (0 before the first).
struct Progress {
  int course = 0;
  int question = 0;
  bool operator==(const Progress&) const = default;
};

struct ToneEvent {
  uint64_t timeMs;
  double frequency;  // Hz, as exact as the beeper's count gives it; 0 = tone off
};

class Machine {
 public:
  Machine();

  TextVram text;
  GraphicsPlane graphics;
  FkeyTable fkeys;
  bool fkeyLineShown = true;

  // The console cursor: screen cell (0-based) and shape (0 hidden, 1 block, 2 normal); the
  // front ends show the terminal's cursor there while the shape is not 0.
  int cursorCol = 0, cursorRow = 0;
  int cursorShape = 2;

  // Key queue.
  void PushKey(uint8_t byte, bool shift = false);
  void PushBytes(const std::string& bytes, bool shift = false);
  void PressKey(PhysKey k, bool shift = false);  // sends what the table says; ROLL keys latch
  bool KeyQueued() const { return !keys_.empty(); }
  // Counts every key the machine has received (ROLL UP and ROLL DOWN included, which latch
  // without queueing a byte): a wait for input ends when it changes.
  uint64_t InputsReceived() const { return inputs_; }
  KeyByte PopKey();  // call only when KeyQueued()
  void FlushKeys() { keys_.clear(); }
  // ROLL UP / ROLL DOWN: a press latches until it is read.
  bool TakeRollUp();
  bool TakeRollDown();

  // Beeper.
  void ToneOn(double frequency);
  void ToneOff();
  double ToneFrequency() const { return toneFrequency_; }
  const std::vector<ToneEvent>& Tones() const { return tones_; }
  void Bell();
  int BellCount() const { return bells_; }

  // What the program is doing, for a viewer elsewhere (the web server's console).
  void SetProgress(Progress progress) { progress_ = progress; }
  Progress CurrentProgress() const { return progress_; }

  // Clock: milliseconds since the machine started; the front end advances or reads it.
  uint64_t clockMs = 0;
  // How often the program read the clock, delayed or changed the tone (a loop that does any of
  // these between key polls is timed, not idle).
  uint64_t clockUses = 0;
  long long wallClockStart = 0;  // seconds since the epoch when clockMs was 0

  MachineSnapshot Snapshot() const;

  // Writes the function-key labels on row 25 when the line is shown, else blanks the row.
  void DrawKeyLine();

  // Column (1-based) where the label of key i (1..10) starts on the function-key line.
  static int KeyLabelColumn(int key);

 private:
  std::deque<KeyByte> keys_;
  uint64_t inputs_ = 0;
  bool rollUp_ = false, rollDown_ = false;
  double toneFrequency_ = 0;
  std::vector<ToneEvent> tones_;
  int bells_ = 0;
  Progress progress_;
};

}  // namespace pf
