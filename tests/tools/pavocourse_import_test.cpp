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
#include "text/utf8.h"
#include "textfile/csv_text.h"
#include "tools/pavocourse/sheet_import.h"

namespace {

namespace fs = std::filesystem;
using namespace pavocourse_test;
using csv::Record;
using testing_support::TempDir;

std::vector<std::vector<std::string>> Fields(const csv::Table& table) {
  std::vector<std::vector<std::string>> rows;
  for (const Record& r : table.records) rows.push_back(r.fields);
  return rows;
}

std::vector<int> Rows(const csv::Table& table) {
  std::vector<int> rows;
  for (const Record& r : table.records) rows.push_back(r.row);
  return rows;
}

TEST(CsvTable, ReadsQuotedFieldsAsSpreadsheetsWriteThem) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> fields;
    std::vector<int> rows;
  } cases[] = {
      {"plain, LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"CR LF, last line without end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"commas, quotes and line breaks in quotes",
          "\"x, y\",\"say \"\"hi\"\"\",\"1\r\n2\"\r\nz\r\n",
          {{"x, y", "say \"hi\"", "1\r\n2"}, {"z"}}, {1, 2}},
      {"spaces are kept", " a , b \n", {{" a ", " b "}}, {1}},
      {"empty fields", "a,,\n,,c\n", {{"a", "", ""}, {"", "", "c"}}, {1, 2}},
      {"empty rows count but are left out", "a\n\n,,\r\n\r\nb\n", {{"a"}, {"b"}}, {1, 5}},
      {"a quoted line break does not count as a row", "\"1\n2\n3\"\nb\n", {{"1\n2\n3"}, {"b"}},
          {1, 2}},
      {"Shift-JIS bytes pass through", pf::Sjis("表,ソ\n"), {{pf::Sjis("表"), pf::Sjis("ソ")}},
          {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = csv::Parse(c.text);
    EXPECT_EQ(table.errorRow, 0);
    EXPECT_EQ(Fields(table), c.fields);
    EXPECT_EQ(Rows(table), c.rows);
  }
}

TEST(CsvTable, ASheetSavedAsTextPartsItsFieldsByTabs) {
  struct Case {
    std::string text;
    char separator;
  } cases[] = {
      {"a,b\nc\td\n", ','},
      {"a\tb\nc,d\n", '\t'},
      {"a\tb,c\n", ','},
      {"a\n", ','},
      {"", ','},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(csv::FieldSeparatorOf(c.text), c.separator);
  }
  const auto table = csv::Parse("a\t\"b\tc, d\"\n1\t2\n", '\t');
  EXPECT_EQ(Fields(table), (std::vector<std::vector<std::string>>{{"a", "b\tc, d"}, {"1", "2"}}));
}

TEST(CsvTable, NamesTheRowOfAMalformedQuote) {
  EXPECT_EQ(csv::Parse("a,b\nc,\"open\nd\n").errorRow, 2);
  EXPECT_EQ(csv::Parse("a\nb\n\"x\"y,z\n").errorRow, 3);
  EXPECT_EQ(csv::Parse("a\nb\"c\n").errorRow, 2);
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

std::string JapaneseSheet() {
  return "問題,解答,別解,別解,ヒント\r\n"
         "\"次の文を英語に、\"\"引用\"\"も。\r\n二行目\",\"He runs, fast.\",He's running.,\"First "
         "line\r\nsecond line\",\"ヒント一\r\nヒント二\"\r\n"
         "\r\n"
         "犬,dog,,,\r\n";
}

std::string EnglishSheet() {
  return "\xEF\xBB\xBF"
         "Hint,Alternative,Answer,Question,alternative\n"
         "\"ヒント一\nヒント二\",He's running.,\"He runs, "
         "fast.\",\"次の文を英語に、\"\"引用\"\"も。\n二行目\",\"First line\nsecond line\"\n"
         ",,dog,犬,\n";
}

class SheetImport : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(SheetImport, ShiftJisAndUtf8SheetsBuildTheCourseOfTheEquivalentSource) {
  WriteBytes(dir_ / "course.txt", kSource);
  ASSERT_EQ(RunPavocourse(dir_.Path(), "build course.txt -o SOURCE").status, 0);
  WriteBytes(dir_ / "sjis.csv", pf::Sjis(JapaneseSheet()));
  WriteBytes(dir_ / "utf8.csv", EnglishSheet());
  for (const char* sheet : {"sjis", "utf8"}) {
    SCOPED_TRACE(sheet);
    const ToolRun run =
        RunPavocourse(dir_.Path(), std::string("import ") + sheet + ".csv --type 1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(dir_ / (std::string(sheet) + ".PV2")), ReadBytes(dir_ / "SOURCE.PV2"));
    EXPECT_EQ(ReadBytes(dir_ / (std::string(sheet) + ".PT2")), ReadBytes(dir_ / "SOURCE.PT2"));
  }
}

TEST_F(SheetImport, BadRowsAreReportedByTheirNumbersAndNothingIsWritten) {
  std::string tall = "\"Q";
  for (int i = 0; i < 20; ++i) tall += "\nline";
  tall += "\"";
  const std::string sheet =
      "question,answer,hint\n"
      "fine,a,\n"
      "no answer,,\n"
      "\n" +
      tall +
      ",a,\n"
      "\"%m CX\",a,\n"
      "ends,\"#\",\n"
      "/@Q odd,a,\n";
  WriteBytes(dir_ / "bad.csv", sheet);
  const ToolRun run = RunPavocourse(dir_.Path(), "import bad.csv --type 1 -o OUT");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.csv:3: the answer is empty"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("bad.csv:7: a line of the answer begins with \"#\""), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "OUT.PV2"));

  // Once the structure is right, the course checks name the rows of their questions.
  const std::string checked = "question,answer\n" + tall + ",a\n\"%m CX\",a\n/@Q odd,a\n";
  WriteBytes(dir_ / "bad.csv", checked);
  const ToolRun built = RunPavocourse(dir_.Path(), "import bad.csv --type 1 -o OUT");
  EXPECT_EQ(built.status, 1);
  EXPECT_NE(built.err.find("bad.csv:2: 問題の表示行が２４を越えています"), std::string::npos)
      << built.err;
  EXPECT_NE(built.err.find("bad.csv:3: 'X'は処理できません"), std::string::npos) << built.err;
  EXPECT_NE(built.err.find("bad.csv:4: warning: \"/@Q\" is no markup code"), std::string::npos)
      << built.err;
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
      {"unknown column", "question,answer,comment\nq,a,c\n", 1, 0,
          "sheet.csv:1: warning: the column \"comment\" is no column of a course; it is ignored\n"
          "sheet.PV2, sheet.PT2"},
      {"an unknown column is named once, its cells ignored",
          "番号,問題,解答\n1,q,a\n2,\"r\",\"#\"\n", 1, 1,
          "sheet.csv:1: warning: the column \"番号\" is no column of a course; it is ignored\n"
          "sheet.csv:3: a line of the answer begins with \"#\""},
      {"header cells with spaces", "\" question\t\",解答　\nq,a\n", 1, 0, "sheet.PV2, sheet.PT2"},
      {"a header that is all spaces names no column", "question,answer,　\nq,a,x\n", 1, 1,
          "sheet.csv:2: a cell stands in a column without a name"},
      {"no answer column", "問題,ヒント\nq,h\n", 1, 1,
          "sheet.csv:1: the header names no answer (解答) column"},
      {"a column named twice", "question,answer,Question\nq,a,b\n", 1, 1, "is named twice"},
      {"no question row", "question,answer\n", 1, 1, "sheet.csv: the sheet has no question row"},
      {"unclosed quote", "question,answer\nq,\"a\n", 1, 1,
          "sheet.csv:2: a quoted field is not closed"},
      {"hint in a spelling course", "question,answer,hint\n兎,rabbit,h\n", 5, 0,
          "sheet.csv:2: warning: a course of type 5 never shows hints"},
      {"alternative in a multiple-choice course", "question,answer,alternative\n兎,うさぎ,ウサギ\n",
          2, 0, "sheet.csv:2: warning: a course of type 2 has one answer"},
      {"two lines in a missing-letter course", "question,answer\n兎,\"rab\nbit\"\n", 6, 1,
          "sheet.csv:2: a course of type 6 has a question and an answer of one line each"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_ / "sheet.csv", c.sheet);
    const ToolRun run =
        RunPavocourse(dir_.Path(), "import sheet.csv --type " + std::to_string(c.type));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((run.err + run.out).find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(fs::exists(dir_ / "sheet.PV2"), c.status == 0);
    fs::remove(dir_ / "sheet.PV2");
  }
}

