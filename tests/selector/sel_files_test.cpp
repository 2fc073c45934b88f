// The selector's files: the line reader, KLUSEL.CFG and the set and group cards.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <tuple>

#include "selector/sel_cards.h"
#include "selector/sel_failure.h"
#include "selector/sel_line_reader.h"
#include "selector/sel_settings.h"
#include "tests/selector/klusel_run.h"
#include "tests/support/headless_session.h"

using sel_test::KluselRun;
using testing_support::S;

namespace {

// The lines that SelReadLine gives for the bytes, and whether it refused one.
std::vector<std::string> ReadAll(const std::string& bytes, std::string* failure = nullptr) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"), &std::fclose);
  std::vector<std::string> lines;
  std::string line;
  try {
    int length;
    while ((length = SelReadLine(file.get(), line)) >= 0) {
      EXPECT_EQ(length, static_cast<int>(line.size()));
      lines.push_back(line);
    }
  } catch (const SelFailure& f) {
    if (failure) *failure = f.message;
  }
  return lines;
}

TEST(SelReadLine, LinesEndAtCrWhoseNextByteIsDroppedOrAtAnLfAlone) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}}, {"\r\nx\r\n", {"", "x"}},
      {"one\r\nlast", {"one"}},  // a last line without line end is lost
      {"one\ntwo\n", {"one", "two"}}, {"\nx\n\n", {"", "x", ""}}, {"one\nlast", {"one"}},
      {"a\nb\r\nc\n", {"a", "b", "c"}}, {"a\rXb\n", {"a", "b"}},  // whatever follows a CR is its LF
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.bytes;
}

TEST(SelReadLine, TwoHundredFiftyFiveBytesFitOneMoreIsRefusedWithTheLine) {
  const std::string longest(255, 'a');
  EXPECT_EQ(ReadAll(longest + "\r\n"), (std::vector<std::string>{longest}));
  EXPECT_EQ(ReadAll(longest + "\n"), (std::vector<std::string>{longest}));
  std::string failure;
  EXPECT_TRUE(ReadAll("ok\r\n" + longest + "bc\r\n", &failure).size() == 1);
  // The message quotes the line up to the byte that broke the limit: 255 times a and then b, but
  // not the c after it.
  EXPECT_EQ(failure, S("１行の文字数が２５５文字を越しています\n") + longest + "b\n");
}

SelSettings Apply(const std::vector<std::string>& lines) {
  SelSettings settings;
  for (const auto& line : lines) SelApplyConfigLine(settings, S(line));
  return settings;
}

TEST(SelConfig, LineKindsByFirstByte) {
  SelSettings d;
  EXPECT_EQ(d.colour, 1);
  EXPECT_EQ(d.frameColour, 3);
  EXPECT_EQ(d.titleColour, 2);
  EXPECT_EQ(d.menuTitle, S("ＫＬＵドリル ﾒﾆｭｰ "));
  EXPECT_EQ(d.setPattern, "*.set");

  SelSettings s = Apply({"$=0", "%=5", "&  -2x", "; D comment", "# a.set", "#=b*.SET", "? 短い",
      "D prog $P1", "x other", "d second"});
  EXPECT_EQ(s.colour, 0);
  EXPECT_EQ(s.frameColour, 5);
  EXPECT_EQ(s.titleColour, -2);
  EXPECT_EQ(s.setPattern, "b*.SET");  // the second pattern line wins
  EXPECT_EQ(s.menuTitle, S("短い") + std::string(23, ' '));
  EXPECT_EQ(s.keyLines, (std::vector<std::string>{"D prog $P1", "x other", "d second"}));
}

TEST(SelConfig, NumbersAndTitleLength) {
  struct Case {
    const char* text;
    int value;
  } numbers[] = {{"2", 2}, {"  14", 14}, {"+7z", 7}, {"-3", -3}, {"", 0}, {"abc", 0},
      {"99999999999999", 32767}, {"-99999999999", -32768}, {"\v\f 6", 6},
      {"\n\r\t-4", -4}};  // every blank of the C conversion
  for (const auto& c : numbers) EXPECT_EQ(SelParseNumber(c.text), c.value) << c.text;

  SelSettings s = Apply({"? " + std::string(30, 'T')});
  EXPECT_EQ(s.menuTitle, std::string(27, 'T'));
  // A double-byte character that would be cut at the 27th byte is left out, a space instead.
  SelSettings cut = Apply({"? " + std::string(26, 'T') + "語"});
  EXPECT_EQ(cut.menuTitle, std::string(26, 'T') + " ");
}

