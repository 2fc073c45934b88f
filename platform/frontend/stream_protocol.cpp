#include "platform/frontend/stream_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/frontend/typing.h"
#include "text/utf8.h"

namespace pf::stream {
namespace {

// The runs one after another, each as row, column, count and its cells (cell appends one).
template <typename AppendCell>
std::string RunsBody(
    const std::vector<CellRun>& runs, const std::vector<Cell>& cells, AppendCell cell) {
  std::string body;
  for (const CellRun& run : runs) {
    body += static_cast<char>(run.row);
    body += static_cast<char>(run.col);
    body += static_cast<char>(run.count);
    for (int i = StartOf(run); i < EndOf(run); ++i) cell(body, cells[static_cast<size_t>(i)]);
  }
  return body;
}

struct KeyMeaning {
  bool physical;
  PhysKey key;   // physical: looked up in the function-key table
  uint8_t byte;  // otherwise the byte it sends
};

// What a KEY message's key stands for; false for an unknown key.
bool MeaningOf(uint8_t code, KeyMeaning& meaning) {
  if (code >= static_cast<uint8_t>(Key::kF1) && code <= static_cast<uint8_t>(Key::kF10)) {
    meaning = {true, static_cast<PhysKey>(static_cast<int>(PhysKey::kF1) + code - 1), 0};
    return true;
  }
  if (code >= static_cast<uint8_t>(Key::kCtrlA) && code <= static_cast<uint8_t>(Key::kCtrlZ)) {
    meaning = {false, PhysKey::kF1, static_cast<uint8_t>(code - 0x40)};
    return true;
  }
  switch (static_cast<Key>(code)) {
    case Key::kUp: meaning = {true, PhysKey::kUp, 0}; return true;
    case Key::kDown: meaning = {true, PhysKey::kDown, 0}; return true;
    case Key::kLeft: meaning = {true, PhysKey::kLeft, 0}; return true;
    case Key::kRight: meaning = {true, PhysKey::kRight, 0}; return true;
    case Key::kInsert: meaning = {true, PhysKey::kIns, 0}; return true;
    case Key::kDelete: meaning = {true, PhysKey::kDel, 0}; return true;
    case Key::kRollUp: meaning = {true, PhysKey::kRollUp, 0}; return true;
    case Key::kRollDown: meaning = {true, PhysKey::kRollDown, 0}; return true;
    case Key::kHomeClr: meaning = {true, PhysKey::kHomeClr, 0}; return true;
    case Key::kReturn: meaning = {false, PhysKey::kF1, 0x0D}; return true;
    case Key::kEscape: meaning = {false, PhysKey::kF1, 0x1B}; return true;
    case Key::kBackspace: meaning = {false, PhysKey::kF1, 0x08}; return true;
    case Key::kTab: meaning = {false, PhysKey::kF1, 0x09}; return true;
    default: return false;
  }
}

// A control character (C0, DEL and C1): keys, not text.
bool IsControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

// No character of the text is a control character; with `whole`, every piece is a character.
bool TextWithoutControls(std::string_view text, bool whole) {
  for (size_t i = 0; i < text.size();) {
    const text::Utf8Char c = text::FirstUtf8Char(text.substr(i));
    if (c.valid ? IsControl(c.codePoint) : whole) return false;
    i += c.length;
  }
  return true;
}

// A TEXT body of the allowed length, without control characters.
bool TextBodyTaken(std::string_view body, bool whole) {
  return !body.empty() && body.size() <= kMaxInputBody && TextWithoutControls(body, whole);
}

}  // namespace

void Append(std::string& out, Type type, std::string_view body) {
  out += static_cast<char>(type);
  AppendLe32(out, static_cast<uint32_t>(body.size()));
  out.append(body);
}

Reader::Result Reader::Next(Message& m) {
  if (Pending() < kHeaderBytes) return Result::kNeedMore;
  const char* header = buffer_.data() + pos_;
  uint32_t length = ReadLe32(header + 1);
  if (length > maxBody_) return Result::kTooLong;
  if (Pending() < kHeaderBytes + length) return Result::kNeedMore;
  m.type = static_cast<Type>(static_cast<uint8_t>(header[0]));
  m.body.assign(header + kHeaderBytes, length);
  pos_ += kHeaderBytes + length;
  if (pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  } else if (pos_ > 65536) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  return Result::kMessage;
}

std::string HelloBody() {
  std::string body;
  body += static_cast<char>(kVersion);
  body += static_cast<char>(kTextCols);
  body += static_cast<char>(kTextRows);
  AppendLe16(body, kGraphWidth);
  AppendLe16(body, kGraphHeight);
  return body;
}

std::string CellsBody(const std::vector<CellRun>& runs, const std::vector<Cell>& cells) {
  return RunsBody(runs, cells, [](std::string& body, const Cell& c) {
    body += static_cast<char>(c.b1);
    body += static_cast<char>(c.b2);
    body += static_cast<char>(c.attr);
    body += static_cast<char>(c.kind);
  });
}

std::string AttrsBody(const std::vector<CellRun>& runs, const std::vector<Cell>& cells) {
  return RunsBody(
      runs, cells, [](std::string& body, const Cell& c) { body += static_cast<char>(c.attr); });
}

std::string PaletteBody(const GraphicsPlane& plane) {
  std::string body(1, plane.shown ? 1 : 0);
  for (const Rgb4& c : plane.palette) {
    body += static_cast<char>(c.r & 0x0F);
    body += static_cast<char>(c.g & 0x0F);
    body += static_cast<char>(c.b & 0x0F);
  }
  return body;
}

std::string PixelsBody(const PixelRect& rect, const GraphicsPlane& plane) {
  std::string body;
  AppendLe16(body, rect.x);
  AppendLe16(body, rect.y);
  AppendLe16(body, rect.width);
  AppendLe16(body, rect.height);
  const int right = rect.x + rect.width;
  for (int row = rect.y; row < rect.y + rect.height; ++row)
    for (int col = rect.x; col < right; col += 2) {
      uint8_t leftPixel = plane.Get(col, row) & 0x0F;
      uint8_t rightPixel = col + 1 < right ? plane.Get(col + 1, row) & 0x0F : 0;
      body += static_cast<char>(leftPixel << 4 | rightPixel);
    }
  return body;
}

std::string CursorBody(int col, int row, int shape) {
  std::string body;
  // Out-of-range values are moved to the nearest valid one, so column 80 is sent as 79 and a shape
  // of 5 as 2.
  body += static_cast<char>(std::clamp(col, 0, kTextCols - 1));
  body += static_cast<char>(std::clamp(row, 0, kTextRows - 1));
  body += static_cast<char>(std::clamp(shape, 0, 2));
  return body;
}

std::string ToneBody(uint64_t timeMs, double frequency) {
  std::string body;
  AppendLe32(body, static_cast<uint32_t>(timeMs));
  AppendLe32(body, static_cast<uint32_t>(std::llround(std::clamp(frequency, 0.0, 1e6) * 100)));
  return body;
}

std::string BellBody(uint64_t timeMs) {
  std::string body;
  AppendLe32(body, static_cast<uint32_t>(timeMs));
  return body;
}

std::string ProgressBody(const Progress& progress) {
  std::string body(1, static_cast<char>(std::clamp(progress.course, 0, 255)));
  AppendLe16(body, static_cast<uint16_t>(std::clamp(progress.question, 0, 65535)));
  return body;
}

std::optional<Progress> ProgressOf(std::string_view body) {
  if (body.size() != 3) return std::nullopt;
  return Progress{static_cast<uint8_t>(body[0]), ReadLe16(body.data() + 1)};
}

namespace {

// A KEY of a known key with known flags.
bool ValidKey(const Message& m) {
  KeyMeaning meaning;
  return m.body.size() == 2 && MeaningOf(static_cast<uint8_t>(m.body[0]), meaning) &&
         (static_cast<uint8_t>(m.body[1]) & ~1u) == 0;
}

}  // namespace

bool ValidInput(const Message& m) {
  if (m.type == Type::kKey) return ValidKey(m);
  return m.type == Type::kText && TextBodyTaken(m.body, true);
}

bool TakenInput(const Message& m) {
  if (m.type == Type::kKey) return ValidKey(m);
  return m.type == Type::kText && TextBodyTaken(m.body, false);
}

void ApplyInput(Machine& machine, const Message& m) {
  if (m.type == Type::kKey) {
    KeyMeaning meaning;
    if (!MeaningOf(static_cast<uint8_t>(m.body[0]), meaning)) return;
    bool shift = (m.body[1] & 1) != 0;
    if (meaning.physical && meaning.key == PhysKey::kHomeClr && shift)
      machine.PressKey(PhysKey::kShiftHomeClr);
    else if (meaning.physical)
      machine.PressKey(meaning.key, shift);
    else
      machine.PushKey(meaning.byte, shift);
    return;
  }
  TypeUtf8(machine, m.body);
}

// Makes the two-byte body that ValidInput expects of a KEY: Key::kUp with SHIFT gives 11, 1.
std::string KeyBody(Key key, bool shift) {
  std::string body;
  body += static_cast<char>(key);
  body += static_cast<char>(shift ? 1 : 0);
  return body;
}

}  // namespace pf::stream
