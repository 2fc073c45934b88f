// Grade records end to end: the built drill program run headless on a copy of the example
// course directory with a three-question course of its own, the grade table read back with the
// engine after each run. Register a student, finish a course, see the record and the mark; the
// mode menu, the review of the missed questions and wrong-only mode; the sixth record removing the
// oldest; the roster's edge cases; F8; a damaged table; tables of other dBASE programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbengine/work_area.h"
#include "lesson/grade_table.h"
#include "platform/sjis.h"
#include "tests/drill/drill_run.h"
#include "tests/lesson/course_writer.h"
#include "tests/lesson/foreign_table.h"

#ifdef PAVO_EXAMPLE_COURSES

namespace {
namespace fs = std::filesystem;
using drill_test::FindRow;
using drill_test::RunDrill;
using drill_test::RunResult;
using drill_test::TempDir;

const std::vector<std::string> kThreeWords{
    "4.00", "first", "@", "one", "#", "second", "@", "two", "#", "third", "@", "three", "#"};

// Keys: the course description closed; registering NAME; answers of the three questions.
const std::string kCloseDescription = "RET\n";
std::string Register(const std::string& name) { return "RET\n\"" + name + "\"\nRET\n"; }
const std::string kRight1 = "\"one\"\nRET\nRET\n";
const std::string kWrong2 = "\"no\"\nRET\nRET\nRET\n";  // wrong window, then the answer window
const std::string kRight2 = "\"two\"\nRET\nRET\n";
const std::string kRight3 = "\"three\"\nRET\nRET\n";

std::string Padded(const std::string& name) { return name + std::string(30 - name.size(), ' '); }

// A copy of the example directory whose title file lists the test course first and the grammar
// course second; pass mark 60 (no difficulty menu), one miss shows the answer.
class GradeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(PAVO_EXAMPLE_COURSES, dir_.Path(), fs::copy_options::recursive);
    drill_test::WriteSjisLines(
        dir_ / "PAVO.TIT", {"タイトル＝テスト：三つの単語,1,TEST,記録する",
                               "タイトル＝英文法：動詞の形,1,GRAMMAR,記録する"});
    std::ofstream(dir_ / "PAVOCAI1.CFG", std::ios::app | std::ios::binary)
        << pf::Sjis("合格点＝60\r\n入力最大回数＝1\r\n");
    lesson_test::WriteCourse(dir_.Path(), "TEST", kThreeWords);
  }
  RunResult Run(const std::string& clock, const std::string& script) {
    setenv("PAVO_CLOCK", clock.c_str(), 1);
    return RunDrill(dir_.Path(), {}, script);
  }
  // The table's records in index order, read with the engine.
  std::vector<cai::GradeRecord> Records() {
    std::vector<cai::GradeRecord> records;
    DbArea* area = cai::GradeOpenTable(dir_ / "SEITODB.DBF", dir_ / "SEITODB.NDX");
    EXPECT_NE(area, nullptr);
    if (!area) return records;
    cai::GradeForEach(area, [&](const cai::GradeRecord& r) { records.push_back(r); });
    DbClose(area);
    return records;
  }
  void AddRecord(const std::string& name, const std::string& id, const std::string& date,
      const std::string& time, const std::string& results) {
    DbArea* area = cai::GradeOpenTable(dir_ / "SEITODB.DBF", dir_ / "SEITODB.NDX");
    ASSERT_NE(area, nullptr);
    cai::GradeRecord r;
    r.SetName(name);
    r.SetId(id);
    r.SetDate(date);
    r.SetStartTime(time);
    r.SetEndTime(time);
    r.SetResults(results);
    cai::GradeAppend(area, r);
    DbClose(area);
  }
  TempDir dir_;
};

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

TEST_F(GradeRun, FirstRunCreatesTheDatabaseAndTheRosterIsEmpty) {
  auto r = Run("2026-05-06 07:08:09", kCloseDescription + "dump roster\n");
  EXPECT_EQ(r.exitStatus, 3);  // the script ended in the roster
  EXPECT_TRUE(fs::exists(dir_ / "SEITODB.DBF"));
  EXPECT_TRUE(fs::exists(dir_ / "SEITODB.NDX"));
  EXPECT_TRUE(Records().empty());
  auto roster = r.Dump("roster");
  int title = FindRow(roster, "生徒名簿一覧");
  ASSERT_GE(title, 0);
  EXPECT_NE(roster[title + 1].find("新しく登録する"), std::string::npos);
  EXPECT_NE(roster[title + 2].find("削除する"), std::string::npos);
  EXPECT_NE(roster[title + 3].find("0 名登録されています"), std::string::npos) << Joined(roster);
}