TEST(SelConfig, KeyLineLimitsAreRefusedWithAMessage) {
  std::vector<std::string> ten;
  // All ten lines share the key K, so this also shows that repeated keys are kept and each takes
  // up a place.
  for (int i = 0; i < 10; ++i) ten.push_back("K" + std::to_string(i));
  EXPECT_EQ(Apply(ten).keyLines.size(), 10u);
  ten.push_back("Z eleventh");
  EXPECT_THROW(Apply(ten), SelFailure);
  // The limit of 80 bytes covers the whole line including its key.
  EXPECT_EQ(Apply({std::string(80, 'D')}).keyLines.size(), 1u);
  try {
    Apply({std::string(81, 'D')});
    // Reached only when nothing was thrown; without it the test would pass silently, as the check
    // sits in the handler.
    ADD_FAILURE() << "an 81-byte key line was taken";
  } catch (const SelFailure& f) {
    EXPECT_NE(f.message.find(S("８０文字を越しています")), std::string::npos);
  }
  EXPECT_THROW(Apply({"# " + std::string(81, 'p')}), SelFailure);
}

// The refusal of reading the configuration file at the path, "" when it was read.
std::string ReadConfigFailure(const std::string& path) {
  SelSettings s;
  s.configPath = path;
  try {
    SelReadConfig(s);
  } catch (const SelFailure& f) {
    return f.message;
  }
  return "";
}

TEST(SelConfig, FileMissingEmptyOrWithoutLastCrLf) {
  KluselRun dir;
  const std::string missing = dir.Dir() + "/none.cfg";
  EXPECT_EQ(ReadConfigFailure(missing), missing + S(" がありません\n"));

  dir.WriteText("comments.cfg", "; only\n; comments\n");
  const std::string comments = dir.Dir() + "/comments.cfg";
  EXPECT_EQ(ReadConfigFailure(comments), comments + S(" にデータが入っていません"));

  // A last line without line end is read like the others, in Shift-JIS and in UTF-8.
  for (const std::string& bytes : {S("D 一\r\nE 二"), std::string("D 一\nE 二")}) {
    dir.WriteBytes("k.cfg", bytes);
    SelSettings k;
    k.configPath = dir.Dir() + "/k.cfg";
    SelReadConfig(k);
    EXPECT_EQ(k.keyLines, (std::vector<std::string>{S("D 一"), S("E 二")}));
  }
}

// Expects text already in Shift-JIS and counts bytes, not characters. It must not exceed 26 bytes,
// or the unsigned subtraction wraps to a huge count.
std::string Padded(const std::string& sjis) { return sjis + std::string(26 - sjis.size(), ' '); }

TEST(SelCards, TitleEntriesNamesInDirectoryOrder) {
  KluselRun dir;
  dir.WriteText("b.set", "Second\nd two\nTwo\n");
  dir.WriteText("A.SET", "英語の基本\nd ../courses\n基本\nd ../more 2\n");
  dir.WriteText("c.txt", "not a set\n");
  SelCardTable t;
  SelLoadSets(t, dir.Dir(), "*.set");
  ASSERT_EQ(t.loaded, 2);
  EXPECT_EQ(t.cards[0].title, Padded(S("英語の基本")));
  ASSERT_EQ(t.cards[0].count, 2);
  EXPECT_EQ(t.cards[0].texts[0], "d ../courses");
  EXPECT_EQ(t.cards[0].names[0], Padded(S("基本")));
  // The last entry has no name line: its name is the start of its command line.
  EXPECT_EQ(t.cards[0].names[1], Padded("d ../more 2"));
  EXPECT_EQ(t.cards[1].title, Padded("Second"));
  EXPECT_EQ(t.cards[2].count, 0);
  EXPECT_EQ(t.cards[2].title, "");
}

TEST(SelCards, FieldsKeepTwentySixBytesWithoutSplittingACharacter) {
  EXPECT_EQ(SelCardField(std::string(30, 'x')), std::string(26, 'x'));
  // 25 single bytes and a double-byte character: the character would be cut, a space instead.
  EXPECT_EQ(SelCardField(std::string(25, 'x') + S("語")), std::string(25, 'x') + " ");
  EXPECT_EQ(SelCardField(S("日本語")), Padded(S("日本語")));
  // A lone lead byte at the end of the text is not shown either.
  EXPECT_EQ(SelCardField("ab\x93"), Padded("ab"));
}

