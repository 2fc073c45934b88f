#include "platform/frontend/typing.h"

#include <string>

#include "text/sjis.h"
#include "text/utf8.h"

namespace pf {

void TypeUtf8(Machine& m, std::string_view utf8, bool shift) {
  for (size_t i = 0; i < utf8.size();) {
    const text::Utf8Char c = text::FirstUtf8Char(utf8.substr(i));
    if (c.valid) {
      std::string sjis;
      if (text::Utf8ToSjis(utf8.substr(i, c.length), sjis))
        m.PushBytes(sjis, shift);
      else
        m.Bell();
    }
    i += c.length;
  }
}

}  // namespace pf
