#include "text/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "text/utf8.h"

namespace {

std::string Pair(unsigned code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

TEST(ShiftJis, DecodesTheCodePageAndTheMachinesOwnRows) {
  struct Case {
    const char* what;
    std::string sjis;
    std::string utf8;
  } cases[] = {
      {"ASCII", "Aoi 123", "Aoi 123"},
      {"kanji", "\x93\xfa\x96\x7b", "日本"},
      {"half-width katakana", "\xB1\xDF", "ｱﾟ"},
      {"the code page's tilde", "\x81\x60", "～"},
      {"NEC row 13", "\x87\x40\x87\x54\x87\x82\x87\x9C", "①Ⅰ№∪"},
      {"IBM extensions", "\xFA\x40\xFA\x5B\xFB\x40\xFC\x4B", "ⅰ∵涖黑"},
      {"NEC-selected IBM extensions", "\xED\x40", "纊"},
      {"row 9: half-width ASCII", "\x85\x60\x85\x40\x85\x7B\x85\x9E", "A!¥~"},
      {"row 10: half-width kana", "\x85\x9F\x85\xDD\x85\xDE\x85\xFC", "｡ﾟヰポ"},
      {"row 11: half-width box drawing", "\x86\x43\x86\x44\x86\x80\x86\x41", "─━┼〝"},
      {"row 11: marks", "\x86\x96\x86\x9E", "〈─"},
      {"row 12: full-width box drawing", "\x86\xA2\x86\xA3\x86\xA4\x86\xED", "─━│╋"},
      {"a byte that is no code",
          "a\x80"
          "b",
          "a\xEF\xBF\xBD"
          "b"},
      {"a code the code page lacks", "\x87\x5E", "\xEF\xBF\xBD^"},
      {"a lead byte at the end", "a\x93", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::SjisToUtf8(c.sjis), c.utf8) << c.what;
}

TEST(ShiftJis, EncodesCharacterByCharacterAndMarksWhatHasNoCode) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string sjis;
    bool whole;
  } cases[] = {
      {"ASCII", "Aoi?", "Aoi?", true},
      {"kanji and kana", "日本ｱ", "\x93\xfa\x96\x7b\xB1", true},
      {"the code page's forms", "～①ⅰ", "\x81\x60\x87\x40\xFA\x40", true},
      {"a character without a code", "a😀b", "a?b", false},
      {"a stray lead before ASCII", "\xC3xyz", "?xyz", false},
      {"a truncated sequence",
          "\xE6\x97"
          "a",
          "?a", false},
      {"an overlong form", "\xC0\xAF", "??", false},
      {"a surrogate", "\xED\xA0\x80", "???", false},
      {"a lone mark", "\xEF\xB8\x80", "?", false},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(text::Utf8ToSjis(c.utf8, out), c.whole) << c.what;
    EXPECT_EQ(out, c.sjis) << c.what;
    EXPECT_EQ(text::Sjis(c.utf8), c.sjis) << c.what;
  }
}

TEST(ShiftJis, ReversibleTextLooksTheSameAndReadsBackToTheMachineRows) {
  const std::string name = "\x85\x60oi";  // "Aoi" with the machine's row 9 'A'
  EXPECT_EQ(text::SjisToUtf8(name), "Aoi");
  EXPECT_EQ(text::SjisToReversibleUtf8(name), "A\xEF\xB8\x80oi");  // U+FE00 after the 'A'
  std::string back;
  EXPECT_TRUE(text::Utf8ToSjis(text::SjisToReversibleUtf8(name), back));
  EXPECT_EQ(back, name);
  // Everything outside the machine's rows reads the same either way.
  const std::string plain = "Aoi \x93\xfa\xB1\x87\x40\x80";
  EXPECT_EQ(text::SjisToReversibleUtf8(plain), text::SjisToUtf8(plain));
}

TEST(ShiftJis, EveryCodeOfTheMachineRowsSurvivesTheReversibleRoundTrip) {
  int shown = 0;
  for (unsigned code = 0x8540; code <= 0x86FC; ++code) {
    const uint8_t trail = code & 0xFF;
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) continue;
    const std::string utf8 = text::SjisToReversibleUtf8(Pair(code));
    std::string back;
    ASSERT_TRUE(text::Utf8ToSjis(utf8, back)) << std::hex << code;
    // Codes that show the same character as a lower one (the bar at 86 9E, the blank cells of
    // row 12) read back as that one.
    if (back != Pair(code)) {
      EXPECT_EQ(text::SjisToReversibleUtf8(back), utf8) << std::hex << code;
      EXPECT_LT(back, Pair(code));
      continue;
    }
    ++shown;
  }
  EXPECT_GE(shown, 94 * 2 + 94 + 76);  // rows 9 and 10, row 11, row 12's box drawing
}

