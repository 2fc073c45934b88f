#include "platform/machine.h"

#include <cstring>

#include "platform/sjis.h"

namespace pf {

Cell TextVram::Get(int col, int row) const {
  // Unchecked, so col must be 0-79 and row 0-24. The last cell gives (24 * 80 + 79) * 2 = 3998,
  // and its second byte is 3999, the end of the plane.
  int i = (row * kTextCols + col) * 2;
  return Cell{chars[i], chars[i + 1], attrs[i], attrs[i + 1]};
}

void TextVram::Set(int col, int row, const Cell& c) {
  int i = (row * kTextCols + col) * 2;
  chars[i] = c.b1;
  chars[i + 1] = c.b2;
  attrs[i] = c.attr;
  attrs[i + 1] = c.kind;
}

void TextVram::Clear() {
  // A default Cell is a visible white space (attribute 0xE1); zero-filling the planes would clear
  // the visible bit instead.
  for (int row = 0; row < kTextRows; ++row)
    for (int col = 0; col < kTextCols; ++col) Set(col, row, Cell{});
}

uint8_t AttrByteOf(uint16_t value) {
  unsigned colour = value & 7;
  uint8_t a = 0x01;           // visible
  if (colour & 1) a |= 0x20;  // blue
  if (colour & 4) a |= 0x40;  // red
  if (colour & 2) a |= 0x80;  // green
  if (value & 0x100) a |= 0x02;
  if (value & 0x200) a |= 0x04;
  if (value & 0x400) a |= 0x08;
  if (value & 0x800) a |= 0x10;
  return a;
}

uint8_t GraphicsPlane::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= kGraphWidth || y >= kGraphHeight) return 0;
  return pixels[y * kGraphWidth + x];
}

void GraphicsPlane::Set(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= kGraphWidth || y >= kGraphHeight) return;
  // The mask keeps each stored pixel a valid index into the 16 palette entries.
  pixels[y * kGraphWidth + x] = colour & 15;
}

// The whole character: both cells of a double-byte one.
void GraphicsPlane::RemoveTextAt(int cell) {
  PlaneTextCell& t = text[cell];
  if (t.b1 == 0) return;
  // The partner cell is cleared before t, because t is a reference and resetting it first would
  // lose the kind that tells where the partner is.
  if (t.kind == kWideLeft || t.kind == kNarrowDbcs) text[cell + 1] = PlaneTextCell{};
  if (t.kind == kWideRight) text[cell - 1] = PlaneTextCell{};
  t = PlaneTextCell{};
}

void GraphicsPlane::PutText(int x, int y, std::string_view sjis, uint8_t colour) {
  // Adding half a cell before dividing rounds to the nearest one: y 7 gives row 0 and y 8 gives
  // row 1.
  const int row = (y + kPlaneCellHeight / 2) / kPlaneCellHeight;
  const int firstCol = (x + kPlaneCellWidth / 2) / kPlaneCellWidth;
  const int length = static_cast<int>(sjis.size());
  for (int i = 0; i < length;) {
    uint8_t b1 = static_cast<uint8_t>(sjis[i]), b2 = 0;
    if (SjisIsLead(b1) && i + 1 < length) b2 = static_cast<uint8_t>(sjis[i + 1]);
    const int cells = b2 ? 2 : 1, col = firstCol + i;  // a cell (8 pixels) a byte
    const auto left = static_cast<int16_t>(x + kPlaneCellWidth * i), top = static_cast<int16_t>(y);
    // Advances before the range check so that a skipped character cannot stall the loop; col, left
    // and top already hold the old position.
    i += cells;
    // Both cells must fit on the row: a double-byte character at column 79 is dropped, which keeps
    // cell + 1 on the same row.
    if (row < 0 || row >= kTextRows || col < 0 || col + cells > kTextCols) continue;
    const int cell = row * kTextCols + col;
    // The new character may cover half of an old pair, and its other half has to go too.
    for (int k = 0; k < cells; ++k) RemoveTextAt(cell + k);
    if (!b2) {
      text[cell] = PlaneTextCell{b1, 0, colour, kSingle, left, top};
      continue;
    }
    uint8_t kind = SjisColumns(b1, b2) == 2 ? kWideLeft : kNarrowDbcs;
    text[cell] = PlaneTextCell{b1, b2, colour, kind, left, top};
    text[cell + 1] = PlaneTextCell{b1, b2, colour, kWideRight, left, top};
  }
}

