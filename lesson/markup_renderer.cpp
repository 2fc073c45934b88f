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

unsigned MarkupRenderer::Attribute() const {
  return colour_ | (blink_ ? kBlink : 0) | (underline_ ? kUnderline : 0);
}

int MarkupRenderer::ApplyCodeAt(std::string_view text) {
  if (text.size() < 3 || text[0] != '/') return 0;
  if (text[1] == '#') {
    if (text[2] == 'B') blink_ = true;
    else if (text[2] == 'U') underline_ = true;
    else return 0;
    return 3;
  }
  if (text[1] != '@') return 0;
  if (text[2] == 'N') {
    colour_ = static_cast<unsigned>(questionColour_);
    blink_ = underline_ = false;
    return 3;
  }
  if (unsigned colour = ColourOfLetter(text[2])) {
    colour_ = colour;
    return 3;
  }
  if (text[2] == '_' && text.size() >= 4) {
    if (unsigned colour = ColourOfLetter(text[3])) {
      colour_ = colour | kReverse;
      return 4;
    }
  }
  return 0;
}

void MarkupRenderer::PrintLine(std::string_view sjis) {
  colour_ = static_cast<unsigned>(questionColour_);
  blink_ = underline_ = false;
  con::SetAttr(static_cast<uint16_t>(Attribute()));
  std::string pending;
  int codeBytes = 0;
  size_t i = 0;
  while (i < sjis.size()) {
    int length = ApplyCodeAt(sjis.substr(i));
    if (length == 0) {
      pending += sjis[i++];
      continue;
    }
    // The console still holds the old attribute: the pending text goes out in it.
    if (!pending.empty()) con::Write(pending.data(), pending.size());
    pending.clear();
    codeBytes += length;
    i += static_cast<size_t>(length);
    con::SetAttr(static_cast<uint16_t>(Attribute()));
  }
  if (!pending.empty()) con::Write(pending.data(), pending.size());
  if (codeBytes > 0) con::Puts(std::string(static_cast<size_t>(codeBytes), ' '));
}

}  // namespace cai