// The conversions take runs of ASCII at once and keep what they made of every other code; the
// code page's part must be byte for byte what iconv makes of each character on its own.
std::string IconvOf(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "(no conversion)";
  char buffer[64];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = buffer;
  size_t dstLeft = sizeof buffer;
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  return r == static_cast<size_t>(-1) ? std::string() : std::string(buffer, dst);
}

// Shift-JIS outside the machine's rows, read as the rules say: ASCII and half-width kana are
// single bytes, a lead byte and the next make a pair, and a byte that starts no code (no pair
// that iconv knows) is U+FFFD.
std::string Utf8ByIconv(std::string_view sjis) {
  std::string out;
  for (size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<uint8_t>(sjis[i]);
    const size_t length = text::SjisIsLead(b) ? 2 : 1;
    const bool single = b < 0x80 || (b >= 0xA1 && b <= 0xDF);
    std::string piece = i + length <= sjis.size() && (length == 2 || single)
                            ? IconvOf("UTF-8", "CP932", sjis.substr(i, length))
                            : "";
    out += piece.empty() ? "\xEF\xBF\xBD" : piece;
    i += piece.empty() ? 1 : length;
  }
  return out;
}

// UTF-8 without the machine rows' marks, character by character; '?' for a piece that is no
// character or has no code.
std::string SjisByIconv(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const text::Utf8Char c = text::FirstUtf8Char(utf8.substr(i));
    std::string piece = c.valid ? IconvOf("CP932", "UTF-8", utf8.substr(i, c.length)) : "";
    out += piece.empty() ? "?" : piece;
    i += c.length;
  }
  return out;
}

// Every text of three pieces: runs of ASCII of lengths about the eight bytes taken at once,
// characters, and bytes that are none.
std::vector<std::string> Mixtures(const std::vector<std::string>& pieces) {
  std::vector<std::string> texts;
  for (const std::string& a : pieces)
    for (const std::string& b : pieces)
      for (const std::string& c : pieces) texts.push_back(a + b + c);
  return texts;
}

TEST(ShiftJis, RunsOfAsciiAndKeptCodesConvertAsIconvDoesCharacterByCharacter) {
  const std::vector<std::string> sjis = {"", "a", "Aoi 123", "abcdefgh", "abcdefghi",
      "0123456789abcdefg", "\x93\xfa\x96\x7b", "\xB1\xDF", "\x81\x60", "\x87\x40\x87\x9C",
      "\xFA\x40\xED\x40", "\x80", "\xA0\xFD\xFF", "\x87\x5E", "\x81\x20", "\x81\x7F", "\x93",
      "\x5C\x7E\x7F\x01"};
  for (const std::string& text : Mixtures(sjis)) {
    ASSERT_EQ(text::SjisToUtf8(text), Utf8ByIconv(text)) << ::testing::PrintToString(text);
    std::string appended = "x";
    text::AppendReversibleUtf8(text, appended);
    ASSERT_EQ(appended, "x" + Utf8ByIconv(text)) << ::testing::PrintToString(text);
  }
  const std::vector<std::string> utf8 = {"", "a", "Aoi 123", "abcdefgh", "abcdefghi",
      "0123456789abcdefg", "日本", "ｱﾟ", "～①ⅰ", "纊", "😀", "\xC3", "\xE6\x97", "\xC0\xAF",
      "\xED\xA0\x80", "\x80\xBF", "\\~\x7F"};
  for (const std::string& text : Mixtures(utf8)) {
    std::string out = "x";
    const bool whole = text::Utf8ToSjis(text, out);
    ASSERT_EQ(out, "x" + SjisByIconv(text)) << ::testing::PrintToString(text);
    ASSERT_EQ(whole, SjisByIconv(text).find('?') == std::string::npos)
        << ::testing::PrintToString(text);
  }
}

