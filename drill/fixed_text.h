// Fixed-width Shift-JIS fields: the windows, titles and messages of the drill program hold
// their texts cut or padded with spaces to a width in bytes.
#pragma once
#include <string>
#include <string_view>

namespace cai {

// The text cut to width bytes, then padded with spaces to width. A cut that would leave the
// first byte of a double-byte character alone puts a space in its place, so that no broken
// character reaches the screen.
std::string FitWidth(std::string_view sjis, size_t width);

// The text cut to at most width bytes (no padding), never inside a double-byte character.
std::string CutWidth(std::string_view sjis, size_t width);

}  // namespace cai
