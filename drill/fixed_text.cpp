/*
 * Cuts Shift-JIS text to a byte width in whole characters; FitWidth then pads what CutWidth
 * leaves.
 */
#include "drill/fixed_text.h"

#include "platform/sjis.h"

namespace cai {

std::string CutWidth(std::string_view sjis, size_t width) {
  size_t end = 0;
  while (end < sjis.size()) {
    size_t length = pf::SjisIsLead(static_cast<uint8_t>(sjis[end])) ? 2 : 1;
    if (end + length > width) break;
    end += length;
  }
  // A lead byte at the very end counts as two, so end can pass the size by one; min brings it
  // back.
  return std::string(sjis.substr(0, std::min(end, sjis.size())));
}

std::string FitWidth(std::string_view sjis, size_t width) {
  std::string text = CutWidth(sjis, width);
  text.resize(width, ' ');
  return text;
}

}  // namespace cai