// The refusal of loading the directory's files, "" when they loaded.
std::string LoadFailure(KluselRun& dir, SelCardKind kind, const std::string& pattern) {
  SelCardTable t;
  try {
    SelLoadCards(t, kind, dir.Dir(), pattern);
  } catch (const SelFailure& f) {
    return f.message;
  }
  return "";
}

TEST(SelCards, LimitsAndBrokenFiles) {
  {
    KluselRun dir;
    for (int i = 1; i <= 5; ++i) dir.WriteText("g" + std::to_string(i) + ".grp", "G\n.\nhere\n");
    EXPECT_EQ(LoadFailure(dir, SelCardKind::kGroups, "*.GRP"), "");
    dir.WriteText("g6.grp", "G\n");
    EXPECT_EQ(
        LoadFailure(dir, SelCardKind::kGroups, "*.GRP"), S("ＧＲＰファイル数が5を超えました\n"));
    for (int i = 1; i <= 6; ++i) dir.WriteText("s" + std::to_string(i) + ".set", "S\n");
    EXPECT_EQ(
        LoadFailure(dir, SelCardKind::kSets, "*.set"), S("ＳＥＬファイル数が5を超えました\n"));
  }
  {
    KluselRun dir;
    std::string twenty = "T\n";
    for (int i = 1; i <= 20; ++i) twenty += "d " + std::to_string(i) + "\nname\n";
    dir.WriteText("a.set", twenty);
    EXPECT_EQ(LoadFailure(dir, SelCardKind::kSets, "*.set"), "");
    dir.WriteText("a.set", twenty + "d 21\n");
    EXPECT_EQ(LoadFailure(dir, SelCardKind::kSets, "*.set"), S("サブメニュー数が20を超えました\n"));
    EXPECT_EQ(LoadFailure(dir, SelCardKind::kGroups, "*.set"),
        S("ＧＲＰサブメニュー数が20を超えました\n"));
  }
  {
    KluselRun dir;
    dir.WriteBytes("empty.set", "");
    EXPECT_EQ(LoadFailure(dir, SelCardKind::kSets, "*.set"),
        S("'empty.set' の中にタイトルがありません\n"));
    dir.WriteBytes("empty.set", "\xEF\xBB\xBF");  // a byte order mark alone
    EXPECT_EQ(LoadFailure(dir, SelCardKind::kSets, "*.set"),
        S("'empty.set' の中にタイトルがありません\n"));
  }
  {
    KluselRun dir;
    dir.WriteText("long.set", "T\n" + std::string(81, 'd') + "\n");
    EXPECT_NE(LoadFailure(dir, SelCardKind::kSets, "*.set").find(S("８０文字を越しています")),
        std::string::npos);
    dir.WriteText("long.set", "T\n" + std::string(80, 'd') + "\n");
    EXPECT_EQ(LoadFailure(dir, SelCardKind::kSets, "*.set"), "");
  }
}

// Group and set files saved in UTF-8 (with a byte order mark or without) read as the Shift-JIS
// files they stand for.
TEST(SelCards, Utf8FilesReadAsTheirShiftJisText) {
  KluselRun dir;
  dir.WriteBytes("a.set", "\xEF\xBB\xBF英語の基本\r\nd ../courses\r\n基本\r\n");
  dir.WriteBytes("b.grp", "二年生\nd 2\n二年");
  for (const auto& [kind, pattern, title, name] :
      {std::tuple{SelCardKind::kSets, "*.set", "英語の基本", "基本"},
          std::tuple{SelCardKind::kGroups, "*.grp", "二年生", "二年"}}) {
    SCOPED_TRACE(pattern);
    SelCardTable t;
    SelLoadCards(t, kind, dir.Dir(), pattern);
    ASSERT_EQ(t.loaded, 1);
    EXPECT_EQ(t.cards[0].title, Padded(S(title)));
    ASSERT_EQ(t.cards[0].count, 1);
    EXPECT_EQ(t.cards[0].names[0], Padded(S(name)));
  }
}

TEST(SelCards, PatternWithADirectoryPart) {
  KluselRun dir;
  dir.WriteText("sets/x.set", "In sets\nd a\nA\n");
  dir.WriteText("y.set", "Top\n");
  SelCardTable t;
  SelLoadSets(t, dir.Dir(), "sets/*.SET");
  ASSERT_EQ(t.loaded, 1);
  EXPECT_EQ(t.cards[0].title, Padded("In sets"));
}

}  // namespace
