#include "textfile/plain_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "textfile/fread.h"

namespace {

namespace fs = std::filesystem;
using cai::TextEncoding;

const fs::path kExamples = PAVO_EXAMPLES_DIR;

std::string S(const std::string& utf8) { return pf::Sjis(utf8); }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The lines the drill program's reader takes from the text of a file opened as a plain text file.
std::vector<std::string> LinesRead(const std::string& fileBytes) {
  const fs::path path =
      fs::temp_directory_path() / ("plain_text_test_" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << fileBytes;
  std::FILE* stream = cai::OpenPlainText(path.string());
  fs::remove(path);
  EXPECT_NE(stream, nullptr);
  std::vector<std::string> lines;
  if (!stream) return lines;
  cai::Fread reader;
  char line[cai::Fread::kMaxLineBytes + 1];
  int number = 0, length = 0;
  while (reader.ReadLine(stream, line, false, number, length) == 0)
    lines.emplace_back(line, length);
  std::fclose(stream);
  return lines;
}

TEST(PlainText, EveryEncodingAndLineEndReadsAsTheSameShiftJisLines) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"Shift-JIS, CR LF", S("選択＝3\r\n音楽＝する\r\n"), {S("選択＝3"), S("音楽＝する")}},
      {"Shift-JIS, LF", S("選択＝3\n音楽＝する\n"), {S("選択＝3"), S("音楽＝する")}},
      {"Shift-JIS, last line without line end", S("選択＝3\r\n音楽＝する"),
          {S("選択＝3"), S("音楽＝する")}},
      {"UTF-8, CR LF", "選択＝3\r\n音楽＝する\r\n", {S("選択＝3"), S("音楽＝する")}},
      {"UTF-8, LF, no last line end", "選択＝3\n音楽＝する", {S("選択＝3"), S("音楽＝する")}},
      {"UTF-8 with byte order mark", bom + "選択＝3\n音楽＝する\n",
          {S("選択＝3"), S("音楽＝する")}},
      {"ASCII with byte order mark", bom + "a=1\nb=2", {"a=1", "b=2"}},
      {"a single line without line end", "ＣＡＩタイトル＝英語", {S("ＣＡＩタイトル＝英語")}},
      {"an end-of-file mark after the last line", S("選択＝3\r\n\x1A"), {S("選択＝3")}},
      {"an end-of-file mark after a last line without line end", S("選択＝3\x1A"), {S("選択＝3")}},
      {"an empty last line is kept", "a\n\nb\n\n", {"a", "", "b", ""}},
      {"a CR at the very end", "a\r", {"a"}},
      {"nothing", "", {}},
      {"a byte order mark alone", bom, {}},
      // A character without a Shift-JIS form: the file is read as Shift-JIS, byte for byte.
      {"UTF-8 beyond Shift-JIS", "選択＝3 😀\n", {"選択＝3 😀"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LinesRead(c.bytes), c.lines);
  }
}

TEST(PlainText, TheEncodingIsTheWholeFilesAndNeedsAShiftJisFormForEveryCharacter) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"plain ASCII\r\n", TextEncoding::kShiftJis},
      {S("タイトル＝英文法,1,GRAMMAR,記録する\r\n"), TextEncoding::kShiftJis},
      {"タイトル＝英文法,1,GRAMMAR,記録する\r\n", TextEncoding::kUtf8},
      {"ﾒﾆｭｰ ①②", TextEncoding::kUtf8},
      {"caf\xC3\xA9 \xE2\x82\xAC", TextEncoding::kUtf8WithoutShiftJis},  // "café €"
      // Half-width katakana pairs that happen to be valid UTF-8 ("ﾃｽ" is C3 BD, "ý") are
      // characters without a Shift-JIS form, so the file stays Shift-JIS.
      {"\xC3\xBD", TextEncoding::kUtf8WithoutShiftJis},
      {S("英語") + "日本語", TextEncoding::kShiftJis},  // mixed: not valid UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pf::SjisToUtf8(c.bytes));
    EXPECT_EQ(cai::EncodingOf(c.bytes), c.encoding);
  }
  EXPECT_EQ(LinesRead("\xC3\xBD\n"), std::vector<std::string>{"\xC3\xBD"});
}

// Real Shift-JIS texts (the selector's example files, and the example courses, configuration,
// title file and course data converted as pavocourse text writes them): neither a whole file nor
// any of its lines is ever taken for UTF-8, so their bytes reach the reader unchanged.
TEST(PlainText, RealShiftJisTextsAreNeverTakenAsUtf8) {
  std::vector<std::string> texts;
  for (const char* name : {"KLUSEL.CFG", "KLUSEL.GRP", "basic.set", "review.set", "more/extra.set"})
    texts.push_back(ReadBytes(kExamples / "selector" / name));
  for (const auto& entry : fs::directory_iterator(kExamples / "courses-src")) {
    std::string sjis;
    ASSERT_TRUE(pf::Utf8ToSjis(ReadBytes(entry.path()), sjis)) << entry.path();
    texts.push_back(sjis);
  }
  size_t nonAsciiLines = 0;
  for (const std::string& text : texts) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(cai::EncodingOf(text), TextEncoding::kShiftJis) << pf::SjisToUtf8(text.substr(0, 80));
    EXPECT_EQ(cai::PlainTextAsShiftJis(text), text);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (std::all_of(line.begin(), line.end(),
              [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        continue;
      ++nonAsciiLines;
      EXPECT_EQ(cai::EncodingOf(line), TextEncoding::kShiftJis) << pf::SjisToUtf8(line);
    }
  }
  EXPECT_GT(nonAsciiLines, 100u);  // the texts are Japanese, not ASCII that proves nothing
}

}  // namespace
