#include "selector/sel_command.h"

#include <gtest/gtest.h>

#include "selector/sel_failure.h"
#include "tests/support/headless_session.h"

using testing_support::S;

namespace {

using Args = std::vector<std::string>;

// The argument vector, or the refusal's message converted back to UTF-8.
struct Outcome {
  Args args;
  // Holds the bytes of the thrown message unchanged; an empty string means the command was built.
  std::string failure;
};

Outcome Build(const std::string& entry, const Args& keyLines) {
  try {
    return {SelBuildCommand(entry, keyLines), ""};
  } catch (const SelFailure& f) {
    return {{}, f.message};
  }
}

struct CommandCase {
  const char* what;
  Args keyLines;
  std::string entry;
  Args args;            // expected when failure is empty
  std::string failure;  // expected message (UTF-8)
};

const CommandCase kCases[] = {
    {"lower-case key uses the upper-case key line", {"D prog $P1"}, "d lesson1",
        {"prog", "lesson1"}, ""},
    {"upper-case key uses the lower-case key line", {"d prog $P1"}, "D lesson1",
        {"prog", "lesson1"}, ""},
    {"first of two key lines with the same key wins", {"D first $P1", "d second $P1"}, "d x",
        {"first", "x"}, ""},
    {"a key line further down is found", {"A alpha", "B beta $P1"}, "b x", {"beta", "x"}, ""},
    {"lower-case placeholder is replaced", {"D prog -c$p1 dir"}, "d 3", {"prog", "-c3", "dir"}, ""},
    {"placeholder used twice gets the value in both places", {"D prog $P1 $P1/sub"}, "d a",
        {"prog", "a", "a/sub"}, ""},
    {"two parameters fill two placeholders", {"D prog $P2 $P1"}, "d one two",
        {"prog", "two", "one"}, ""},
    {"fewer parameters: the unfilled word is dropped", {"D prog -x $P1 $P2"}, "d a",
        {"prog", "-x", "a"}, ""},
    {"no parameter at all drops every placeholder word", {"D prog $P1 fixed $P2"}, "d",
        {"prog", "fixed"}, ""},
    {"a parameter holding $P text is not substituted again, its word is dropped",
        {"D prog $P1 end"}, "d a$p1", {"prog", "end"}, ""},
    {"runs of spaces separate words in entry and template", {"D  prog   $P1 "}, "  d    x  ",
        {"prog", "x"}, ""},
    {"shell characters stay inside their word", {"D prog $P1 $P2"}, "d a;rm `b`|c",
        {"prog", "a;rm", "`b`|c"}, ""},
    {"more parameters than placeholders", {"D prog $P1"}, "d a b", {},
        "????.SETのパラメーターが多すぎます\nin data   -> 'prog a'\nparm data -> '$P2'\n"
        "rep data  -> 'b'\n"},
    {"no key line for the key", {"D prog $P1"}, "x a", {},
        "該当するキーワードが KLUSEL.CFG に見つかりません\nkey='x'\n"},
    {"an empty command line matches no key", {"D prog"}, "", {},
        "該当するキーワードが KLUSEL.CFG に見つかりません\nkey=' '\n"},
    {"a key line of the key alone gives an empty argument vector", {"D"}, "d", {}, ""},
};

TEST(SelBuildCommand, Cases) {
  for (const CommandCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Outcome got = Build(c.entry, c.keyLines);
    EXPECT_EQ(got.failure, S(c.failure));
    if (c.failure.empty()) {
      EXPECT_EQ(got.args, c.args);
    }
  }
}

TEST(SelBuildCommand, TwentyWordsAreTakenTheTwentyFirstIsRefused) {
  std::string entry = "d";
  std::string templ = "D p";
  for (int i = 1; i <= 19; ++i) {
    entry += " w" + std::to_string(i);
    // The template stops at $P9 because replacing $P1 would also hit the start of $P10, as the
    // "$P10" case of the Sel_Replace test shows.
    if (i <= 9) templ += " $P" + std::to_string(i);
  }
  // Nineteen parameters need nineteen placeholders; with nine the tenth parameter is refused.
  EXPECT_NE(Build(entry, {templ}).failure.find(S("パラメーターが多すぎます")), std::string::npos);
  // The key counts as a word: d and w1 to w19 make twenty, so w20 is the twenty-first. This limit
  // is met before any placeholder is looked at, hence the different message.
  Outcome tooMany = Build(entry + " w20", {templ});
  EXPECT_EQ(tooMany.failure, S("????.SET に指定してあるパラメーターの数が多すぎます\n") +
                                 "now data -> '" + entry + " w20'\n");
}

TEST(SelBuildCommand, TwentyArgumentsAreKeptTheTwentyFirstIsRefused) {
  std::string words = "p";
  for (int i = 1; i <= 19; ++i) words += " a" + std::to_string(i);
  // The key D is not counted here: p and a1 to a19 make the twenty arguments.
  EXPECT_EQ(Build("d", {"D " + words}).args.size(), 20u);
  Outcome got = Build("d", {"D " + words + " a20"});
  EXPECT_EQ(got.failure, S("????.CFG に指定してあるパラメーターの数が多すぎます\n") +
                             "now data -> '" + words + " a20'\n");
}

TEST(SelBuildCommand, OverlongPiecesAreRefusedNeverCut) {
  const std::string word49(49, 'w');
  EXPECT_EQ(Build("d " + word49, {"D p $P1"}).args, (Args{"p", word49}));
  Outcome longParameter = Build("d " + word49 + "x", {"D p $P1"});
  EXPECT_NE(longParameter.failure.find(S("４９文字を越しています")), std::string::npos);
  EXPECT_TRUE(longParameter.args.empty());

  // A word that grows beyond 49 bytes by substitution.
  Outcome longArgument = Build("d " + word49, {"D p pre$P1"});
  EXPECT_NE(longArgument.failure.find(S("????.CFG のパラメーターが４９文字を越しています")),
      std::string::npos);

  // A template that grows beyond 255 bytes: six placeholders of 49 bytes each.
  Outcome longTemplate = Build("d " + word49, {"D $P1 $P1 $P1 $P1 $P1 $P1"});
  EXPECT_NE(longTemplate.failure.find(S("２５５文字を越します")), std::string::npos);
  EXPECT_EQ(Build("d " + word49, {"D $P1 $P1 $P1 $P1 $P1"}).args.size(), 5u);
}

TEST(SelReplace, EveryOccurrenceLeftToRightIgnoringCase) {
  struct Case {
    std::string templ, name, value, result;
    bool replaced;
  } cases[] = {
      {"a $P1 b $p1", "$P1", "X", "a X b X", true},
      {"$P1$P1", "$p1", "$P1", "$P1$P1", true},  // inserted values are not scanned again
      {"$P$P1", "$P1", "v", "$Pv", true},
      {"abc", "$P1", "v", "abc", false},
      {"$P10", "$P1", "v", "v0", true},
      {"", "$P1", "v", "", false},
  };
  for (const Case& c : cases) {
    std::string templ = c.templ;
    EXPECT_EQ(SelReplace(templ, c.name, c.value), c.replaced) << c.templ;
    EXPECT_EQ(templ, c.result) << c.templ;
  }
}

TEST(SelTokens, WordsAtSpacesUnfilledSlotsHoldASpace) {
  SelParams params;
  EXPECT_EQ(SelTokens("  d  one two   ", params), 3);
  EXPECT_EQ(params[0], "d");
  EXPECT_EQ(params[1], "one");
  EXPECT_EQ(params[2], "two");
  EXPECT_EQ(params[3], " ");
  EXPECT_EQ(params[19], " ");
  EXPECT_EQ(SelTokens("", params), 0);
  EXPECT_EQ(params[0], " ");
}

TEST(SelArgs, DropsPlaceholderWordsOfAnyCase) {
  EXPECT_EQ(SelArgs("prog $P3 x$p2y keep $ p"), (Args{"prog", "keep", "$", "p"}));
}

}  // namespace