TEST_F(GradeRun, FinishedCourseAppendsItsRecordAndShowsTheMark) {
  auto r = Run("2026-05-06 07:08:09", kCloseDescription + Register("Taro") + "dump menu\nRET\n" +
                                          kRight1 + kWrong2 + kRight3 + "RET\ndump after\n");
  auto menu = r.Dump("menu");
  EXPECT_GE(FindRow(menu, "  1｜(  ) テスト：三つの単語"), 0) << Joined(menu);
  EXPECT_GE(FindRow(menu, "  E｜     終          了"), 0);
  EXPECT_GE(FindRow(r.Dump("after"), "  1｜(○) テスト：三つの単語"), 0) << Joined(r.Dump("after"));

  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name(), Padded("Taro"));
  EXPECT_EQ(records[0].Id(), "01");
  EXPECT_EQ(records[0].Date(), "2026.05.06");
  EXPECT_EQ(records[0].StartTime().substr(0, 5), "07:08");
  EXPECT_EQ(records[0].Results(), "oxo" + std::string(97, ' '));
  EXPECT_EQ(records[0].Bytes()[30], 0) << "the name's zero byte";

  // The next run chooses the student from the roster and the menu shows the mark from the table.
  auto again =
      Run("2026-05-07 09:00:00", kCloseDescription + "dump roster\nDOWN\nDOWN\nRET\ndump menu\n");
  auto roster = again.Dump("roster");
  EXPECT_GE(FindRow(roster, "Taro                           2026.05.06 07:08"), 0)
      << Joined(roster);
  EXPECT_GE(FindRow(roster, "1 名登録されています"), 0);
  EXPECT_GE(FindRow(again.Dump("menu"), "  1｜(○) テスト：三つの単語"), 0);
}

TEST_F(GradeRun, MissedQuestionsAreReviewedAndRepeatedAlone) {
  AddRecord(Padded("Taro"), "01", "2026.05.01", "10:00:00", "oxo");
  const std::string pick = kCloseDescription + "DOWN\nDOWN\nRET\n";
  auto r = Run("2026-05-06 07:08:09",
      pick +
          "RET\ndump mode\nDOWN\nRET\ndump review\nRET\ndump view\nRET\nESC\n"
          "dump question\nF9\ndump history\nRET\n" +
          kRight2 +
          "dump result\nRET\n"
          "dump menu\n");
  auto mode = r.Dump("mode");
  int modeTitle = FindRow(mode, "問題の出題形式を決めて下さい");
  ASSERT_GE(modeTitle, 0);
  EXPECT_NE(mode[modeTitle + 2].find(" 間違った問題をする"), std::string::npos);

  auto review = r.Dump("review");
  int listTitle = FindRow(review, "前回間違えた問題です");
  ASSERT_GE(listTitle, 0) << Joined(review);
  EXPECT_NE(review[listTitle + 1].find("  2│second"), std::string::npos) << Joined(review);
  EXPECT_GE(FindRow(review, "全部で   1問あります"), 0);

  auto view = r.Dump("view");
  int header = FindRow(view, "【問　題】━");
  ASSERT_GE(header, 0) << Joined(view);
  EXPECT_GE(FindRow(view, "問題は全部で4行あります"), 0);
  EXPECT_NE(view[header + 1].find("second"), std::string::npos);
  EXPECT_NE(view[header + 2].find("【回　答】━"), std::string::npos);
  EXPECT_NE(view[header + 3].find("two"), std::string::npos);

  // Wrong-only mode: question 2 is the first shown; its running score is on the key line.
  auto question = r.Dump("question");
  EXPECT_GE(FindRow(question, "【問 題 No.  2】"), 0) << Joined(question);
  // Labels F1-F5 of the key line: "成 績", "  0勝", "  1敗", "勝 率", "   0%".
  size_t wins = question[24].find("  0勝"), losses = question[24].find("  1敗");
  size_t rate = question[24].find("   0%");
  ASSERT_NE(rate, std::string::npos) << question[24];
  EXPECT_EQ(question[24].find("成 績"), 2u) << question[24];
  EXPECT_LT(wins, losses);
  EXPECT_LT(losses, rate);
  auto history = r.Dump("history");
  EXPECT_GE(FindRow(history, "成績一覧    [o..正解  x..不正解]"), 0) << Joined(history);
  EXPECT_GE(FindRow(history, "1│26.05.01 10:00:00 oxo"), 0);

  // The skipped questions count as correct.
  EXPECT_GE(FindRow(r.Dump("result"), " 3問中3問正解です。正解率は、100%です。"), 0);
  EXPECT_GE(FindRow(r.Dump("menu"), "  1｜(◎) テスト：三つの単語"), 0);
  auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Results().substr(0, 3), "ooo");
}