// Spaces around cells, which no student could see or type, are taken off every cell, and the
// sheet says so once; what remains is checked as any course.
TEST_F(SheetImport, SpacesAroundCellsAreTrimmedAndNamedOnce) {
  WriteBytes(dir_ / "course.txt", "4.00\nQ one\n@\nanswer\n^\nother\n#\nQ two\n@\nb\n#\n");
  ASSERT_EQ(RunPavocourse(dir_.Path(), "build course.txt -o SOURCE").status, 0);
  const std::string sheet = "question,answer,alternative\n Q one,answer　, other\t\n　Q two　,b,\n";
  for (const bool sjis : {false, true}) {
    SCOPED_TRACE(sjis ? "Shift-JIS" : "UTF-8");
    WriteBytes(dir_ / "sheet.csv", sjis ? pf::Sjis(sheet) : sheet);
    const ToolRun run = RunPavocourse(dir_.Path(), "import sheet.csv --type 1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
        "sheet.csv:2: warning: spaces (ASCII or full-width) at the start or end of a cell are "
        "removed, "
        "here and in every further cell that has them\n");
    EXPECT_EQ(ReadBytes(dir_ / "sheet.PV2"), ReadBytes(dir_ / "SOURCE.PV2"));
    EXPECT_EQ(RunPavocourse(dir_.Path(), "import sheet.csv --type 1 --strict -o STRICT").status, 1);
  }
  // "メ@" is 83 81 40 in Shift-JIS: its last two bytes are those of a full-width space, yet no
  // space ends the cell.
  WriteBytes(dir_ / "sheet.csv", pf::Sjis("question,answer\nq,メ@\n"));
  const ToolRun run = RunPavocourse(dir_.Path(), "import sheet.csv --type 1");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(RunPavocourse(dir_.Path(), "unpack sheet.PV2").out, "4.00\nq\n@\nメ@\n#\n");
}