void GraphicsPlane::Clear() {
  pixels.fill(0);
  // The remembered text goes with the dots, or a front end without pixels would still show it.
  text.fill(PlaneTextCell{});
}

namespace {

constexpr int kShiftFkeyOffset = 160;
// Follows two blocks of 10 x 16 bytes; 11 entries of 6 bytes from here end exactly at 386.
constexpr int kEditKeyOffset = 320;

void PutEntry(FkeyTable& t, int offset, int size, const char* label, const std::string& code) {
  uint8_t* e = t.data() + offset;
  // Zeroing first and copying at most size - 1 bytes in all keeps a final zero for CodeString. A
  // 16-byte labelled entry has room for 9 code bytes; label must have at least five characters.
  std::memset(e, 0, size);
  if (label) {
    e[0] = 0xFE;
    std::memcpy(e + 1, label, 5);
    std::memcpy(e + 6, code.data(), std::min<size_t>(code.size(), size - 7));
  } else {
    std::memcpy(e, code.data(), std::min<size_t>(code.size(), size - 1));
  }
}

int EditKeyIndex(PhysKey k) { return static_cast<int>(k) - static_cast<int>(PhysKey::kRollUp); }

std::string CodeString(const uint8_t* entry, int size) {
  std::string s;
  // The size limit matters for an entry filled to its last byte, which has no zero to stop at.
  for (int i = 0; i < size && entry[i] != 0; ++i) s += static_cast<char>(entry[i]);
  return s;
}

}  // namespace

// The definitions the system has before any program changes them.
FkeyTable SystemDefaultFkeys() {
  FkeyTable t{};
  const char fkeyFinal[10] = {'S', 'T', 'U', 'V', 'W', 'E', 'J', 'P', 'Q', 'Z'};
  const char* labels[10] = {
      " C1  ", " CU  ", " CA  ", " S1  ", " SU  ", "VOID ", "NWL  ", "INS  ", "REP  ", " ^Z  "};
  const char* shifted[10] = {"dir a:\r", "dir b:\r", "copy ", "del ", "ren ", "chkdsk a:\r",
      "chkdsk b:\r", "type ", "date\r", "time\r"};
  const char* shiftedLabels[10] = {
      "dir a", "dir b", "copy ", "del  ", "ren  ", "chkda", "chkdb", "type ", "date ", "time "};
  for (int i = 0; i < 10; ++i) {
    PutEntry(
        t, i * kFkeyEntryBytes, kFkeyEntryBytes, labels[i], std::string("\x1b") + fkeyFinal[i]);
    PutEntry(
        t, kShiftFkeyOffset + i * kFkeyEntryBytes, kFkeyEntryBytes, shiftedLabels[i], shifted[i]);
  }
  const std::string edit[11] = {"", "", "\x1bP",
      "\x1b"
      "D",
      "\x0b", "\x08", "\x0c", "\x0a", "\x1a", "", "\x1e"};
  for (int i = 0; i < 11; ++i)
    PutEntry(t, kEditKeyOffset + i * kEditKeyEntryBytes, kEditKeyEntryBytes, nullptr, edit[i]);
  return t;
}

std::string FkeyCode(const FkeyTable& t, PhysKey k, bool shift) {
  int index = static_cast<int>(k);
  if (k <= PhysKey::kF10) {
    const uint8_t* e = t.data() + (shift ? kShiftFkeyOffset : 0) + index * kFkeyEntryBytes;
    if (e[0] == 0xFE) return CodeString(e + 6, kFkeyEntryBytes - 6);
    return CodeString(e, kFkeyEntryBytes);
  }
  return CodeString(
      t.data() + kEditKeyOffset + EditKeyIndex(k) * kEditKeyEntryBytes, kEditKeyEntryBytes);
}