TEST_F(GradeRun, SixthRecordRemovesTheOldestOfThatCourseOnly) {
  AddRecord(Padded("Taro"), "02", "2026.04.01", "08:00:00", "x");
  const std::string lesson = "RET\n" + kRight1 + kRight2 + kRight3 + "RET\n";
  // The first run records a wrong answer; afterwards the mode menu comes first (its line 1).
  Run("2026-05-01 08:00:00",
      kCloseDescription + "DOWN\nDOWN\nRET\nRET\n" + kRight1 + kWrong2 + kRight3 + "RET\n");
  for (int day = 2; day <= 6; ++day) {
    std::string modeMenu = day == 2 ? "RET\nESC\n" : "";  // the mode menu, then the review
    Run("2026-05-0" + std::to_string(day) + " 08:00:00", kCloseDescription +
                                                             "DOWN\nDOWN\nRET\nRET\n" + modeMenu +
                                                             kRight1 + kRight2 + kRight3 + "RET\n");
  }
  auto records = Records();
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].Id(), "01");
  EXPECT_EQ(records[0].Date(), "2026.05.02") << "the record of 05.01 is gone";
  EXPECT_EQ(records[4].Date(), "2026.05.06");
  EXPECT_EQ(records[5].Id(), "02") << "the other course keeps its record";
}

TEST_F(GradeRun, RosterListsEachStudentOnceWithTheNewestRecordAndDeletesAllOfThem) {
  AddRecord(Padded("Aiko"), "01", "2026.04.03", "09:00:00", "o");
  AddRecord(Padded("Aiko"), "02", "2026.04.05", "08:00:00", "o");
  AddRecord(Padded("Aiko"), "03", "2026.04.05", "07:30:00", "o");
  AddRecord(Padded("Ken"), "01", "2026.03.01", "12:00:00", "x");
  auto r =
      Run("2026-05-06 07:08:09", kCloseDescription +
                                     "dump roster\nDOWN\nRET\n\"Nobody\"\nRET\n"
                                     "dump nobody\nRET\nDOWN\nRET\n\"Aiko\"\nRET\ndump deleted\n");
  auto roster = r.Dump("roster");
  EXPECT_GE(FindRow(roster, "Aiko                           2026.04.05 08:00:00"), 0)
      << Joined(roster);
  EXPECT_GE(FindRow(roster, "Ken                            2026.03.01 12:00:00"), 0);
  EXPECT_GE(FindRow(roster, "2 名登録されています"), 0);
  std::string text = Joined(roster);
  EXPECT_EQ(text.find("Aiko"), text.rfind("Aiko")) << "listed once";

  EXPECT_GE(FindRow(r.Dump("nobody"), " 削除する人のデータがありませんでした"), 0);
  auto deleted = r.Dump("deleted");
  EXPECT_EQ(FindRow(deleted, "Aiko"), -1) << Joined(deleted);
  EXPECT_GE(FindRow(deleted, "1 名登録されています"), 0);
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name(), Padded("Ken"));
}

// The web server's environment: a fixed student skips the roster and her lesson is recorded
// under her name alone; a web session's "削除する" deletes nobody.
class WebStudentRun : public GradeRun {
 protected:
  void TearDown() override {
    unsetenv("PAVO_STUDENT");
    unsetenv("PAVO_ROSTER_DELETE");
  }
};

TEST_F(WebStudentRun, FixedStudentSkipsTheRosterAndSeesOnlyHerMarks) {
  AddRecord(Padded("Aiko"), "01", "2026.04.03", "09:00:00", "xxx");
  AddRecord(Padded("Ken"), "01", "2026.03.01", "12:00:00", "ooo");
  setenv("PAVO_STUDENT", "Ken", 1);
  auto r = Run("2026-05-06 07:08:09",
      kCloseDescription + "dump menu\nRET\n" + kRight1 + kRight2 + kRight3 + "RET\ndump after\n");
  auto menu = r.Dump("menu");
  EXPECT_EQ(FindRow(menu, "生徒名簿一覧"), -1) << Joined(menu);
  EXPECT_GE(FindRow(menu, "  1｜(◎) テスト：三つの単語"), 0)
      << "Ken's mark, not Aiko's: " << Joined(menu);
  auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Name(), Padded("Aiko"));
  EXPECT_EQ(records[1].Name(), Padded("Ken"));
  EXPECT_EQ(records[2].Name(), Padded("Ken"));
  EXPECT_EQ(records[2].Results().substr(0, 3), "ooo");
}

