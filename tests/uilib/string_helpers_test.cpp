#include "uilib/string_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StrPadCopy, PadsAfterTheSourceAndWritesNoTerminator) {
  struct Case {
    const char* source;
    int count;
    std::string expected;  // the 8 bytes of the destination afterwards
  } cases[] = {
      {"ab", 5, "ab   ###"},
      {"abcdefgh", 3, "abc#####"},
      {"", 4, "    ####"},
      {"ab", 0, "########"},
      {"abc", 3, "abc#####"},
  };
  for (const auto& c : cases) {
    char dst[8];
    std::fill(dst, dst + 8, '#');
    StrPadCopy(dst, c.source, c.count);
    EXPECT_EQ(std::string(dst, 8), c.expected) << c.source << " " << c.count;
  }
}

TEST(StrFill, WritesTheValueCountTimes) {
  char dst[6] = "#####";
  StrFill(dst, 0x86, 3);
  EXPECT_EQ(std::string(dst), "\x86\x86\x86##");
  StrFill(dst, 'x', 0);
  EXPECT_EQ(std::string(dst), "\x86\x86\x86##");
}

TEST(StrIsBlank, EmptyAndSpacesOnlyAreBlank) {
  EXPECT_EQ(StrIsBlank(""), 1);
  EXPECT_EQ(StrIsBlank("    "), 1);
  EXPECT_EQ(StrIsBlank("   x"), 0);
  EXPECT_EQ(StrIsBlank("x   "), 0);
  EXPECT_EQ(StrIsBlank("\t"), 0);
}

TEST(StrTrimRight, RemovesTrailingSpacesButNeverTheFirstByte) {
  struct Case {
    std::string text;
    std::string expected;
    int length;
  } cases[] = {
      {"ab   ", "ab", 5},
      {"   ", " ", 3},
      {"", "", 0},
      {" a b ", " a b", 5},
      {"abc", "abc", 3},
      {" ", " ", 1},
  };
  for (const auto& c : cases) {
    std::string buffer = c.text + '\0' + "zz";  // bytes after the text must stay
    EXPECT_EQ(StrTrimRight(buffer.data()), c.length) << '"' << c.text << '"';
    EXPECT_EQ(std::string(buffer.c_str()), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(buffer.substr(c.text.size() + 1), "zz");
  }
}

}  // namespace
