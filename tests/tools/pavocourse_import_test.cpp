// Courses kept in a spreadsheet: the CSV reader (RFC 4180 as spreadsheet programs save it), and
// "pavocourse import", which builds from a sheet exactly the course that "pavocourse build"
// builds from the equivalent source and names every bad row by its number.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/pavocourse_run.h"
#include "tools/pavocourse/csv_table.h"
#include "tools/pavocourse/sheet_import.h"

namespace {

namespace fs = std::filesystem;
using namespace pavocourse_test;
using course_tool::CsvRecord;
using course_tool::ParseCsv;
using testing_support::TempDir;

// Strips the records down to their fields, so that a whole table compares in one expectation; the
// row numbers are compared apart, through Rows.
std::vector<std::vector<std::string>> Fields(const course_tool::CsvTable& table) {
  std::vector<std::vector<std::string>> rows;
  for (const CsvRecord& r : table.records) rows.push_back(r.fields);
  return rows;
}

std::vector<int> Rows(const course_tool::CsvTable& table) {
  std::vector<int> rows;
  for (const CsvRecord& r : table.records) rows.push_back(r.row);
  return rows;
}

// The last value of a case holds the numbers the reader gives to the kept records, counted from 1.
// In the text "a", empty, ",,", empty, "b" the three rows between are dropped but still counted,
// so "b" is row 5. A line break inside quotes belongs to its field and adds no row.
TEST(CsvTable, ReadsQuotedFieldsAsSpreadsheetsWriteThem) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> fields;
    std::vector<int> rows;
  } cases[] = {
      {"plain, LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"CR LF, last line without end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"commas, quotes and line breaks in quotes", "\"x, y\",\"say \"\"hi\"\"\",\"1\r\n2\"\r\nz\r\n",
       {{"x, y", "say \"hi\"", "1\r\n2"}, {"z"}}, {1, 2}},
      {"spaces are kept", " a , b \n", {{" a ", " b "}}, {1}},
      {"empty fields", "a,,\n,,c\n", {{"a", "", ""}, {"", "", "c"}}, {1, 2}},
      {"empty rows count but are left out", "a\n\n,,\r\n\r\nb\n", {{"a"}, {"b"}}, {1, 5}},
      {"a quoted line break does not count as a row", "\"1\n2\n3\"\nb\n", {{"1\n2\n3"}, {"b"}}, {1, 2}},
      {"Shift-JIS bytes pass through", pf::Sjis("表,ソ\n"), {{pf::Sjis("表"), pf::Sjis("ソ")}}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = ParseCsv(c.text);
    // 0 stands for a readable table, which is unambiguous because row numbers begin at 1.
    EXPECT_EQ(table.errorRow, 0);
    EXPECT_EQ(Fields(table), c.fields);
    EXPECT_EQ(Rows(table), c.rows);
  }
}

TEST(CsvTable, NamesTheRowOfAMalformedQuote) {
  // The quote opens in row 2 and takes in the rest of the text, so the error carries the number of
  // the row where the field began.
  EXPECT_EQ(ParseCsv("a,b\nc,\"open\nd\n").errorRow, 2);
  // Text after a closing quote and, in the next check, a quote inside a field that began without
  // one are both refused at their own rows.
  EXPECT_EQ(ParseCsv("a\nb\n\"x\"y,z\n").errorRow, 3);
  EXPECT_EQ(ParseCsv("a\nb\"c\n").errorRow, 2);
}

// The same course three times: as a course source, as a Shift-JIS sheet with Japanese column
// names and as a UTF-8 sheet with a byte order mark, English names in another order.
const std::string kSource =
    "4.00\n"
    "次の文を英語に、\"引用\"も。\n"
    "二行目\n"
    "?\n"
    "ヒント一\n"
    "ヒント二\n"
    "@\n"
    "He runs, fast.\n"
    "^\n"
    "He's running.\n"
    "^\n"
    "First line\n"
    "second line\n"
    "#\n"
    "犬\n"
    "@\n"
    "dog\n"
    "#\n";

// The two 別解 columns hold one alternative each. The dog row leaves them and the hint empty, which
// must not produce an empty "^" or "?" part, since the source has none for that question. The
// blank row between the questions adds nothing to the course.
std::string JapaneseSheet() {
  return "問題,解答,別解,別解,ヒント\r\n"
         "\"次の文を英語に、\"\"引用\"\"も。\r\n二行目\",\"He runs, fast.\",He's running.,\"First line\r\nsecond line\",\"ヒント一\r\nヒント二\"\r\n"
         "\r\n"
         "犬,dog,,,\r\n";
}

// The header writes Alternative once with a capital and once without, so column names have to
// match regardless of case. From left to right the two alternatives stand in the order in which
// the source lists them.
std::string EnglishSheet() {
  return "\xEF\xBB\xBF" "Hint,Alternative,Answer,Question,alternative\n"
         "\"ヒント一\nヒント二\",He's running.,\"He runs, fast.\",\"次の文を英語に、\"\"引用\"\"も。\n二行目\",\"First line\nsecond line\"\n"
         ",,dog,犬,\n";
}

