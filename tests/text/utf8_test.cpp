#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// What the splitter makes of bytes: each piece as its code point, or -1 for an invalid piece
// and -2 for one that the end of the bytes cuts off, with the piece's length.
struct Piece {
  long point;
  size_t length;
  bool operator==(const Piece&) const = default;
};

std::vector<Piece> Split(std::string_view bytes) {
  std::vector<Piece> pieces;
  for (size_t i = 0; i < bytes.size();) {
    const text::Utf8Char c = text::FirstUtf8Char(bytes.substr(i));
    pieces.push_back({c.valid ? static_cast<long>(c.codePoint) : c.cutOff ? -2 : -1, c.length});
    i += c.length;
  }
  return pieces;
}

std::string Shown(const std::vector<Piece>& pieces) {
  std::string s;
  for (const Piece& p : pieces) s += std::to_string(p.point) + "/" + std::to_string(p.length) + " ";
  return s;
}

TEST(Utf8Splitter, SplitsValidStrayTruncatedAndOverlongBytesByOneRule) {
  constexpr long kBad = -1, kCut = -2;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Piece> pieces;
  } cases[] = {
      {"ASCII", "a\x7F", {{'a', 1}, {0x7F, 1}}},
      {"NUL", std::string(1, '\0'), {{0, 1}}},
      {"two bytes", "\xC2\x80\xDF\xBF", {{0x80, 2}, {0x7FF, 2}}},
      {"three bytes", "\xE0\xA0\x80\xE6\x97\xA5\xEF\xBF\xBF",
          {{0x800, 3}, {0x65E5, 3}, {0xFFFF, 3}}},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {{0xD7FF, 3}, {0xE000, 3}}},
      {"four bytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {{0x10000, 4}, {0x10FFFF, 4}}},
      {"a lone continuation byte",
          "a\x80"
          "b",
          {{'a', 1}, {kBad, 1}, {'b', 1}}},
      {"continuation bytes in a row", "\xBF\x80", {{kBad, 1}, {kBad, 1}}},
      {"bytes that never lead", "\xC0\xC1\xF5\xF8\xFE\xFF",
          {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}}},
      {"a lead before ASCII", "\xC3xyz", {{kBad, 1}, {'x', 1}, {'y', 1}, {'z', 1}}},
      {"a sequence cut short before ASCII",
          "\xE6\x97"
          "a",
          {{kBad, 2}, {'a', 1}}},
      {"a four-byte sequence cut short by another lead", "\xF0\x9F\x98\xE6\x97\xA5",
          {{kBad, 3}, {0x65E5, 3}}},
      {"cut off by the end (2)", "\xC3", {{kCut, 1}}},
      {"cut off by the end (3)", "a\xE6\x97", {{'a', 1}, {kCut, 2}}},
      {"cut off by the end (4)", "\xF0\x9F\x98", {{kCut, 3}}},
      {"overlong '/' in two bytes", "\xC0\xAF", {{kBad, 1}, {kBad, 1}}},
      {"overlong '/' in three bytes", "\xE0\x80\xAF", {{kBad, 1}, {kBad, 1}, {kBad, 1}}},
      {"overlong U+20AC in four bytes", "\xF0\x82\x82\xAC",
          {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}}},
      {"a surrogate", "\xED\xA0\x80", {{kBad, 1}, {kBad, 1}, {kBad, 1}}},
      {"the last surrogate", "\xED\xBF\xBF", {{kBad, 1}, {kBad, 1}, {kBad, 1}}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Split(c.bytes), c.pieces) << c.what << ": got " << Shown(Split(c.bytes));
}

TEST(Utf8Splitter, ValidityLengthAndPrefixFollowTheSplit) {
  EXPECT_TRUE(text::IsValidUtf8(""));
  EXPECT_TRUE(text::IsValidUtf8("a日本\xF0\x9F\x98\x80"));
  EXPECT_FALSE(text::IsValidUtf8("a\xE6\x97"));
  EXPECT_FALSE(text::IsValidUtf8("\xED\xA0\x80"));
  EXPECT_FALSE(text::IsValidUtf8("\xC0\xAF"));

  EXPECT_TRUE(text::LooksLikeUtf8("abc 日本"));
  EXPECT_FALSE(text::LooksLikeUtf8("abc"));
  EXPECT_FALSE(text::LooksLikeUtf8("\x93\xfa\x96\x7b"));  // Shift-JIS
  EXPECT_FALSE(text::LooksLikeUtf8("\xE0\x80\xAF"));      // overlong

  EXPECT_EQ(text::Utf8Length("a日\xC3xyz"), 6u);
  EXPECT_EQ(text::Utf8Length(""), 0u);

  EXPECT_EQ(text::Utf8Prefix("ab日本", 4), "ab");
  EXPECT_EQ(text::Utf8Prefix("ab日本", 5), "ab日");
  EXPECT_EQ(text::Utf8Prefix("ab\x80\x80", 3), "ab\x80");  // invalid pieces are one byte each
  EXPECT_EQ(text::Utf8Prefix("abc", 10), "abc");
}

TEST(Utf8Splitter, EncodesEveryCodePointBackToWhatItSplitsFrom) {
  for (char32_t cp : {0x00u, 0x41u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu,
           0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu}) {
    const std::string bytes = text::Utf8Of(cp);
    const text::Utf8Char c = text::FirstUtf8Char(bytes);
    EXPECT_TRUE(c.valid) << std::hex << static_cast<uint32_t>(cp);
    EXPECT_EQ(static_cast<uint32_t>(c.codePoint), static_cast<uint32_t>(cp));
    EXPECT_EQ(c.length, bytes.size());
  }
}

}  // namespace
