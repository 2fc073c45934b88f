// Every message of the selector: written to standard output (the screen), then a wait for a
// key, then the exit with status 0 and a cleared screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/selector/klusel_run.h"
#include "tests/support/program_output.h"

using sel_test::Contains;
using sel_test::KluselRun;

namespace {

// A file to put in place before the run. The text is given in UTF-8 with "\n" line ends; WriteText
// turns it into Shift_JIS with CRLF.
struct File {
  std::string path, utf8;
};

struct MessageCase {
  const char* what;
  std::vector<File> files;
  std::vector<std::string> args;
  std::string keysBefore;          // keys that lead to the failure
  std::vector<std::string> lines;  // each must stand on the screen while the key is awaited
};

// These two strings must stay above kCases, which copies them while it is being initialised;
// objects in one source file are initialised in the order of their definitions.
const std::string kConfig = "D ./probe $P1\n";
const std::string kSet = "Set\nd a\nA\n";

// Gives n two-line entries, a "." line and a title. Calls with 21 go just one past the limit of
// 20.
std::string Entries(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += ".\nx\n";
  return text;
}

const MessageCase kCases[] = {
    {"two arguments", {{"KLUSEL.CFG", kConfig}}, {"a", "b"}, "",
        {"オプション・パラメーターの数が多すぎます"}},
    {"--help beside another argument", {{"KLUSEL.CFG", kConfig}}, {"--help", "x"}, "",
        {"オプション・パラメーターの数が多すぎます"}},
    {"configuration missing", {}, {}, "", {"KLUSEL.CFG がありません"}},
    {"an argument that only starts like --help", {}, {"--helpme"}, "", {"--helpme がありません"}},
    {"configuration named on the command line missing", {{"KLUSEL.CFG", kConfig}}, {"other.cfg"},
        "", {"other.cfg がありません"}},
    {"configuration without a key line", {{"KLUSEL.CFG", "; nothing\n$=1\n"}}, {}, "",
        {"KLUSEL.CFG にデータが入っていません"}},
    {"a line over 255 bytes", {{"KLUSEL.CFG", std::string(300, 'D') + "\n"}}, {}, "",
        {"１行の文字数が２５５文字を越しています", std::string(80, 'D')}},
    {"a sixth group file",
        {{"KLUSEL.CFG", kConfig}, {"1.grp", "G\n"}, {"2.grp", "G\n"}, {"3.grp", "G\n"},
            {"4.grp", "G\n"}, {"5.grp", "G\n"}, {"6.GRP", "G\n"}},
        {}, "", {"ＧＲＰファイル数が5を超えました"}},
    {"a 21st group entry", {{"KLUSEL.CFG", kConfig}, {"g.grp", "G\n" + Entries(21)}}, {}, "",
        {"ＧＲＰサブメニュー数が20を超えました"}},
    {"a group file without a title", {{"KLUSEL.CFG", kConfig}, {"g.grp", ""}}, {}, "",
        {"'g.grp' の中にタイトルがありません"}},
    {"a sixth set file",
        {{"KLUSEL.CFG", kConfig}, {"1.set", kSet}, {"2.set", kSet}, {"3.set", kSet},
            {"4.set", kSet}, {"5.set", kSet}, {"6.set", kSet}},
        {}, "", {"ＳＥＬファイル数が5を超えました"}},
    {"a 21st set entry, in a group's directory",
        {{"KLUSEL.CFG", kConfig}, {"g.grp", "G\nsub\nSub\n"}, {"sub/a.set", "S\n" + Entries(21)}},
        {}, "RET\n", {"サブメニュー数が20を超えました"}},
    {"no key line for the entry's key", {{"KLUSEL.CFG", kConfig}, {"a.set", "S\nx 1\nX\n"}}, {},
        "RET\n", {"該当するキーワードが KLUSEL.CFG に見つかりません", "key='x'"}},
    {"more parameters than placeholders", {{"KLUSEL.CFG", kConfig}, {"a.set", "S\nd one two\nX\n"}},
        {}, "RET\n",
        {"????.SETのパラメーターが多すぎます", "in data   -> './probe one'", "parm data -> '$P2'",
            "rep data  -> 'two'"}},
    {"more than 20 words in the entry",
        {{"KLUSEL.CFG", kConfig},
            {"a.set", "S\nd 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\nX\n"}},
        {}, "RET\n",
        {"????.SET に指定してあるパラメーターの数が多すぎます",
            "now data -> 'd 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20'"}},
    {"more than 20 arguments",
        {{"KLUSEL.CFG", "D p 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n"},
            {"a.set", "S\nd\nX\n"}},
        {}, "RET\n", {"????.CFG に指定してあるパラメーターの数が多すぎます", "now data -> 'p 1 2"}},
};

// The rows of a dump joined: a message that wrapped at the right edge reads on unbroken.
std::string Screen(const KluselRun& run, const std::string& dump, const char* separator) {
  // Dump has already cut the trailing blanks off each row, so an empty separator joins only the
  // text itself. The "\n" form keeps the rows apart for the failure output.
  std::string all;
  for (const auto& row : run.Dump(dump)) all += row + separator;
  return all;
}

TEST(KluselMessages, EachIsShownThenAKeyEndsWithStatusZero) {
  for (const MessageCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new run for each case gives it a directory of its own, so the files of one case can't
    // cause or hide the message of the next.
    KluselRun run;
    for (const File& f : c.files) run.WriteText(f.path, f.utf8);
    // The key after the dump is the one the message waits for; nothing may follow it.
    EXPECT_EQ(run.Run(c.keysBefore + "dump msg\nRET\n", c.args), 0);
    const std::string screen = Screen(run, "msg", "");
    for (const std::string& line : c.lines)
      EXPECT_TRUE(Contains(screen, line)) << line << " in\n" << Screen(run, "msg", "\n");
    // The script asks only for "msg"; the "exit" dump comes from the program as it ends.
    std::vector<std::string> exitRows = run.Dump("exit");
    // The size must be asserted before the rows are indexed. The check below stops at row 24
    // because row 25 holds the function-key line, which is back by then.
    ASSERT_EQ(exitRows.size(), 25u);
    for (int row = 0; row < 24; ++row) EXPECT_EQ(exitRows[row], "") << row + 1;
  }
}

// --help and --version alone answer on standard output, before any screen.
TEST(KluselMessages, HelpAndVersionAnswerWithoutAScreen) {
  std::string help = testing_support::ExpectHelpAndVersion(
      KLUSEL_PROGRAM, "Usage: klusel [CONFIG]", "klusel 4.03");
  EXPECT_NE(help.find("KLUSEL.CFG"), std::string::npos);
}

// No KLUSEL.CFG exists in this run, so the title on row 1 can only come from the named file. The
// set file lies outside "sub", which shows that the configuration's directory isn't where sets are
// looked for. Status 3 means the script ran out while the menu was waiting.
TEST(KluselMessages, AConfigurationNamedOnTheCommandLineIsRead) {
  KluselRun run;
  run.WriteText("sub/my.cfg", "? Named configuration\n" + kConfig);
  run.WriteText("a.set", kSet);
  EXPECT_EQ(run.Run("dump menu\n", {"sub/my.cfg"}), 3);
  EXPECT_TRUE(Contains(run.Row("menu", 1), "[ Named configuration"));
}

// A program that cannot be started: the reason on a cleared screen, a key, status 0.
TEST(KluselMessages, ProgramsThatCannotBeStarted) {
  struct Case {
    const char* what;
    std::string keyLine;
    std::string message;
  } cases[] = {
      {"missing program", "D ./nowhere/drill $P1",
          "エラーが発生しました（パスまたはファイル名が見つからない）"},
      {"missing program without a slash", "D nosuchprogram-xyz $P1",
          "エラーが発生しました（パスまたはファイル名が見つからない）"},
      {"not a program", "D ./notaprogram $P1", "エラーが発生しました（exec 書式エラー）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KluselRun run;
    run.WriteText("KLUSEL.CFG", c.keyLine + "\n");
    run.WriteText("a.set", "S\nd 1\nOne\n");
    run.WriteBytes("notaprogram", "\x01\x02 not an executable\n");
    std::filesystem::permissions(run.Dir() + "/notaprogram", std::filesystem::perms::owner_all);
    EXPECT_EQ(run.Run("RET\ndump msg\nRET\n"), 0);
    std::vector<std::string> rows = run.Dump("msg");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], c.message);
    for (int row = 1; row < 24; ++row) EXPECT_EQ(rows[row], "") << row + 1;
  }
}

}  // namespace
