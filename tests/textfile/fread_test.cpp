#include "textfile/fread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "textfile/scramble.h"

namespace {

using cai::Fread;

std::string S(const std::string& utf8) { return pf::Sjis(utf8); }
// The full-width sign is one two-byte character in Shift-JIS, so this holds three separators in
// four bytes.
const std::string kConfigSeparators = S("＝") + "=,";

std::vector<std::string> SplitLine(Fread& r, const std::string& line, int& count,
    const std::string& separators = kConfigSeparators) {
  r.SetLine(line);
  count = r.Split(separators);
  std::vector<std::string> tokens;
  for (int i = 0; i < std::max(count, 0); ++i) tokens.emplace_back(r.Token(i));
  return tokens;
}

TEST(FreadSplit, TokenisesAtSeparatorsAsWholeCharacters) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  } cases[] = {
      {S("A＝B"), {"A", "B"}}, {"A=B", {"A", "B"}}, {"A,B", {"A", "B"}},
      {"key,1,2,3,4", {"key", "1", "2", "3", "4"}},
      {S("正解ＭＳＧ＝ よくできました"), {S("正解ＭＳＧ"), S(" よくできました")}},
      {"name   ,  value  ", {"name", "  value"}}, {"a,   ,b", {"a", " ", "b"}}, {"==,,", {}},
      // 0x82 0x81 then 0x81 0x40 holds the pair 0x81 0x81 across two characters: no split.
      {"x\x82\x81\x81\x40y", {"x\x82\x81\x81\x40y"}},
      {"ab\x82", {"ab"}},   // a broken pair ends the line
      {"ab,\x82", {"ab"}},  // and a token that would begin with it is not taken
  };
  Fread r;
  for (const auto& c : cases) {
    int count = 0;
    EXPECT_EQ(SplitLine(r, c.line, count), c.tokens) << pf::SjisToUtf8(c.line);
    EXPECT_EQ(count, static_cast<int>(c.tokens.size()));
  }
}

TEST(FreadSplit, LineOfSeparatorsEmptiesTokenZero) {
  Fread r;
  int count = 0;
  SplitLine(r, "first,second", count);
  SplitLine(r, ",,,", count);
  EXPECT_EQ(count, 0);
  EXPECT_STREQ(r.Token(0), "");
  EXPECT_STREQ(r.Token(1), "second");  // buffers beyond the count keep older tokens
}