std::string FkeyLabel(const FkeyTable& t, int key, bool shift) {
  const uint8_t* e = t.data() + (shift ? kShiftFkeyOffset : 0) + (key - 1) * kFkeyEntryBytes;
  const uint8_t* text = e[0] == 0xFE ? e + 1 : e;
  std::string label;
  for (int i = 0; i < 5; ++i) {
    uint8_t b = text[i];
    // Control bytes, such as the escape or zeros of an unlabelled entry, show as blanks. The
    // result keeps exactly five bytes, which DrawKeyLine relies on.
    label += static_cast<char>(b < 0x20 ? ' ' : b);
  }
  return label;
}

Machine::Machine() : fkeys(SystemDefaultFkeys()) {
  text.Clear();
  DrawKeyLine();
}

MachineSnapshot Machine::Snapshot() const {
  return MachineSnapshot{
      text, graphics, fkeyLineShown, cursorCol, cursorRow, cursorShape, clockUses};
}

void Machine::PushKey(uint8_t byte, bool shift) {
  keys_.push_back(KeyByte{byte, shift});
  ++inputs_;
}

void Machine::PushBytes(const std::string& bytes, bool shift) {
  for (char c : bytes) PushKey(static_cast<uint8_t>(c), shift);
}

void Machine::PressKey(PhysKey k, bool shift) {
  if (k == PhysKey::kRollUp) rollUp_ = true;
  if (k == PhysKey::kRollDown) rollDown_ = true;
  ++inputs_;
  // SHIFT selects the shifted definitions of F1-F10; the other keys only report SHIFT held.
  PushBytes(FkeyCode(fkeys, k, shift && k <= PhysKey::kF10), shift);
}

KeyByte Machine::PopKey() {
  KeyByte k = keys_.front();
  keys_.pop_front();
  return k;
}

bool Machine::TakeRollUp() {
  // Reading clears the latch, so several presses before one read count as one.
  bool r = rollUp_;
  rollUp_ = false;
  return r;
}

bool Machine::TakeRollDown() {
  bool r = rollDown_;
  rollDown_ = false;
  return r;
}

void Machine::ToneOn(double frequency) {
  // Only changes are logged; repeating a tone, or ToneOff during silence, adds no event.
  if (frequency == toneFrequency_) return;
  toneFrequency_ = frequency;
  tones_.push_back(ToneEvent{clockMs, frequency});
}

void Machine::ToneOff() { ToneOn(0); }

void Machine::Bell() { ++bells_; }

// Labels of five columns with one blank between them and a wider gap between F5 and F6.
int Machine::KeyLabelColumn(int key) {
  int index = key - 1;
  // Keys 1 to 5 start at columns 3 to 27, keys 6 to 10 at 42 to 66.
  return index < 5 ? 3 + index * 6 : 42 + (index - 5) * 6;
}

void Machine::DrawKeyLine() {
  const int row = kTextRows - 1;
  // Blanks the row first, which also clears the gaps between labels and serves the hidden line.
  for (int col = 0; col < kTextCols; ++col) text.Set(col, row, Cell{});
  if (!fkeyLineShown) return;
  constexpr uint8_t kLabelAttr = 0xE5;  // white, reverse
  for (int key = 1; key <= 10; ++key) {
    std::string label = FkeyLabel(fkeys, key, false);
    int col = KeyLabelColumn(key) - 1;
    for (int i = 0; i < 5; ++i) {
      uint8_t b = static_cast<uint8_t>(label[i]);
      // A lead byte in the fifth column has no trail byte within the label and falls through to a
      // single cell.
      if (i + 1 < 5 && SjisIsLead(b)) {
        uint8_t t = static_cast<uint8_t>(label[i + 1]);
        if (SjisColumns(b, t) == 1) {
          text.Set(col + i, row, Cell{b, t, kLabelAttr, kNarrowDbcs});
          // The second byte's column stays a blank of the label.
          text.Set(col + i + 1, row, Cell{' ', 0, kLabelAttr, kSingle});
        } else {
          text.Set(col + i, row, Cell{b, t, kLabelAttr, kWideLeft});
          text.Set(col + i + 1, row, Cell{b, t, kLabelAttr, kWideRight});
        }
        // Skips the trail byte, whose column has just been written.
        ++i;
        continue;
      }
      text.Set(col + i, row, Cell{b, 0, kLabelAttr, kSingle});
    }
  }
}

}  // namespace pf