class SheetImport : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(SheetImport, ShiftJisAndUtf8SheetsBuildTheCourseOfTheEquivalentSource) {
  WriteBytes(dir_ / "course.txt", kSource);
  ASSERT_EQ(RunPavocourse(dir_.path(), "build course.txt -o SOURCE").status, 0);
  WriteBytes(dir_ / "sjis.csv", pf::Sjis(JapaneseSheet()));
  WriteBytes(dir_ / "utf8.csv", EnglishSheet());
  for (const char* sheet : {"sjis", "utf8"}) {
    SCOPED_TRACE(sheet);
    // No -o is given, so the output takes the base name of the sheet: sjis.csv gives sjis.PV2 and
    // sjis.PT2.
    const ToolRun run = RunPavocourse(dir_.path(), std::string("import ") + sheet + ".csv --type 1");
    ASSERT_EQ(run.status, 0) << run.err;
    // A warning would leave the status at 0 but would show up here.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(dir_ / (std::string(sheet) + ".PV2")), ReadBytes(dir_ / "SOURCE.PV2"));
    EXPECT_EQ(ReadBytes(dir_ / (std::string(sheet) + ".PT2")), ReadBytes(dir_ / "SOURCE.PT2"));
  }
}

TEST_F(SheetImport, BadRowsAreReportedByTheirNumbersAndNothingIsWritten) {
  // One quoted field of 21 lines, Q and twenty more. The question display runs from row 5 to row
  // 24, which is room for 20 lines, so this is one too many; in the sheet it still counts as a
  // single row.
  std::string tall = "\"Q";
  for (int i = 0; i < 20; ++i) tall += "\nline";
  tall += "\"";
  const std::string sheet = "question,answer,hint\n"
                            "fine,a,\n"
                            "no answer,,\n"
                            "\n" +
                            tall + ",a,\n"
                            "\"%m CX\",a,\n"
                            "ends,\"#\",\n"
                            "/@Q odd,a,\n";
  WriteBytes(dir_ / "bad.csv", sheet);
  const ToolRun run = RunPavocourse(dir_.path(), "import bad.csv --type 1 -o OUT");
  // The header is row 1 and the blank row counts as row 4, so the empty answer is in row 3, the
  // tall question in row 5 and the "#" answer in row 7.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.csv:3: the answer is empty"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("bad.csv:7: a line of the answer begins with \"#\""), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "OUT.PV2"));

  // Once the structure is right, the course checks name the rows of their questions.
  const std::string checked = "question,answer\n" + tall + ",a\n\"%m CX\",a\n/@Q odd,a\n";
  // With the structural faults gone the tall question is row 2, "%m CX" row 3 and "/@Q odd" row 4.
  // The last one brings a warning, printed beside the errors.
  WriteBytes(dir_ / "bad.csv", checked);
  const ToolRun built = RunPavocourse(dir_.path(), "import bad.csv --type 1 -o OUT");
  EXPECT_EQ(built.status, 1);
  EXPECT_NE(built.err.find("bad.csv:2: 問題の表示行が２４を越えています"), std::string::npos) << built.err;
  EXPECT_NE(built.err.find("bad.csv:3: 'X'は処理できません"), std::string::npos) << built.err;
  EXPECT_NE(built.err.find("bad.csv:4: warning: \"/@Q\" is no markup code"), std::string::npos) << built.err;
  EXPECT_FALSE(fs::exists(dir_ / "OUT.PV2"));
}

TEST_F(SheetImport, TheHeaderAndTheThreeLineTypesAreChecked) {
  struct Case {
    const char* name;
    std::string sheet;
    int type;
    int status;
    std::string message;
  } cases[] = {
      {"unknown column", "question,answer,comment\nq,a,c\n", 1, 1, "sheet.csv:1: unknown column \"comment\""},
      {"no answer column", "問題,ヒント\nq,h\n", 1, 1, "sheet.csv:1: the header names no answer (解答) column"},
      {"a column named twice", "question,answer,Question\nq,a,b\n", 1, 1, "is named twice"},
      {"no question row", "question,answer\n", 1, 1, "sheet.csv: the sheet has no question row"},
      {"unclosed quote", "question,answer\nq,\"a\n", 1, 1, "sheet.csv:2: a quoted field is not closed"},
      {"hint in a spelling course", "question,answer,hint\n兎,rabbit,h\n", 5, 0,
       "sheet.csv:2: warning: a course of type 5 never shows hints"},
      {"alternative in a multiple-choice course", "question,answer,alternative\n兎,うさぎ,ウサギ\n", 2, 0,
       "sheet.csv:2: warning: a course of type 2 has one answer"},
      {"two lines in a missing-letter course", "question,answer\n兎,\"rab\nbit\"\n", 6, 1,
       "sheet.csv:2: a course of type 6 has a question and an answer of one line each"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_ / "sheet.csv", c.sheet);
    const ToolRun run = RunPavocourse(dir_.path(), "import sheet.csv --type " + std::to_string(c.type));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Warnings still let the course be written; a refused sheet must leave no file.
    EXPECT_EQ(fs::exists(dir_ / "sheet.PV2"), c.status == 0);
    // The cases share one directory, so a course left by an accepted case would make the next
    // refused one look as if it had written something.
    fs::remove(dir_ / "sheet.PV2");
  }
}

}  // namespace