// The eleventh token makes the count -1, yet the first ten stay readable and NextToken still
// starts from token 0.
TEST(FreadSplit, ElevenTokensAreRefused) {
  Fread r;
  int count = 0;
  SplitLine(r, "0,1,2,3,4,5,6,7,8,9,10", count);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(std::string(r.ErrorText()), S("トークンが多すぎます\n"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(std::string(r.Token(i)), std::to_string(i));
  EXPECT_STREQ(r.NextToken(), "0");
  EXPECT_STREQ(r.NextToken(), "1");
}

TEST(FreadSplit, LongTokenIsCutWithoutSplittingACharacter) {
  Fread r;
  int count = 0;
  std::string line = "a";
  // The line has 1 + 200 * 2 = 401 bytes. The cut falls at 1 + 127 * 2 = 255, as one more whole
  // character would make 257.
  for (int i = 0; i < 200; ++i) line += S("あ");
  SplitLine(r, line, count, " ");
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::strlen(r.Token(0)), 255u);  // "a" and 127 two-byte characters
}

class FreadFile : public ::testing::Test {
 protected:
  std::FILE* FileOf(const std::string& bytes) {
    // tmpfile opens in binary update mode, so CR and LF are stored unchanged, and the file
    // vanishes when TearDown closes it.
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // A stream needs repositioning between writing and reading; this also puts the reader at the
    // first byte.
    std::rewind(f);
    files_.push_back(f);
    return f;
  }
  void TearDown() override {
    for (auto* f : files_) std::fclose(f);
  }
  std::vector<std::FILE*> files_;
  char dest_[Fread::kMaxLineBytes + 1] = "unchanged";
};

TEST_F(FreadFile, ReadsLinesCountsThemAndDropsALastLineWithoutCr) {
  Fread r;
  std::FILE* f = FileOf("one\r\n\r\ntwo\rXthree");
  int counter = 0, length = -1;
  ASSERT_EQ(r.ReadLine(f, dest_, false, counter, length), 0);
  EXPECT_STREQ(dest_, "one");
  EXPECT_EQ(length, 3);
  ASSERT_EQ(r.ReadLine(f, dest_, false, counter, length), 0);
  EXPECT_EQ(length, 0);
  ASSERT_EQ(r.ReadLine(f, dest_, false, counter, length), 0);  // any byte after CR is the LF
  EXPECT_STREQ(dest_, "two");
  // "three" has no line end, so it is dropped: dest_ and length keep the values of "two".
  EXPECT_EQ(r.ReadLine(f, dest_, false, counter, length), -1);
  EXPECT_STREQ(dest_, "two");
  EXPECT_EQ(length, 3);
  // Three lines were read, and the failed attempt at the fourth is counted too.
  EXPECT_EQ(counter, 4);
}

// Every line that ReadLine gives for the bytes until the end of the file.
std::vector<std::string> ReadAll(std::FILE* f, bool descramble) {
  Fread r;
  char line[Fread::kMaxLineBytes + 1];
  int counter = 0, length = 0;
  std::vector<std::string> lines;
  while (r.ReadLine(f, line, descramble, counter, length) == 0) {
    EXPECT_EQ(length, static_cast<int>(std::strlen(line)));
    lines.emplace_back(line);
  }
  return lines;
}

TEST_F(FreadFile, PlainTextLinesEndAtCrOrAtAnLfAloneScrambledOnlyAtCr) {
  // A line of exactly the maximum length must also pass when a lone LF ends it.
  const std::string longest(Fread::kMaxLineBytes, 'x');
  struct Case {
    std::string bytes;
    bool scrambled;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\n", false, {"one", "two"}},
      {"one\ntwo\n", false, {"one", "two"}},
      {"\n\nx\n", false, {"", "", "x"}},
      {"a\r\nb\nc\r\n", false, {"a", "b", "c"}},
      {"a\r\n\n", false, {"a", ""}},
      {"a\rXb\n", false, {"a", "b"}},  // the byte after a CR is its LF
      {"one\nlast", false, {"one"}},
      {longest + "\n", false, {longest}},
      {"a\nb\r\n", true, {"a\nb"}},  // an LF is text in a scrambled file
      {"a\r\nb\r\n", true, {"a", "b"}},
  };
  for (const Case& c : cases) {
    // The table keeps plain bytes so that a failure message stays readable; scrambling happens
    // only here, line ends included.
    std::FILE* f = FileOf(c.scrambled ? cai::Scramble(c.bytes) : c.bytes);
    EXPECT_EQ(ReadAll(f, c.scrambled), c.lines) << c.bytes;
  }
}

TEST_F(FreadFile, DescramblesEveryByte) {
  Fread r;
  // The CR is scrambled as well, so the line can end only if it is recognised after descrambling.
  std::FILE* f = FileOf(cai::Scramble("4.00\r\n"));
  int counter = 0, length = 0;
  ASSERT_EQ(r.ReadLine(f, dest_, true, counter, length), 0);
  EXPECT_STREQ(dest_, "4.00");
}

TEST_F(FreadFile, ThousandByteLineIsReadAndLongerIsFatal) {
  Fread r;
  std::FILE* ok = FileOf(std::string(1000, 'x') + "\r\n");
  int counter = 0, length = 0;
  ASSERT_EQ(r.ReadLine(ok, dest_, false, counter, length), 0);
  EXPECT_EQ(length, 1000);
  std::FILE* tooLong = FileOf(std::string(1001, 'x') + "\r\n");
  // The statement runs in a child process, so neither the handler it installs nor the exit affects
  // the tests that follow.
  EXPECT_EXIT(
      {
        Fread::SetFatalHandler([](const std::string& message) {
          // The message arrives in Shift-JIS, while the expected pattern is UTF-8.
          std::fputs(pf::SjisToUtf8(message).c_str(), stderr);
          std::exit(1);
        });
        r.ReadLine(tooLong, dest_, false, counter, length);
      },
      ::testing::ExitedWithCode(1), "１行の文字数が１０００文字を越しています");
}

TEST(Scramble, IsABijectionThatRoundTrips) {
  std::set<int> images;
  for (int b = 0; b < 256; ++b) {
    uint8_t s = cai::ScrambleByte(static_cast<uint8_t>(b));
    images.insert(s);
    EXPECT_EQ(cai::DescrambleByte(s), b);
  }
  // The set drops duplicates, so 256 images mean that no two bytes scramble to the same value.
  EXPECT_EQ(images.size(), 256u);
  // A scramble that changed nothing would pass the checks above; this one rules it out.
  EXPECT_NE(cai::Scramble("4.00"), "4.00");
}

}  // namespace
