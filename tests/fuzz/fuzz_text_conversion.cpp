// Fuzzes the text module with any bytes, read both as UTF-8 and as Shift-JIS. Checked besides
// crashes and undefined behaviour: the UTF-8 splitter cuts the bytes into pieces that cover
// them exactly (each valid piece is the shortest encoding of its code point, only the last piece
// can be cut off by the end), validity is all pieces valid, every conversion to UTF-8 gives
// valid UTF-8, and reversible text converted back to Shift-JIS and again reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/sjis.h"
#include "text/utf8.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckSplit(std::string_view bytes) {
  bool allValid = true;
  for (size_t i = 0; i < bytes.size();) {
    const text::Utf8Char c = text::FirstUtf8Char(bytes.substr(i));
    Check(c.length >= 1 && c.length <= 4 && i + c.length <= bytes.size());
    if (c.valid) Check(text::Utf8Of(c.codePoint) == bytes.substr(i, c.length));
    if (c.cutOff) Check(!c.valid && i + c.length == bytes.size());
    allValid = allValid && c.valid;
    i += c.length;
  }
  Check(text::IsValidUtf8(bytes) == allValid);
  Check(text::Utf8Prefix(bytes, bytes.size()).size() == bytes.size());
}

void CheckShiftJis(std::string_view bytes) {
  Check(text::IsValidUtf8(text::SjisToUtf8(bytes)));
  const std::string reversible = text::SjisToReversibleUtf8(bytes);
  Check(text::IsValidUtf8(reversible));
  std::string back;
  if (text::Utf8ToSjis(reversible, back)) Check(text::SjisToReversibleUtf8(back) == reversible);
  Check(text::SjisWidth(bytes) <= static_cast<int>(bytes.size()));
}

void CheckUtf8ToSjis(std::string_view bytes) {
  std::string sjis;
  if (text::Utf8ToSjis(bytes, sjis)) Check(text::IsValidUtf8(bytes));
  Check(sjis.size() <= 2 * bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckSplit(bytes);
  CheckShiftJis(bytes);
  CheckUtf8ToSjis(bytes);
  return 0;
}
