#include "lesson/markup_renderer.h"

#include <string>

#include "platform/console.h"

namespace cai {
namespace {

constexpr unsigned kBlink = 0x100;
constexpr unsigned kReverse = 0x200;
constexpr unsigned kUnderline = 0x400;

// The colour a code letter selects: B R G C M Y W; 0 for any other letter.
unsigned ColourOfLetter(char letter) {
  switch (letter) {
    case 'B': return 1;
    case 'R': return 4;
    case 'G': return 2;
    case 'C': return 3;
    case 'M': return 5;
    case 'Y': return 14;
    case 'W': return 15;
    default: return 0;
  }
}

}  // namespace

MarkupCode MarkupCodeAt(std::string_view text) {
  using Effect = MarkupCode::Effect;
  if (text.size() < 3 || text[0] != '/') return {};
  if (text[1] == '#') {
    if (text[2] == 'B') return {3, Effect::kBlink};
    if (text[2] == 'U') return {3, Effect::kUnderline};
    return {};
  }
  if (text[1] != '@') return {};
  if (text[2] == 'N') return {3, Effect::kNormal};
  if (unsigned colour = ColourOfLetter(text[2])) return {3, Effect::kColour, colour};
  if (text[2] == '_' && text.size() >= 4) {
    if (unsigned colour = ColourOfLetter(text[3])) return {4, Effect::kColour, colour | kReverse};
  }
  return {};
}

unsigned MarkupRenderer::Attribute() const {
  return colour_ | (blink_ ? kBlink : 0) | (underline_ ? kUnderline : 0);
}

void MarkupRenderer::Apply(const MarkupCode& code) {
  switch (code.effect) {
    case MarkupCode::Effect::kBlink: blink_ = true; break;
    case MarkupCode::Effect::kUnderline: underline_ = true; break;
    case MarkupCode::Effect::kNormal:
      colour_ = static_cast<unsigned>(questionColour_);
      blink_ = underline_ = false;
      break;
    case MarkupCode::Effect::kColour: colour_ = code.colour; break;
    case MarkupCode::Effect::kNone: break;
  }
}

void MarkupRenderer::PrintLine(std::string_view sjis) {
  colour_ = static_cast<unsigned>(questionColour_);
  blink_ = underline_ = false;
  con::SetAttr(static_cast<uint16_t>(Attribute()));
  std::string pending;
  int codeBytes = 0;
  size_t i = 0;
  while (i < sjis.size()) {
    const MarkupCode code = MarkupCodeAt(sjis.substr(i));
    if (code.length == 0) {
      // Going byte by byte is sound in Shift-JIS, because the second byte of a double-byte
      // character is never a slash.
      pending += sjis[i++];
      continue;
    }
    // The console still holds the old attribute: the pending text goes out in it.
    if (!pending.empty()) con::Write(pending.data(), pending.size());
    pending.clear();
    Apply(code);
    codeBytes += code.length;
    i += static_cast<size_t>(code.length);
    con::SetAttr(static_cast<uint16_t>(Attribute()));
  }
  if (!pending.empty()) con::Write(pending.data(), pending.size());
  // For "a/#Ub" this adds 3 underlined spaces after "ab", 5 columns for 5 source bytes.
  if (codeBytes > 0) con::Puts(std::string(static_cast<size_t>(codeBytes), ' '));
}

}  // namespace cai
