// Writes the code page's two conversion tables, as glibc's iconv converts CP932 on the build
// machine, as C++ arrays for text/sjis.cpp, so that the programs convert without loading iconv's
// modules (a tenth of a millisecond at every start that converts a character):
//   kCp932Pairs        {code, code point}: every double-byte code outside the machine's rows 9
//                      to 12 (85 40-86 FC) that iconv reads as a character, by code;
//   kCp932OfCharacter  {code point, code}: every character of the Basic Multilingual Plane from
//                      U+0080 on that iconv writes in CP932 (a code below 0x100 is one byte), by
//                      code point.
// Beyond that plane iconv writes no CP932 code. Usage: make_cp932_table OUTPUT
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "text/sjis.h"
#include "text/utf8.h"

namespace {

// One direction of iconv's conversion, for one character at a time.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Conversion() {
    if (Usable()) iconv_close(cd_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // What iconv makes of the bytes; empty when it stops at any of them.
  std::string operator()(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0)
      return "";
    return std::string(buffer, dst);
  }

 private:
  iconv_t cd_;
};

struct Mapping {
  unsigned from;
  unsigned to;
};

// Every double-byte code outside the machine's rows that reads as one character of the plane.
bool ReadPairs(std::vector<Mapping>& pairs) {
  Conversion toUtf8("UTF-8", "CP932");
  if (!toUtf8.Usable()) return false;
  bool sound = true;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!text::SjisIsLead(static_cast<uint8_t>(lead)) || lead == 0x85 || lead == 0x86) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (!text::SjisIsTrail(static_cast<uint8_t>(trail))) continue;
      const std::string utf8 = toUtf8({static_cast<char>(lead), static_cast<char>(trail)});
      if (utf8.empty()) continue;
      const text::Utf8Char c = text::FirstUtf8Char(utf8);
      sound &= c.valid && c.length == utf8.size() && c.codePoint <= 0xFFFF;
      pairs.push_back({lead << 8 | trail, static_cast<unsigned>(c.codePoint)});
    }
  }
  return sound;
}

// Every character of the plane from U+0080 on that has a code of one or two bytes.
bool ReadCharacters(std::vector<Mapping>& characters) {
  Conversion toCp932("CP932", "UTF-8");
  if (!toCp932.Usable()) return false;
  bool sound = true;
  for (char32_t codePoint = 0x80; codePoint <= 0xFFFF; ++codePoint) {
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
    const std::string code = toCp932(text::Utf8Of(codePoint));
    if (code.empty()) continue;
    sound &= code.size() <= 2;
    const unsigned first = static_cast<uint8_t>(code[0]);
    characters.push_back(
        {codePoint, code.size() == 1 ? first : (first << 8 | static_cast<uint8_t>(code[1]))});
  }
  return sound;
}

void WriteArray(std::FILE* out, const char* name, const std::vector<Mapping>& mappings) {
  std::fprintf(out, "constexpr uint16_t %s[][2] = {\n", name);
  for (size_t i = 0; i < mappings.size(); ++i)
    std::fprintf(out, "{0x%04X, 0x%04X},%s", mappings[i].from, mappings[i].to,
        i % 6 == 5 || i + 1 == mappings.size() ? "\n" : " ");
  std::fprintf(out, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Mapping> pairs, characters;
  if (argc != 2 || !ReadPairs(pairs) || !ReadCharacters(characters) || pairs.empty()) {
    std::fprintf(stderr, "make_cp932_table: the system's iconv has no usable CP932\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by text/make_cp932_table.cpp from the system's iconv: do not edit.\n");
  WriteArray(out, "kCp932Pairs", pairs);
  WriteArray(out, "kCp932OfCharacter", characters);
  return std::fclose(out) == 0 ? 0 : 1;
}
