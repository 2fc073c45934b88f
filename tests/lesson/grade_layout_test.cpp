// Grade tables of other dBASE programs: the grade fields found by name in any order and case,
// written and read at the table's own widths and date forms, extra fields left blank; names
// matched with their padding trimmed; tables that cannot hold a grade record refused unchanged.
// What lands in the files is read back with python3-dbfread.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "dbengine/table_file.h"
#include "dbengine/work_area.h"
#include "lesson/grade_layout.h"
#include "lesson/grade_table.h"
#include "lesson/student_roster.h"
#include "platform/sjis.h"
#include "tests/lesson/foreign_table.h"
#include "tests/support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

using foreign_table::Fields;
using foreign_table::MakeTable;
using foreign_table::ReadByDbfread;
using foreign_table::Values;
using testing_support::FileBytes;

cai::GradeRecord Lesson(const std::string& name, const std::string& id, const std::string& date,
    const std::string& results) {
  cai::GradeRecord r;
  r.SetName(name);
  r.SetId(id);
  r.SetDate(date);
  r.SetStartTime("10:11:12");
  r.SetEndTime("10:20:30");
  r.SetResults(results);
  return r;
}

class ForeignTable : public ::testing::Test {
 protected:
  std::string Table() const { return dir_ / "SEITODB.DBF"; }
  std::string Index() const { return dir_ / "SEITODB.NDX"; }
  testing_support::TempDir dir_;
};

const Fields kStandard{{"name", 'C', 31, 0}, {"id", 'C', 3, 0}, {"date", 'C', 11, 0},
    {"stime", 'C', 9, 0}, {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}};

// One layout of another program: its fields, how it stores the date of 2026-05-04, and what
// python3-dbfread reads in each field of the record appended (2027-01-02, "Hanako", "oxo").
struct UsableLayout {
  const char* what;
  Fields fields;
  std::string storedOldDate;
  Values appended;
};

const UsableLayout kUsable[] = {
    {"this system's own layout", kStandard, "2026.05.04",
        {{"name", "Hanako"}, {"id", "01"}, {"date", "2027.01.02"}, {"kekka", "oxo"}}},
    {"the same fields in another order, names in capitals",
        {{"KEKKA", 'C', 101, 0}, {"ETIME", 'C', 9, 0}, {"DATE", 'C', 11, 0}, {"ID", 'C', 3, 0},
            {"STIME", 'C', 9, 0}, {"NAME", 'C', 31, 0}},
        "2026.05.04",
        {{"name", "Hanako"}, {"id", "01"}, {"date", "2027.01.02"}, {"stime", "10:11:12"},
            {"etime", "10:20:30"}, {"kekka", "oxo"}}},
    {"an extra field of its own",
        {{"name", 'C', 31, 0}, {"class", 'C', 10, 0}, {"id", 'C', 3, 0}, {"date", 'C', 11, 0},
            {"stime", 'C', 9, 0}, {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0},
            {"born", 'D', 8, 0}},
        "2026.05.04",
        {{"name", "Hanako"}, {"class", ""}, {"id", "01"}, {"kekka", "oxo"}, {"born", ""}}},
    {"narrower fields (a name of 12 bytes, 2 results)",
        {{"name", 'C', 12, 0}, {"id", 'C', 2, 0}, {"date", 'C', 10, 0}, {"stime", 'C', 8, 0},
            {"etime", 'C', 5, 0}, {"kekka", 'C', 2, 0}},
        "2026.05.04",
        {{"name", "Hanako"}, {"id", "01"}, {"date", "2027.01.02"}, {"etime", "10:20"},
            {"kekka", "ox"}}},
    {"wider fields",
        {{"name", 'C', 60, 0}, {"id", 'C', 4, 0}, {"date", 'C', 12, 0}, {"stime", 'C', 10, 0},
            {"etime", 'C', 10, 0}, {"kekka", 'C', 200, 0}},
        "2026.05.04",
        {{"name", "Hanako"}, {"id", "01"}, {"date", "2027.01.02"}, {"stime", "10:11:12"},
            {"kekka", "oxo"}}},
    {"a dBASE date field (type D)",
        {{"name", 'C', 31, 0}, {"id", 'C', 3, 0}, {"date", 'D', 8, 0}, {"stime", 'C', 9, 0},
            {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}},
        "20260504", {{"name", "Hanako"}, {"date", "20270102"}, {"kekka", "oxo"}}},
    {"a date field of 6 bytes (type D)",
        {{"name", 'C', 31, 0}, {"id", 'C', 3, 0}, {"date", 'D', 6, 0}, {"stime", 'C', 9, 0},
            {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}},
        "260504", {{"name", "Hanako"}, {"date", "270102"}}},
    {"a date field of 6 bytes (type C)",
        {{"name", 'C', 31, 0}, {"id", 'C', 3, 0}, {"date", 'C', 6, 0}, {"stime", 'C', 9, 0},
            {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}},
        "260504", {{"name", "Hanako"}, {"date", "270102"}}},
};