// The code page's tables are copied from iconv when the system is built: every code and every
// character of the Basic Multilingual Plane converts as iconv converts it on this system.
TEST(ShiftJis, EveryCodeAndCharacterOfTheCodePageConvertsAsIconvDoes) {
  int pairs = 0, characters = 0;
  for (unsigned code = 0x0000; code <= 0xFFFF; ++code) {
    const auto lead = static_cast<uint8_t>(code >> 8), trail = static_cast<uint8_t>(code);
    const bool single = lead == 0 && (trail < 0x80 || (trail >= 0xA1 && trail <= 0xDF));
    const bool pair =
        text::SjisIsLead(lead) && lead != 0x85 && lead != 0x86 && text::SjisIsTrail(trail);
    if (!single && !pair) continue;
    const std::string sjis = single ? std::string(1, static_cast<char>(trail)) : Pair(code);
    const std::string byIconv = IconvOf("UTF-8", "CP932", sjis);
    ASSERT_EQ(text::SjisCharToUtf8(single ? trail : lead, single ? 0 : trail), byIconv)
        << std::hex << code;
    pairs += pair && !byIconv.empty();
  }
  for (char32_t codePoint = 0x80; codePoint <= 0xFFFF; ++codePoint) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint == 0xFE00 || codePoint == 0xFE01)
      continue;
    const std::string utf8 = text::Utf8Of(codePoint), byIconv = IconvOf("CP932", "UTF-8", utf8);
    std::string sjis;
    ASSERT_EQ(text::Utf8ToSjis(utf8, sjis), !byIconv.empty())
        << std::hex << static_cast<unsigned>(codePoint);
    ASSERT_EQ(sjis, byIconv.empty() ? "?" : byIconv)
        << std::hex << static_cast<unsigned>(codePoint);
    characters += !byIconv.empty();
  }
  EXPECT_GT(pairs, 7000);
  EXPECT_GT(characters, 7000);
}

TEST(ShiftJis, TheLastCharacterOfAnAsciiRunMayBeAMarkedMachineRowOne) {
  const struct {
    std::string utf8;
    std::string sjis;
  } cases[] = {
      {"A\xEF\xB8\x80", "\x85\x60"},
      {"xyzA\xEF\xB8\x80", "xyz\x85\x60"},
      {"01234567A\xEF\xB8\x80oi", "01234567\x85\x60oi"},
      {"0123456789abcdeA\xEF\xB8\x80\x93\xfa", "0123456789abcde\x85\x60??"},
  };
  for (const auto& c : cases) {
    std::string out;
    text::Utf8ToSjis(c.utf8, out);
    EXPECT_EQ(out, c.sjis) << c.utf8;
  }
}

TEST(ShiftJis, WidthsFollowTheMachine) {
  EXPECT_EQ(text::SjisWidth("a\x86\x43\x86\xA3\x93\xfa"), 1 + 1 + 2 + 2);
  EXPECT_EQ(text::SjisWidth("\x85\x60oi"), 3);
  EXPECT_EQ(text::SjisWidth("ab\x93"), 3);  // a lone lead byte at the end counts 1
}

}  // namespace
