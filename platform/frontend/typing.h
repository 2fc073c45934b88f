// Text typed as characters (a key script's text, a viewer's TEXT message, the window's text
// input): one way for every front end, the same as the terminal's key decoder.
#pragma once
#include <string_view>

#include "platform/machine.h"

namespace pf {

// The UTF-8 text cut into characters as text/utf8.h cuts it: each character goes into the key
// queue as its Shift-JIS bytes (with SHIFT when shift is set), one without a Shift-JIS code
// rings the bell, and bytes that are no character are dropped quietly: no key types them.
void TypeUtf8(Machine& m, std::string_view utf8, bool shift = false);

}  // namespace pf