// Each layout: the record of another program (padded with spaces, no zero bytes) is found and
// read as the record image gives it; a new record lands in the right fields; the sixth record
// of a course removes the oldest.
TEST_F(ForeignTable, EachUsableLayoutIsReadAndWrittenThroughItsFieldNames) {
  for (const UsableLayout& layout : kUsable) {
    SCOPED_TRACE(layout.what);
    fs::remove(Table());
    fs::remove(Index());
    MakeTable(Table(), layout.fields,
        {{{"name", "Hanako"}, {"id", "01"}, {"date", layout.storedOldDate}, {"stime", "09:00:00"},
            {"kekka", "oo"}}});
    DbArea* area = cai::GradeOpenTable(Table(), Index());
    ASSERT_NE(area, nullptr);
    std::vector<cai::GradeRecord> old = cai::GradeOfCourse(area, "Hanako", "01");
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].Name(), "Hanako" + std::string(24, ' '));
    EXPECT_EQ(old[0].Date(), "2026.05.04");
    EXPECT_EQ(old[0].StartTime(), "09:00:00");
    EXPECT_EQ(old[0].Results().substr(0, 3), "oo ");

    cai::GradeAppend(area, Lesson("Hanako", "01", "2027.01.02", "oxo"));
    for (int day = 3; day <= 7; ++day)
      cai::GradeAppend(area, Lesson("Hanako", "01", "2027.01.0" + std::to_string(day), "o"));
    std::vector<cai::GradeRecord> kept = cai::GradeOfCourse(area, "Hanako", "01");
    ASSERT_EQ(kept.size(), 5u) << "the two oldest removed";
    EXPECT_EQ(kept.front().Date(), "2027.01.03");
    DbClose(area);

    // The limit has removed the record of 2027-01-02 by now: appended alone to an empty table of
    // the layout, its fields are read back by python3-dbfread.
    fs::remove(Table());
    fs::remove(Index());
    MakeTable(Table(), layout.fields, {});
    area = cai::GradeOpenTable(Table(), Index());
    ASSERT_NE(area, nullptr);
    cai::GradeAppend(area, Lesson("Hanako", "01", "2027.01.02", "oxo"));
    DbClose(area);
    std::vector<Values> read = ReadByDbfread(Table());
    ASSERT_EQ(read.size(), 1u);
    for (const auto& [field, text] : layout.appended) EXPECT_EQ(read[0][field], text) << field;
  }
}

// The name, id and results fields of the same record in another order than the image's: the
// whole record must not land in one field.
TEST_F(ForeignTable, ARecordOfFieldsInAnotherOrderKeepsEachFieldApart) {
  MakeTable(Table(), kUsable[1].fields, {});
  DbArea* area = cai::GradeOpenTable(Table(), Index());
  ASSERT_NE(area, nullptr);
  cai::GradeAppend(area, Lesson("Jiro", "07", "2027.01.02", "xxo"));
  DbClose(area);
  std::vector<Values> read = ReadByDbfread(Table());
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], (Values{{"kekka", "xxo"}, {"etime", "10:20:30"}, {"date", "2027.01.02"},
                         {"id", "07"}, {"stime", "10:11:12"}, {"name", "Jiro"}}));
}

// The offset of the first record in a table file: header bytes 8-9.
size_t FirstRecordOffset(const std::string& bytes) {
  return static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
}

TEST_F(ForeignTable, ATableThisSystemCreatesHoldsTheRecordImageByteForByte) {
  DbArea* area = cai::GradeOpenTable(Table(), Index());
  ASSERT_NE(area, nullptr);
  cai::GradeRecord lesson = Lesson(pf::Sjis("山田"), "03", "2027.01.02", "oxxo");
  cai::GradeAppend(area, lesson);
  DbClose(area);
  std::string bytes = FileBytes(Table());
  ASSERT_GT(bytes.size(), 32u);
  std::string image(lesson.Bytes().begin(), lesson.Bytes().end());
  EXPECT_EQ(bytes.substr(FirstRecordOffset(bytes) + 1, image.size()), image);
}

TEST_F(ForeignTable, TextIsCutAtItsFieldsWidthOnACharacterBoundary) {
  MakeTable(Table(),
      {{"name", 'C', 7, 0}, {"id", 'C', 3, 0}, {"date", 'C', 11, 0}, {"stime", 'C', 9, 0},
          {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}},
      {});
  DbArea* area = cai::GradeOpenTable(Table(), Index());
  ASSERT_NE(area, nullptr);
  std::string name = pf::Sjis("山田花子");  // 8 bytes: the fourth character does not fit
  cai::GradeAppend(area, Lesson(name, "01", "2027.01.02", "o"));
  std::vector<cai::GradeRecord> found = cai::GradeOfCourse(area, name, "01");
  DbClose(area);
  ASSERT_EQ(found.size(), 1u) << "the student's record is found by the name as the table cut it";
  EXPECT_EQ(found[0].Name(), pf::Sjis("山田花") + std::string(24, ' '));
  std::string bytes = FileBytes(Table());
  ASSERT_GT(bytes.size(), 32u);
  EXPECT_EQ(bytes.substr(FirstRecordOffset(bytes) + 1, 7), pf::Sjis("山田花") + " ")
      << "after the deletion flag";
}