TEST_F(WebStudentRun, NameWithoutShiftJisFormOrTooLongEndsTheProgramBeforeAnyRoster) {
  for (const char* name : {"\xF0\x9F\x98\x80", "a name that is longer than thirty bytes"}) {
    setenv("PAVO_STUDENT", name, 1);
    auto r = Run("2026-05-06 07:08:09", kCloseDescription + "dump roster\n");
    EXPECT_NE(r.exitStatus, 0) << name;
    EXPECT_TRUE(r.Dump("roster").empty()) << name;
  }
}

TEST_F(WebStudentRun, DeletingInAWebSessionIsRefusedAndKeepsEveryRecord) {
  AddRecord(Padded("Aiko"), "01", "2026.04.03", "09:00:00", "o");
  setenv("PAVO_ROSTER_DELETE", "no", 1);
  auto r =
      Run("2026-05-06 07:08:09", kCloseDescription + "DOWN\nRET\ndump refused\nRET\ndump roster\n");
  EXPECT_GE(FindRow(r.Dump("refused"), "削除は先生に頼んで下さい"), 0) << Joined(r.Dump("refused"));
  EXPECT_GE(FindRow(r.Dump("roster"), "1 名登録されています"), 0);
  ASSERT_EQ(Records().size(), 1u);
}

TEST_F(GradeRun, F8ShowsTheChartsWithTheKeyLineHiddenAndReturnsToTheMenu) {
  AddRecord(Padded("Taro"), "01", "2026.05.01", "10:00:00", "oox");
  auto r = Run("2026-05-06 07:08:09", kCloseDescription +
                                          "DOWN\nDOWN\nRET\nF8\ndump latest\nRET\n"
                                          "dump past\nRET\ndump menu\n");
  auto latest = r.Dump("latest");
  ASSERT_EQ(latest.size(), 25u);
  for (const std::string& row : latest) EXPECT_EQ(row, "") << "text cleared, key line hidden";
  EXPECT_TRUE(fs::exists(r.dumpDir + "/latest.png"));
  EXPECT_GE(FindRow(r.Dump("menu"), "  1｜(○) テスト：三つの単語"), 0) << Joined(r.Dump("menu"));
  EXPECT_NE(r.Dump("menu")[24].find("成 績"), std::string::npos);
}

TEST_F(GradeRun, MissingIndexIsBuiltAgainFromTheTable) {
  AddRecord(Padded("Taro"), "01", "2026.05.01", "10:00:00", "ooo");
  fs::remove(dir_ / "SEITODB.NDX");
  auto r = Run("2026-05-06 07:08:09", kCloseDescription + "DOWN\nDOWN\nRET\ndump menu\n");
  EXPECT_GE(FindRow(r.Dump("menu"), "  1｜(◎) テスト：三つの単語"), 0) << Joined(r.Dump("menu"));
  EXPECT_TRUE(fs::exists(dir_ / "SEITODB.NDX"));
}

TEST_F(GradeRun, GradeFilesNamedInLowerCaseAreTheOnesUsed) {
  AddRecord(Padded("Taro"), "01", "2026.05.01", "10:00:00", "ooo");
  fs::rename(dir_ / "SEITODB.DBF", dir_ / "seitodb.dbf");
  fs::rename(dir_ / "SEITODB.NDX", dir_ / "seitodb.ndx");
  auto r = Run("2026-05-06 07:08:09", kCloseDescription + "DOWN\nDOWN\nRET\ndump menu\n");
  EXPECT_GE(FindRow(r.Dump("menu"), "  1｜(◎) テスト：三つの単語"), 0) << Joined(r.Dump("menu"));
  EXPECT_FALSE(fs::exists(dir_ / "SEITODB.DBF")) << "no second, empty table beside it";
}

TEST_F(GradeRun, DamagedTableEndsWithTheDatabaseErrorReport) {
  drill_test::WriteBytes(dir_ / "SEITODB.DBF", std::string("\x03\x7e\x05\x06garbage", 11));
  auto r = Run("2026-05-06 07:08:09", "dump error\nRET\n");
  EXPECT_EQ(r.exitStatus, 1);
  std::string error = Joined(r.Dump("error"));
  EXPECT_NE(error.find("データベースでエラーが発生しました"), std::string::npos) << error;
  EXPECT_NE(error.find("エラーメッセージ ： ファイルｒｅａｄエラー"), std::string::npos);
  // The platform was stopped: its final screen was presented and the terminal given back.
  EXPECT_FALSE(r.Dump("exit").empty());
}

