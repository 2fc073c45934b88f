// MarkupRenderer: prints one line of question or lecture text at the console cursor, switching
// the text attribute at each inline code. Codes begin with a slash, are case-sensitive and are
// recognised anywhere in the line:
//
//   "/#B" blink on                 "/#U" underline on
//   "/@B" "/@R" "/@G" "/@C" "/@M" "/@Y" "/@W"       blue, red, green, cyan, magenta, yellow,
//                                                   white (reverse off; blink, underline kept)
//   "/@_B" ... "/@_W"              the same colours in reverse video
//   "/@N"                          back to the question colour, blink and underline off
//
// Any other slash is text. A line with codes is followed by one space per code byte, in the
// attribute in force at its end, so it takes as many columns as its source bytes. The caller
// writes the line end; the attribute of the line's end stays on the console.
#pragma once
#include <string_view>

namespace cai {

// What a code at the start of a text does to the attribute state.
struct MarkupCode {
  enum class Effect { kNone, kBlink, kUnderline, kNormal, kColour };
  int length = 0;  // 3 or 4 bytes; 0 when the text does not start with a code
  Effect effect = Effect::kNone;
  unsigned colour = 0;  // Effect::Colour: colour number, with the reverse flag for "/@_X"
};

// The code at the start of text, if any (the rule the renderer prints by; tools check with it).
MarkupCode MarkupCodeAt(std::string_view text);

class MarkupRenderer {
 public:
  explicit MarkupRenderer(int questionColour) : questionColour_(questionColour) {}

  void PrintLine(std::string_view sjis);

 private:
  void Apply(const MarkupCode& code);
  unsigned Attribute() const;

  int questionColour_;
  unsigned colour_ = 0;  // colour number, with the reverse flag for the reverse codes
  bool blink_ = false;
  bool underline_ = false;
};

}  // namespace cai