// A sheet saved as UTF-16 "Unicode text" (either byte order, with its byte order mark, fields
// parted by tabs or commas) builds the same course; one without its mark is refused plainly.
TEST_F(SheetImport, Utf16SheetsAreReadAndOnesWithoutTheirMarkRefused) {
  WriteBytes(dir_ / "course.txt", kSource);
  ASSERT_EQ(RunPavocourse(dir_.Path(), "build course.txt -o SOURCE").status, 0);
  const auto utf16 = [](const std::string& utf8, bool littleEndian) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (size_t i = 0; i < utf8.size();) {
      const text::Utf8Char piece = text::FirstUtf8Char(std::string_view(utf8).substr(i));
      const char32_t c = piece.codePoint;
      i += piece.length;
      std::vector<char16_t> units;
      if (c >= 0x10000)
        units = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
            static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
      else
        units = {static_cast<char16_t>(c)};
      for (char16_t u : units) {
        const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
      }
    }
    return bytes;
  };
  const std::string header = "問題\t解答\t別解\t別解\tヒント";
  const std::string firstRow =
      "\"次の文を英語に、\"\"引用\"\"も。\r\n二行目\"\t\"He runs, fast.\"\tHe's running.\t\"First "
      "line\r\nsecond line\"\t\"ヒント一\r\nヒント二\"";
  const std::string tabSheet = header + "\r\n" + firstRow + "\r\n\r\n犬\tdog\t\t\t\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"little-endian, commas", utf16(JapaneseSheet(), true)},
      {"big-endian, commas", utf16(JapaneseSheet(), false)},
      {"little-endian, tabs", utf16(tabSheet, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_ / "u16.csv", c.bytes);
    const ToolRun run = RunPavocourse(dir_.Path(), "import u16.csv --type 1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(dir_ / "u16.PV2"), ReadBytes(dir_ / "SOURCE.PV2"));
    fs::remove(dir_ / "u16.PV2");
  }
  struct Refusal {
    const char* name;
    std::string bytes, message;
  } refusals[] = {
      {"without its mark", utf16(JapaneseSheet(), true).substr(2),
          "u16.csv: the sheet holds zero bytes: it seems to be UTF-16"},
      {"cut inside a code unit", utf16(JapaneseSheet(), true) + "x",
          "u16.csv: the sheet is UTF-16"},
      {"a lone surrogate",
          utf16("問題,解答\n", true) + std::string("\x00\xD8", 2) + utf16(",a\n", true).substr(2),
          "u16.csv: the sheet is UTF-16"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    WriteBytes(dir_ / "u16.csv", r.bytes);
    const ToolRun run = RunPavocourse(dir_.Path(), "import u16.csv --type 1");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(r.message, 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "u16.PV2"));
  }
}

}  // namespace