// Records of one student padded with spaces, with zero bytes and in this system's form are all
// the student's; a student whose name only begins the same is another.
TEST_F(ForeignTable, NamesMatchWithTheirPaddingTrimmed) {
  std::string zeroPadded = "Taro" + std::string(27, '\0');
  std::string spacePadded = "Taro" + std::string(27, ' ');
  MakeTable(Table(), kStandard,
      {{{"name", spacePadded}, {"id", "01"}, {"date", "2026.05.01"}, {"kekka", "o"}},
          {{"name", zeroPadded}, {"id", "01"}, {"date", "2026.05.02"}, {"kekka", "x"}},
          {{"name", "Taroko"}, {"id", "01"}, {"date", "2026.05.03"}, {"kekka", "o"}}});
  DbArea* area = cai::GradeOpenTable(Table(), Index());
  ASSERT_NE(area, nullptr);
  cai::GradeAppend(area, Lesson("Taro", "01", "2026.05.04", "oo"));
  std::vector<cai::GradeRecord> taro =
      cai::GradeOfCourse(area, "Taro" + std::string(26, ' '), "01");
  ASSERT_EQ(taro.size(), 3u);
  EXPECT_EQ(taro[0].Date(), "2026.05.01");
  EXPECT_EQ(taro[1].Date(), "2026.05.02");
  EXPECT_EQ(taro[2].Date(), "2026.05.04");

  std::vector<std::string> roster = cai::RosterStudentLines(area);
  ASSERT_EQ(roster.size(), 2u) << "one line for each student";
  EXPECT_EQ(roster[0], "Taro" + std::string(26, ' ') + " 2026.05.04 10:11:12");
  EXPECT_EQ(roster[1].substr(0, 6), "Taroko");

  // Three more: the five-record limit counts every padding and removes the oldest of them.
  for (int day = 5; day <= 7; ++day)
    cai::GradeAppend(area, Lesson("Taro", "01", "2026.05.0" + std::to_string(day), "o"));
  taro = cai::GradeOfCourse(area, "Taro", "01");
  ASSERT_EQ(taro.size(), 5u);
  EXPECT_EQ(taro.front().Date(), "2026.05.02");

  EXPECT_EQ(cai::GradeRemoveStudent(area, "Taro"), 5);
  EXPECT_TRUE(cai::GradeOfCourse(area, "Taro", "01").empty());
  EXPECT_EQ(cai::GradeOfCourse(area, "Taroko", "01").size(), 1u);
  DbClose(area);
}

// What cannot hold a grade record: refused with the field named, the files left as they were.
TEST_F(ForeignTable, TablesThatCannotHoldAGradeRecordAreRefusedUnchanged) {
  struct Refused {
    const char* what;
    Fields fields;
    std::string field;
    bool missing;
  };
  const Refused cases[] = {
      {"no name field",
          {{"student", 'C', 31, 0}, {"id", 'C', 3, 0}, {"date", 'C', 11, 0}, {"stime", 'C', 9, 0},
              {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}},
          "name", true},
      {"a numeric name",
          {{"name", 'N', 10, 0}, {"id", 'C', 3, 0}, {"date", 'C', 11, 0}, {"stime", 'C', 9, 0},
              {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}},
          "name", false},
      {"no results field",
          {{"name", 'C', 31, 0}, {"id", 'C', 3, 0}, {"date", 'C', 11, 0}, {"stime", 'C', 9, 0},
              {"etime", 'C', 9, 0}},
          "kekka", true},
      {"a numeric course number",
          {{"name", 'C', 31, 0}, {"id", 'N', 3, 0}, {"date", 'C', 11, 0}, {"stime", 'C', 9, 0},
              {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}},
          "id", false},
      {"a logical date",
          {{"name", 'C', 31, 0}, {"id", 'C', 3, 0}, {"date", 'L', 1, 0}, {"stime", 'C', 9, 0},
              {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}},
          "date", false},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Table());
    fs::remove(Index());
    MakeTable(Table(), c.fields, {{{"id", "01"}, {"stime", "09:00:00"}}});
    std::string before = FileBytes(Table());
    cai::GradeLayoutProblem problem;
    EXPECT_EQ(cai::GradeOpenTable(Table(), Index(), &problem), nullptr);
    EXPECT_EQ(problem.field, c.field);
    EXPECT_EQ(problem.missing, c.missing);
    std::string message = pf::SjisToUtf8(cai::GradeLayoutMessage(problem));
    std::string reason = c.missing ? "フィールドがない" : "フィールドの型が合わない";
    EXPECT_EQ(message, "成績ファイルの形式が違う（" + c.field + " " + reason + "）");
    EXPECT_EQ(FileBytes(Table()), before) << "the table's bytes";
    EXPECT_FALSE(fs::exists(Index())) << "no index made for it";
  }
}

}  // namespace