// Another program's table: fields in capitals and another order, a dBASE date, a field of its
// own, names padded with spaces. Its students are in the roster once each, their marks show,
// and a finished course's record lands in the right fields.
TEST_F(GradeRun, ATableOfAnotherProgramIsUsedThroughItsFieldNames) {
  const foreign_table::Fields fields{{"KEKKA", 'C', 101, 0}, {"CLASS", 'C', 8, 0},
      {"DATE", 'D', 8, 0}, {"ID", 'C', 3, 0}, {"STIME", 'C', 9, 0}, {"ETIME", 'C', 9, 0},
      {"NAME", 'C', 31, 0}};
  foreign_table::MakeTable(dir_ / "SEITODB.DBF", fields,
      {{{"name", "Taro"}, {"id", "01"}, {"date", "20260501"}, {"kekka", "ooo"}, {"class", "2A"}},
          {{"name", "Hanako"}, {"id", "01"}, {"date", "20260502"}, {"kekka", "xxx"}}});
  auto r = Run("2026-05-06 07:08:09", kCloseDescription +
                                          "dump roster\nDOWN\nDOWN\nDOWN\nRET\ndump menu\nRET\n" +
                                          kRight1 + kWrong2 + kRight3 + "RET\ndump after\n");
  std::string roster = Joined(r.Dump("roster"));
  EXPECT_NE(roster.find("2 名登録されています"), std::string::npos) << roster;
  EXPECT_GE(FindRow(r.Dump("roster"), "Hanako                         2026.05.02"), 0) << roster;
  EXPECT_GE(FindRow(r.Dump("roster"), "Taro                           2026.05.01"), 0) << roster;
  EXPECT_GE(FindRow(r.Dump("menu"), "  1｜(◎) テスト：三つの単語"), 0) << Joined(r.Dump("menu"));
  EXPECT_GE(FindRow(r.Dump("after"), "  1｜(○) テスト：三つの単語"), 0) << Joined(r.Dump("after"));

  std::vector<foreign_table::Values> read = foreign_table::ReadByDbfread(dir_ / "SEITODB.DBF");
  ASSERT_EQ(read.size(), 3u);
  foreign_table::Values added = read[2];
  EXPECT_EQ(added["name"], "Taro");
  EXPECT_EQ(added["id"], "01");
  EXPECT_EQ(added["date"], "20260506");
  EXPECT_EQ(added["stime"].substr(0, 5), "07:08");
  EXPECT_EQ(added["kekka"], "oxo");
  EXPECT_EQ(added["class"], "") << "a field of the other program's own is left blank";
  EXPECT_EQ(read[0]["class"], "2A") << "and kept in its records";
}

TEST_F(GradeRun, ATableThatCannotHoldGradesIsRefusedWithItsFieldNamedAndLeftUnchanged) {
  struct Case {
    foreign_table::Fields fields;
    const char* message;
  };
  const Case cases[] = {
      {{{"STUDENT", 'C', 31, 0}, {"ID", 'C', 3, 0}, {"DATE", 'C', 11, 0}, {"STIME", 'C', 9, 0},
           {"ETIME", 'C', 9, 0}, {"KEKKA", 'C', 101, 0}},
          "エラーメッセージ ： 成績ファイルの形式が違う（name フィールドがない）"},
      {{{"NAME", 'N', 10, 0}, {"ID", 'C', 3, 0}, {"DATE", 'C', 11, 0}, {"STIME", 'C', 9, 0},
           {"ETIME", 'C', 9, 0}, {"KEKKA", 'C', 101, 0}},
          "エラーメッセージ ： 成績ファイルの形式が違う（name フィールドの型が合わない）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove(dir_ / "SEITODB.DBF");
    foreign_table::MakeTable(dir_ / "SEITODB.DBF", c.fields, {{{"id", "01"}, {"kekka", "ooo"}}});
    std::string before = testing_support::FileBytes(dir_ / "SEITODB.DBF");
    auto r = Run("2026-05-06 07:08:09", "dump error\nRET\n");
    EXPECT_EQ(r.exitStatus, 1);
    std::string error = Joined(r.Dump("error"));
    EXPECT_NE(error.find("データベースでエラーが発生しました"), std::string::npos) << error;
    EXPECT_GE(FindRow(r.Dump("error"), c.message), 0) << error;
    EXPECT_EQ(testing_support::FileBytes(dir_ / "SEITODB.DBF"), before) << "the table's bytes";
    EXPECT_FALSE(fs::exists(dir_ / "SEITODB.NDX")) << "no index made for it";
  }
}

}  // namespace

#endif  // PAVO_EXAMPLE_COURSES
