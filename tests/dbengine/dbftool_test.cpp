// The dbftool command: every command on real files, its exit status and its messages.
#include <chrono>
#include <cstring>
#include <fstream>

#include "db_test_support.h"
#include "dbengine/index_check.h"
#include "dbengine/table_sharing.h"

namespace {

class DbfToolTest : public DbTest {
 protected:
  // Runs dbftool with the arguments (and standard input from a file when given).
  int Tool(
      const std::string& arguments, std::string* output = nullptr, const std::string& input = "") {
    std::string command = std::string(DBFTOOL_PATH) + " " + arguments;
    if (!input.empty()) {
      WriteFileBytes(Path("input.csv"), std::vector<uint8_t>(input.begin(), input.end()));
      command += " < " + Path("input.csv");
    }
    return RunCommand(command + " 2>&1", output);
  }

  bool Consistent(const std::string& table, const std::string& index) {
    std::string output;
    return Tool("check " + table + " " + index, &output) == 0 &&
           output.find("consistent") != std::string::npos;
  }
};

TEST_F(DbfToolTest, HelpListsEveryCommandAndBadUseFails) {
  std::string output;
  EXPECT_EQ(Tool("--help", &output), 0);
  for (const char* command : {"info", "dump", "check", "reindex", "append", "remove", "pack"})
    EXPECT_NE(output.find(std::string("  ") + command + " "), std::string::npos) << command;
  EXPECT_EQ(Tool("frobnicate", &output), 1);
  EXPECT_NE(output.find("unknown command"), std::string::npos);
  EXPECT_EQ(Tool("dump", &output), 1);
  EXPECT_EQ(Tool("dump x --bogus", &output), 1);
  EXPECT_EQ(Tool("info " + Path("missing.dbf"), &output), 1);
  EXPECT_NE(output.find("cannot open table"), std::string::npos);
}

// Options stand before or after the operands, with their value joined by "=" or apart; a
// mistake names the option.
TEST_F(DbfToolTest, OptionsAreTakenInEveryPlaceAndForm) {
  std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  std::string apart, joined, before;
  ASSERT_EQ(Tool("dump " + table + " --index " + index + " --csv", &apart), 0);
  ASSERT_EQ(Tool("dump " + table + " --index=" + index + " --csv", &joined), 0);
  ASSERT_EQ(Tool("dump --csv --index " + index + " " + table, &before), 0);
  EXPECT_EQ(joined, apart);
  EXPECT_EQ(before, apart);
  struct Case {
    std::string arguments, message;
  } cases[] = {
      {"dump " + table + " --index", "dbftool: option --index needs a value\n"},
      {"dump " + table + " --csv=yes", "dbftool: option --csv takes no value\n"},
      {"dump " + table + " --unique", "dbftool: unknown option --unique\n"},
      {"check " + table + " " + index + " --wait", "dbftool: option --wait needs a value\n"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(Tool(c.arguments, &output), 1) << c.arguments;
    EXPECT_EQ(output, c.message) << c.arguments;
  }
}

TEST_F(DbfToolTest, InfoShowsHeaderAndFields) {
  std::string output;
  ASSERT_EQ(
      Tool("info " + CopyFixture("score500.dbf") + " --index " + CopyFixture("score500-score.ndx"),
          &output),
      0);
  for (const char* text :
      {"records      500", "header       257 bytes", "record       170 bytes", "fields       7",
          "kekka      C 101", "score      N   5  1", "expression   score", "numeric, 8 bytes"})
    EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
}

TEST_F(DbfToolTest, DumpShowsShiftJisAsUtf8InRecordOrIndexOrder) {
  std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  std::string records, ordered, csv;
  ASSERT_EQ(Tool("dump " + table, &records), 0);
  ASSERT_EQ(Tool("dump " + table + " --index " + index, &ordered), 0);
  ASSERT_EQ(Tool("dump " + table + " --index " + index + " --csv", &csv), 0);
  // Record 1 holds "中村　大輔" (Shift-JIS 92 86 91 BA 81 40 91 E5 95 E3).
  EXPECT_EQ(records.rfind("     1   中村　大輔 | 06 | ", 0), 0u) << records;
  // In index order the first lines are the records 3, 1 and 4 (as the other engine wrote).
  EXPECT_EQ(ordered.rfind("     3 ", 0), 0u) << ordered;
  EXPECT_NE(ordered.find("\n     1 "), std::string::npos);
  EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 8);
  EXPECT_EQ(csv.rfind("name,id,date,stime,etime,kekka,_deleted\n", 0), 0u) << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 9);
}

TEST_F(DbfToolTest, CheckFindsTheFixturesConsistentAndADamagedIndexNot) {
  for (const char* pair : {"grade0", "grade8", "grade500", "grade3000", "del200"})
    EXPECT_TRUE(Consistent(
        CopyFixture(std::string(pair) + ".dbf"), CopyFixture(std::string(pair) + ".ndx")))
        << pair;
  std::string score = CopyFixture("score500.dbf");
  EXPECT_TRUE(Consistent(score, CopyFixture("score500-key.ndx")));
  EXPECT_TRUE(Consistent(score, CopyFixture("score500-score.ndx")));
  // A leaf entry pointing at a record of another key.
  std::vector<uint8_t> bytes = ReadFileBytes(Path("grade8.ndx"));
  std::swap(bytes[512 + 8], bytes[512 + 8 + 64]);
  WriteFileBytes(Path("bad.ndx"), bytes);
  std::string output;
  EXPECT_EQ(Tool("check " + Path("grade8.dbf") + " " + Path("bad.ndx"), &output), 1);
  EXPECT_NE(output.find("NOT consistent"), std::string::npos) << output;
  // An index of another table.
  EXPECT_EQ(Tool("check " + Path("grade8.dbf") + " " + Path("score500-score.ndx"), &output), 1);
}

TEST_F(DbfToolTest, ReindexRebuildsWithTheIndexsOwnOrAGivenExpression) {
  std::string table = CopyFixture("grade500.dbf"), index = CopyFixture("grade500.ndx");
  std::string output;
  ASSERT_EQ(Tool("reindex " + table + " " + index, &output), 0) << output;
  EXPECT_NE(
      output.find("500 keys on \"name+id+date+stime\", 2 runs, 1 merge passes"), std::string::npos)
      << output;
  EXPECT_TRUE(Consistent(table, index));
  ASSERT_EQ(
      Tool("reindex " + table + " " + Path("names.ndx") + " --expr name --unique", &output), 0)
      << output;
  EXPECT_NE(output.find("(unique)"), std::string::npos);
  EXPECT_TRUE(Consistent(table, Path("names.ndx")));
  EXPECT_EQ(Tool("reindex " + table + " " + Path("bad.ndx") + " --expr nosuchfield", &output), 1);
  EXPECT_NE(output.find("DBE_KEYEXPR"), std::string::npos) << output;
  EXPECT_EQ(Tool("reindex " + table + " " + Path("none.ndx"), &output), 1);
}

TEST_F(DbfToolTest, AppendConvertsPadsAndMaintainsEveryIndex) {
  std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  std::string output;
  ASSERT_EQ(Tool("reindex " + table + " " + Path("k.ndx") + " --expr kekka+id", &output), 1)
      << "kekka+id is 104 bytes, too long for a key";
  ASSERT_EQ(Tool("reindex " + table + " " + Path("t.ndx") + " --expr stime", &output), 0);
  std::string csv =
      "山田　花子,03,2026.01.05,09:15:00,09:40:00,ooxo\r\n"
      "\"Smith, \"\"J\"\"\",04,2026.01.06,10:00:00,10:20:00,xx\n";
  ASSERT_EQ(
      Tool("append " + table + " --index " + index + " --index " + Path("t.ndx") + " --zero-end",
          &output, csv),
      0)
      << output;
  EXPECT_NE(output.find("appended 2 records, 10 in the table"), std::string::npos) << output;
  EXPECT_TRUE(Consistent(table, index));
  EXPECT_TRUE(Consistent(table, Path("t.ndx")));
  std::vector<uint8_t> bytes = ReadFileBytes(table);
  const uint8_t* record9 = &bytes[225 + 8 * 165];
  const uint8_t yamada[] = {0x8E, 0x52, 0x93, 0x63, 0x81, 0x40, 0x89, 0xD4, 0x8E, 0x71};
  EXPECT_EQ(std::memcmp(record9 + 1, yamada, sizeof yamada), 0);
  for (int i = 11; i < 31; ++i) EXPECT_EQ(record9[i], ' ') << i;
  EXPECT_EQ(record9[31], 0);
  EXPECT_EQ(std::memcmp(record9 + 32, "03", 3), 0);
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(&bytes[225 + 9 * 165 + 1]), 11), "Smith, \"J\" ");

  // A bad row changes nothing.
  for (const char* bad :
      {"too,few\n", "01234567890123456789012345678901,01,a,b,c,d\n", "\"open,01\n"}) {
    EXPECT_EQ(Tool("append " + table + " --index " + index, &output, bad), 1) << bad;
    EXPECT_EQ(ReadFileBytes(table), bytes) << bad;
  }
}

TEST_F(DbfToolTest, RemoveTakesEveryRecordWithThePrefix) {
  std::string table = CopyFixture("grade500.dbf"), index = CopyFixture("grade500.ndx");
  // A scan of the file: records whose name starts with 中村 (Shift-JIS 92 86 91 BA).
  std::vector<uint8_t> bytes = ReadFileBytes(table);
  const uint8_t nakamura[] = {0x92, 0x86, 0x91, 0xBA};
  int matching = 0;
  for (size_t r = 0; r < 500; ++r)
    matching += std::memcmp(&bytes[225 + r * 165 + 1], nakamura, 4) == 0;
  ASSERT_GT(matching, 0);
  std::string output;
  ASSERT_EQ(Tool("remove " + table + " " + index + " 中村", &output), 0) << output;
  std::string left = std::to_string(500 - matching) + " left";
  EXPECT_NE(
      output.find("removed " + std::to_string(matching) + " records, " + left), std::string::npos)
      << output;
  EXPECT_TRUE(Consistent(table, index));
  ASSERT_EQ(Tool("dump " + table, &output), 0);
  EXPECT_EQ(output.find("中村"), std::string::npos);
  EXPECT_EQ(Tool("remove " + table + " " + index + " 中村", &output), 0);
  EXPECT_NE(output.find("removed 0 records, " + left), std::string::npos) << output;
}

TEST_F(DbfToolTest, PackDropsDeletedRecordsAndRebuildsTheIndexes) {
  std::string table = CopyFixture("del200.dbf"), index = CopyFixture("del200.ndx");
  std::string output;
  ASSERT_EQ(Tool("pack " + table + " --index " + index, &output), 0) << output;
  EXPECT_NE(output.find("160 records kept, 40 removed"), std::string::npos) << output;
  EXPECT_TRUE(Consistent(table, index));
  ASSERT_EQ(Tool("dump " + table, &output), 0);
  EXPECT_EQ(output.find(" * "), std::string::npos);
}

TEST_F(DbfToolTest, ABadExpressionTouchesNoFile) {
  std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  std::vector<uint8_t> before = ReadFileBytes(index);
  std::string output;
  for (const char* expression :
      {"nosuchfield", "name+nope", "kekka+id", "name+", "+name", "name++id", "name+ "}) {
    EXPECT_EQ(Tool("reindex " + table + " " + index + " --expr '" + expression + "'", &output), 1)
        << expression;
    EXPECT_NE(output.find("is unchanged"), std::string::npos) << output;
    EXPECT_NE(output.find("engine error 13 DBE_KEYEXPR"), std::string::npos) << output;
    EXPECT_EQ(ReadFileBytes(index), before) << expression;
    EXPECT_EQ(
        Tool("reindex " + table + " " + Path("new.ndx") + " --expr '" + expression + "'", &output),
        1);
    EXPECT_FALSE(std::filesystem::exists(Path("new.ndx"))) << expression;
  }
  EXPECT_TRUE(Consistent(table, index));
}

TEST_F(DbfToolTest, CsvDumpMarksDeletedRecordsInItsLastColumn) {
  std::string table = CopyFixture("del200.dbf");
  std::string csv;
  ASSERT_EQ(Tool("dump " + table + " --csv", &csv), 0);
  EXPECT_EQ(csv.rfind("name,id,date,stime,etime,kekka,_deleted\n", 0), 0u) << csv.substr(0, 80);
  // The fixture has 40 of its 200 records marked deleted; a file scan says which.
  std::vector<uint8_t> bytes = ReadFileBytes(table);
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = csv.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(csv.substr(start, end - start));
  ASSERT_EQ(lines.size(), 201u);
  int marked = 0;
  for (size_t r = 0; r < 200; ++r) {
    bool deleted = bytes[225 + r * 165] == '*';
    marked += deleted;
    const std::string& line = lines[r + 1];
    EXPECT_EQ(
        deleted ? line.substr(line.size() - 2) : line.substr(line.size() - 1), deleted ? ",*" : ",")
        << "record " << r + 1 << ": " << line;
  }
  EXPECT_EQ(marked, 40);
}

// Rows appended in key order come back from a dump in index order as they went in, quoted
// fields and the machine's own characters included, over the many pieces of a long output.
TEST_F(DbfToolTest, ALongCsvDumpGivesBackTheRowsAppendedInKeyOrder) {
  std::string table = CopyFixture("grade0.dbf"), index = CopyFixture("grade0.ndx");
  const char* const results[] = {"o", "\"a, b\"", "\"say \"\"hi\"\"\"", "○×ｱ", "A\xEF\xB8\x80x"};
  std::string rows, expected = "name,id,date,stime,etime,kekka,_deleted\n";
  for (int i = 0; i < 3000; ++i) {
    char row[128];
    std::snprintf(row, sizeof row, "生徒%05d,%02d,2026.01.05,09:15:00,09:40:00,%s", i, i % 20 + 1,
        results[i % 5]);
    rows += row + std::string("\n");
    expected += row + std::string(",\n");
  }
  std::string output, dump;
  ASSERT_EQ(Tool("append " + table + " --index " + index + " --zero-end", &output, rows), 0)
      << output;
  ASSERT_EQ(Tool("dump " + table + " --index " + index + " --csv", &dump), 0);
  ASSERT_GT(dump.size(), 2 * 65536u);
  EXPECT_EQ(dump, expected);
}

TEST_F(DbfToolTest, RemoveByStudentTakesExactlyThatNameAndKeepsEveryIndex) {
  std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  std::string output;
  ASSERT_EQ(Tool("reindex " + table + " " + Path("t.ndx") + " --expr stime", &output), 0) << output;
  std::string csv =
      "山田,01,2026.01.05,09:15:00,09:40:00,o\n"
      "山田　花子,02,2026.01.05,10:15:00,10:40:00,x\n"
      "山田,03,2026.01.06,11:15:00,11:40:00,oo\n";
  std::string both = " --index " + index + " --index " + Path("t.ndx");
  ASSERT_EQ(Tool("append " + table + both + " --zero-end", &output, csv), 0) << output;

  std::vector<uint8_t> before = ReadFileBytes(table);
  ASSERT_EQ(Tool("remove " + table + " --student 山田" + both + " --dry-run", &output), 0)
      << output;
  EXPECT_NE(output.find("would remove 2 records, 9 left"), std::string::npos) << output;
  EXPECT_NE(output.find("     9   山田 | 01 |"), std::string::npos) << output;
  EXPECT_NE(output.find("    11   山田 | 03 |"), std::string::npos) << output;
  EXPECT_EQ(output.find("花子"), std::string::npos) << output;
  EXPECT_EQ(ReadFileBytes(table), before);

  ASSERT_EQ(Tool("remove " + table + " --student 山田" + both, &output), 0) << output;
  EXPECT_NE(output.find("removed 2 records, 9 left"), std::string::npos) << output;
  EXPECT_TRUE(Consistent(table, index));
  EXPECT_TRUE(Consistent(table, Path("t.ndx")));
  ASSERT_EQ(Tool("dump " + table, &output), 0);
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 9) << output;
  EXPECT_NE(output.find("山田　花子 | 02"), std::string::npos) << output;
  EXPECT_EQ(output.find("山田 |"), std::string::npos) << output;
  EXPECT_EQ(Tool("remove " + table + " --student 山田" + both, &output), 0);
  EXPECT_NE(output.find("removed 0 records, 9 left"), std::string::npos) << output;
}

TEST_F(DbfToolTest, RemoveKeepsTheIndexNamedAsTheTableAndRefusesWhenNoIndexIsKnown) {
  const std::string rows =
      "山田,01,2026.01.05,09:15:00,09:40:00,o\n"
      "山田　花子,02,2026.01.05,10:15:00,10:40:00,x\n"
      "山田,03,2026.01.06,11:15:00,11:40:00,oo\n";
  // The grade table as the drill program names it, its index in other letters; and a table
  // with no index beside it, once with an index on another field named.
  struct Case {
    std::string table, index, options;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"SEITODB.DBF", "seitodb.ndx", " --dry-run", 0, "would remove 2 records, 9 left"},
      {"SEITODB.DBF", "seitodb.ndx", "", 0, "removed 2 records, 9 left"},
      {"plain.dbf", "", "", 1, "name the table's indexes with --index"},
      {"plain.dbf", "stime.ndx", " --index " + Path("stime.ndx"), 0, "removed 2 records, 9 left"},
  };
  for (const Case& c : cases) {
    for (const std::string& name : FilesInDir()) std::filesystem::remove(Path(name));
    std::string table = Path(c.table), output;
    std::filesystem::copy_file(std::string(DB_FIXTURE_DIR) + "/grade8.dbf", table);
    std::filesystem::permissions(
        table, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::string index = c.index.empty() ? "" : Path(c.index);
    std::string expression = c.index == "stime.ndx" ? "stime" : "name+id+date+stime";
    if (!index.empty()) {
      ASSERT_EQ(Tool("reindex " + table + " " + index + " --expr " + expression, &output), 0)
          << output;
    }
    ASSERT_EQ(Tool("append " + table + (index.empty() ? "" : " --index " + index) + " --zero-end",
                  &output, rows),
        0)
        << output;
    std::vector<uint8_t> before = ReadFileBytes(table);
    // Without --index the grade table's own index is found; a named one is used as given.
    EXPECT_EQ(Tool("remove " + table + " --student 山田" + c.options, &output), c.status)
        << c.table << c.options;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    bool removed = std::string(c.says).rfind("removed", 0) == 0;
    if (!removed) {
      EXPECT_EQ(ReadFileBytes(table), before) << c.table << c.options;
    }
    if (!index.empty()) {
      EXPECT_TRUE(Consistent(table, index)) << c.table << c.options;
    }
    ASSERT_EQ(Tool("dump " + table, &output), 0);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), removed ? 9 : 11) << output;
  }
}

TEST_F(DbfToolTest, AFailedAppendPrintsNoSummaryAndExitsOne) {
  std::string table = CopyFixture("grade8.dbf");
  std::string output;
  ASSERT_EQ(
      Tool("reindex " + table + " " + Path("names.ndx") + " --expr name --unique", &output), 0)
      << output;
  // Record 1's student is already in the unique index.
  std::string csv =
      "新人,01,2026.01.05,09:15:00,09:40:00,o\n"
      "中村　大輔,01,2026.01.05,09:15:00,09:40:00,o\n";
  std::vector<uint8_t> before = ReadFileBytes(table);
  EXPECT_EQ(
      Tool("append " + table + " --index " + Path("names.ndx") + " --zero-end", &output, csv), 1);
  EXPECT_NE(output.find("DBE_DUPKEY"), std::string::npos) << output;
  EXPECT_EQ(output.find("appended"), std::string::npos) << output;
  EXPECT_EQ(ReadFileBytes(table), before) << "not even the first row goes in";
}

// A grade row of the student and course, at the given second of a day.
std::string GradeRow(const std::string& student, int second) {
  char row[128];
  std::snprintf(row, sizeof row, "%s,01,2026.01.05,%02d:%02d:%02d,09:40:00,o\n", student.c_str(),
      second / 3600, second / 60 % 60, second % 60);
  return row;
}

TEST_F(DbfToolTest, AnAppendGoesInWholeOrNotAtAllAndNamesTheRowThatStopsIt) {
  std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  std::string output;
  ASSERT_EQ(
      Tool("reindex " + table + " " + Path("names.ndx") + " --expr name --unique", &output), 0)
      << output;
  std::string many;
  for (int i = 0; i < 30000; ++i) many += GradeRow("S" + std::to_string(i), i);
  struct Case {
    std::string input;
    std::string message;  // what the refusal says
  };
  const Case cases[] = {
      {GradeRow("A", 1) + GradeRow("B", 2) + GradeRow("C", 3) + GradeRow("B", 4),
          "row 4 (line 4) repeats the key of row 2 in unique index " + Path("names.ndx")},
      // Record 1 of the fixture holds this student.
      {GradeRow("A", 1) + GradeRow("中村　大輔", 2),
          "row 2 (line 2) has a key that record 1 already holds in unique index " +
              Path("names.ndx")},
      // Far past any point where a batch used to reach the disk on its way.
      {many + GradeRow("S17", 1),
          "row 30001 (line 30001) repeats the key of row 18 in unique index"},
      // Far apart, in a batch whose keys cannot all be held at once: the first repeat by row is
      // named, though another key that sorts before it is repeated too.
      {GradeRow("Z", 1) + GradeRow("A", 2) + many + GradeRow("Z", 3) + GradeRow("A", 4),
          "row 30003 (line 30003) repeats the key of row 1 in unique index " + Path("names.ndx")},
      {GradeRow("A", 1) + GradeRow("B", 2) + GradeRow("A", 3) + GradeRow("A", 4),
          "row 3 (line 3) repeats the key of row 1 in unique index"},
      // Whichever fault comes first in the rows is named.
      {GradeRow("A", 1) + GradeRow("A", 2) + "C,01\n", "row 2 (line 2) repeats the key of row 1"},
      {GradeRow("A", 1) + "C,01\n" + GradeRow("A", 3), "row 2 (line 2) has 2 values for 6 fields"},
      {GradeRow("A", 1) + GradeRow("A", 2) + "\"B,01\n", "row 2 (line 2) repeats the key of row 1"},
      {GradeRow("A", 1) + GradeRow("中村　大輔", 2) + GradeRow("A", 3),
          "row 2 (line 2) has a key that record 1 already holds"},
      {GradeRow("A", 1) + GradeRow("A", 2) + GradeRow("中村　大輔", 3),
          "row 2 (line 2) repeats the key of row 1"},
      {GradeRow("A", 1) + "\"B\nC\",01,2026.01.05,09:15:00,09:40:00,o\n",
          "row 2 (line 2) value \"B\nC\" of field name holds a line break"},
      {GradeRow("A", 1) + GradeRow("B", 2) + "C,01\n", "row 3 (line 3) has 2 values for 6 fields"},
      {GradeRow("A", 1) + "\n" + GradeRow("B", 2), "row 2 (line 2) has 1 value for 6 fields"},
      {"\"A\n\nB\",01,2026.01.05,09:15:00,09:40:00,o\n" + GradeRow("Ω Ж", 2),
          "row 1 (line 1) value \"A\n\nB\" of field name"},
      {GradeRow("A", 1) + GradeRow("B", 2) + GradeRow("한국", 3),
          "row 3 (line 3) value \"한국\" has a character without a Shift-JIS form"},
      {GradeRow("A", 1) + "\"B,01\n", "row 2 (line 2) has a quoted value that is not closed"},
      // A quote is only a quote around a whole value, as spreadsheets and the course tool read it.
      {GradeRow("A", 1) + "B\"x\",01,2026.01.05,09:15:00,09:40:00,o\n",
          "row 2 (line 2) has a quote inside a value that is not quoted"},
      {GradeRow("A", 1) + "\"B\nC\"x,01,2026.01.05,09:15:00,09:40:00,o\n" + GradeRow("D", 3),
          "row 2 (line 2) has a quote inside a value that is not quoted"},
  };
  const std::vector<uint8_t> tableBytes = ReadFileBytes(table), indexBytes = ReadFileBytes(index),
                             namesBytes = ReadFileBytes(Path("names.ndx"));
  std::string both = " --index " + index + " --index " + Path("names.ndx") + " --zero-end";
  for (const Case& c : cases) {
    // The same input gives the same refusal every time, and never a part of the batch.
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(Tool("append " + table + both, &output, c.input), 1) << c.message;
      EXPECT_NE(output.find("dbftool: " + c.message), std::string::npos) << output.substr(0, 2000);
      EXPECT_NE(output.find("no row was added"), std::string::npos) << output.substr(0, 2000);
      EXPECT_EQ(ReadFileBytes(table), tableBytes) << c.message;
      EXPECT_EQ(ReadFileBytes(index), indexBytes) << c.message;
      EXPECT_EQ(ReadFileBytes(Path("names.ndx")), namesBytes) << c.message;
    }
  }
  ASSERT_EQ(Tool("append " + table + both, &output, many), 0) << output.substr(0, 2000);
  EXPECT_NE(output.find("appended 30000 records, 30008 in the table"), std::string::npos) << output;
  EXPECT_TRUE(Consistent(table, index));
  EXPECT_TRUE(Consistent(table, Path("names.ndx")));
}

// With two unique indexes the first fault by row is named, and within a row the indexes are
// checked in the order given, each against its records before the batch's rows.
TEST_F(DbfToolTest, ARowIsCheckedInTheOrderOfItsUniqueIndexes) {
  std::string table = CopyFixture("grade8.dbf");
  std::string output;
  const std::string names = Path("names.ndx"), times = Path("times.ndx");
  ASSERT_EQ(Tool("reindex " + table + " " + names + " --expr name --unique", &output), 0);
  ASSERT_EQ(Tool("reindex " + table + " " + times + " --expr stime --unique", &output), 0);
  const int recordOnesStart = 16 * 3600 + 37 * 60 + 48;  // 16:37:48
  struct Case {
    std::string indexes, input, message;
  };
  const std::string namesFirst = " --index " + names + " --index " + times,
                    timesFirst = " --index " + times + " --index " + names;
  const Case cases[] = {
      {namesFirst + " --header",
          "name,id,date,stime,etime,kekka\n" + GradeRow("A", 1) + GradeRow("B", 2) +
              GradeRow("C", 2) + GradeRow("A", 4),
          "row 3 (line 4) repeats the key of row 2 in unique index " + times},
      {namesFirst, GradeRow("A", 1) + GradeRow("A", 1),
          "row 2 (line 2) repeats the key of row 1 in unique index " + names},
      {timesFirst, GradeRow("A", 1) + GradeRow("A", 1),
          "row 2 (line 2) repeats the key of row 1 in unique index " + times},
      {namesFirst, GradeRow("A", 1) + GradeRow("A", recordOnesStart),
          "row 2 (line 2) repeats the key of row 1 in unique index " + names},
      {timesFirst, GradeRow("A", 1) + GradeRow("A", recordOnesStart),
          "row 2 (line 2) has a key that record 1 already holds in unique index " + times},
  };
  const std::vector<uint8_t> tableBytes = ReadFileBytes(table);
  for (const Case& c : cases) {
    EXPECT_EQ(Tool("append " + table + c.indexes + " --zero-end", &output, c.input), 1);
    EXPECT_NE(output.find("dbftool: " + c.message + "; no row was added"), std::string::npos)
        << c.message << "\n"
        << output;
    const size_t named = output.find("DBE_DUPKEY");
    EXPECT_TRUE(
        named != std::string::npos && output.find("DBE_DUPKEY", named + 1) == std::string::npos)
        << output;
    EXPECT_EQ(ReadFileBytes(table), tableBytes) << c.message;
  }
  // Rows enough for the keys of each index to be read from the spool in several pieces, before
  // the rows themselves are read from it once more.
  std::string rows;
  for (int i = 0; i < 5000; ++i) rows += GradeRow("S" + std::to_string(i), i);
  ASSERT_EQ(Tool("append " + table + namesFirst + " --zero-end", &output, rows), 0) << output;
  EXPECT_NE(output.find("appended 5000 records, 5008 in the table"), std::string::npos) << output;
  EXPECT_TRUE(Consistent(table, names));
  EXPECT_TRUE(Consistent(table, times));
}

TEST_F(DbfToolTest, AppendReadsSpreadsheetCsvAndShowsLongValuesCut) {
  std::string table = CopyFixture("score500.dbf"), index = CopyFixture("score500-score.ndx");
  const std::string bom = "\xEF\xBB\xBF";
  std::string output;
  ASSERT_EQ(Tool("append " + table + " --index " + index + " --header", &output,
                bom + "name,id,date,stime,etime,kekka,score\r\n山田,01,2026.01.05,09:15:00,09:40:"
                      "00,o,12.5\r\n"),
      0)
      << output;
  ASSERT_EQ(Tool("append " + table + " --index " + index, &output,
                bom + "\"\"\"Q\"\"\",02,2026.01.06,09:15:00,09:40:00,x,-3\n"),
      0)
      << output;
  ASSERT_EQ(Tool("dump " + table + " --csv", &output), 0);
  EXPECT_NE(output.find("\n山田,01,2026.01.05,09:15:00,09:40:00,o, 12.5,\n"), std::string::npos)
      << output.substr(output.size() - 300);
  EXPECT_NE(output.find("\n\"\"\"Q\"\"\",02,"), std::string::npos)
      << output.substr(output.size() - 300);
  EXPECT_TRUE(Consistent(table, index));

  const std::vector<uint8_t> before = ReadFileBytes(table);
  struct Case {
    std::string input, message;
  };
  // A 10 MB value of two-byte characters, cut after the 20th.
  std::string huge;
  for (int i = 0; i < 5000000; ++i) huge += "α";
  const Case cases[] = {
      {huge + ",01,a,b,c,d,1\n", "row 1 (line 1) value \"" + huge.substr(0, 40) +
                                     "...\" (10000000 bytes) is longer than field name"},
      {"a,01,a,b,c," + huge + ",1\n", "(10000000 bytes) is longer than field kekka (101 bytes)"},
      {"a,01,a,b,c,d,12x\n", "row 1 (line 1) value \"12x\" is not a number for field score"},
      {"a,01,a,b,c,d,1.2.3\n", "value \"1.2.3\" is not a number for field score"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tool("append " + table + " --index " + index, &output, c.input), 1) << c.message;
    EXPECT_NE(output.find(c.message), std::string::npos) << output.substr(0, 400);
    EXPECT_LT(output.size(), 400u) << "the message shows a part of the value";
    EXPECT_EQ(ReadFileBytes(table), before);
  }
}

// Numbers and dates by their form, each value appended alone to a table of name C10, n N6.2,
// f F8.1 and d D8: the field's bytes when it is taken, the refusal's words when it is not.
TEST_F(DbfToolTest, NumbersAndDatesAreTakenByTheirFormAndLaidOutByTheirType) {
  const DbFieldSpec fields[] = {
      {"name", 'C', 10, 0}, {"n", 'N', 6, 2}, {"f", 'F', 8, 1}, {"d", 'D', 8, 0}};
  const std::string table = Path("values.dbf");
  DbArea* area = DbCreate(table, fields, 4);
  ASSERT_NE(area, nullptr);
  DbClose(area);
  struct Case {
    int field;  // 1 n, 2 f, 3 d
    std::string value;
    std::string stored;  // the field's bytes; empty when the value is refused with `refusal`
    std::string refusal = "";
  };
  const std::string notNumber = "is not a number for field ";
  const Case cases[] = {
      {1, "1", "     1"},
      {1, "+1", "    +1"},
      {1, "-12.5", " -12.5"},
      {1, " 1 ", "    1 "},
      {1, "1.", "    1."},
      {1, ".5", "    .5"},
      {1, "-.5", "   -.5"},
      {1, "", "      "},
      {1, "  ", "      "},
      {1, ".", "", notNumber + "n"},
      {1, "+", "", notNumber + "n"},
      {1, "+.", "", notNumber + "n"},
      {1, "1.2.3", "", notNumber + "n"},
      {1, "1e5", "", notNumber + "n"},
      {1, "1 2", "", notNumber + "n"},
      {1, "+ 1", "", notNumber + "n"},
      {1, "--1", "", notNumber + "n"},
      {1, "0x1", "", notNumber + "n"},
      {1, "12x", "", notNumber + "n"},
      {1, "\t1", "", notNumber + "n"},
      {1, "１", "", notNumber + "n"},
      {1, "1234567", "", "is longer than field n (6 bytes)"},
      {2, "-.5", "-.5     "},
      {2, " 2 ", " 2      "},
      {2, "2.5.", "", notNumber + "f"},
      {3, "20260105", "20260105"},
      {3, "        ", "        "},
      {3, "", "        "},
      {3, "2026010", "", "is not a date (YYYYMMDD) for field d"},
      {3, "2026-1-5", "", "is not a date (YYYYMMDD) for field d"},
      {3, " 2026010", "", "is not a date (YYYYMMDD) for field d"},
      {3, "202601055", "", "is longer than field d (8 bytes)"},
  };
  const size_t offsets[] = {0, 11, 17, 25}, lengths[] = {10, 6, 8, 8};
  size_t records = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field) + " value \"" + c.value + "\"");
    std::string row[] = {"x", "1", "1", "20260101"};
    row[c.field] = c.value;  // no value holds a comma or a quote
    std::string output;
    const std::vector<uint8_t> before = ReadFileBytes(table);
    const int status = Tool(
        "append " + table, &output, row[0] + "," + row[1] + "," + row[2] + "," + row[3] + "\n");
    if (c.stored.empty()) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(
          output.find("row 1 (line 1) value \"" + c.value + "\" " + c.refusal), std::string::npos)
          << output;
      EXPECT_EQ(ReadFileBytes(table), before);
      continue;
    }
    ASSERT_EQ(status, 0) << output;
    ++records;
    const std::vector<uint8_t> bytes = ReadFileBytes(table);
    const size_t at = 161 + (records - 1) * 33 + offsets[c.field];
    ASSERT_GE(bytes.size(), at + lengths[c.field]);
    EXPECT_EQ(std::string(bytes.begin() + at, bytes.begin() + at + lengths[c.field]), c.stored);
  }
}

TEST_F(DbfToolTest, ReadingCommandsWorkOnFilesThatCannotBeWritten) {
  std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  // Immutable files refuse writing even to the superuser, as read-only media do.
  if (RunCommand("chattr +i " + table + " " + index + " 2>/dev/null") != 0)
    GTEST_SKIP() << "chattr +i is not available here: read-only files cannot be made";
  std::string info, dump, check, append;
  int infoStatus = Tool("info " + table + " --index " + index, &info);
  int dumpStatus = Tool("dump " + table + " --index " + index + " --csv", &dump);
  int checkStatus = Tool("check " + table + " " + index, &check);
  int appendStatus = Tool("append " + table + " --index " + index, &append, "a,01,b,c,d,e\n");
  RunCommand("chattr -i " + table + " " + index);
  EXPECT_EQ(infoStatus, 0) << info;
  EXPECT_NE(info.find("records      8"), std::string::npos) << info;
  EXPECT_EQ(dumpStatus, 0) << dump;
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 9) << dump;
  EXPECT_EQ(checkStatus, 0) << check;
  EXPECT_NE(check.find("consistent, 8 entries"), std::string::npos) << check;
  EXPECT_EQ(appendStatus, 1) << append;
  EXPECT_EQ(append.find("appended"), std::string::npos) << append;
  EXPECT_NE(append.find(table + ": permission denied"), std::string::npos) << append;
}

// A new copy (pack, reindex) never parts a file from its other names: a hard-linked file is
// left as it is with a message; through a symbolic link the file it names is replaced, and the
// link stays.
TEST_F(DbfToolTest, AFileWithOtherNamesIsNeverPartedFromThem) {
  struct Case {
    const char* command;  // %T the table, %I the index
    const char* linked;   // "dbf" or "ndx"
    bool symbolic;
  };
  const Case cases[] = {
      {"pack %T --index %I", "dbf", false},
      {"pack %T --index %I", "dbf", true},
      {"reindex %T %I", "ndx", false},
      {"reindex %T %I", "ndx", true},
  };
  for (const Case& c : cases) {
    for (const char* name : {"del200.dbf", "del200.ndx", "other.dbf", "other.ndx"})
      std::filesystem::remove(Path(name));
    std::string table = CopyFixture("del200.dbf"), index = CopyFixture("del200.ndx");
    std::string linkedFile = c.linked == std::string("dbf") ? table : index;
    std::string otherName = Path(std::string("other.") + c.linked);
    if (c.symbolic) {
      std::filesystem::rename(linkedFile, otherName);
      std::filesystem::create_symlink(otherName, linkedFile);
    } else {
      std::filesystem::create_hard_link(linkedFile, otherName);
    }
    std::vector<uint8_t> tableBytes = ReadFileBytes(table), indexBytes = ReadFileBytes(index);
    std::string command = c.command;
    command.replace(command.find("%T"), 2, table);
    command.replace(command.find("%I"), 2, index);
    std::string what = command + (c.symbolic ? " (symbolic link)" : " (hard link)"), output;
    EXPECT_EQ(Tool(command, &output), c.symbolic ? 0 : 1) << what << "\n" << output;
    EXPECT_EQ(ReadFileBytes(otherName), ReadFileBytes(linkedFile))
        << what << ": both names keep one file";
    EXPECT_TRUE(Consistent(table, index)) << what;
    if (c.symbolic) {
      EXPECT_TRUE(std::filesystem::is_symlink(linkedFile)) << what;
      EXPECT_EQ(output.find("other names"), std::string::npos) << output;
      bool tableLinked = c.linked == std::string("dbf");
      ASSERT_EQ(
          Tool("dump " + (tableLinked ? otherName : table + " --index " + otherName), &output), 0);
      EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), tableLinked ? 160 : 200)
          << what << ": what the command made is seen through the file the link names";
      continue;
    }
    EXPECT_NE(output.find(linkedFile + ": it has other names (hard links)"), std::string::npos)
        << output;
    // A write that began stamps the date of the last update (bytes 1-3); nothing else changes.
    std::vector<uint8_t> after = ReadFileBytes(table);
    EXPECT_EQ(after.size(), tableBytes.size()) << what;
    EXPECT_TRUE(std::equal(tableBytes.begin() + 4, tableBytes.end(), after.begin() + 4)) << what;
    EXPECT_EQ(ReadFileBytes(index), indexBytes) << what;
  }
}

// Runs dbftool on copies of grade500 on a disk of `kilobytes` that a filler file has filled,
// in a mount namespace of its own. The output ends with "status N" and "table unchanged" when
// the table's records and fields are the fixture's (the date of the last update, bytes 1-3,
// may be stamped). Empty when no such disk can be made here.
std::string OnAFullDisk(
    const std::string& dir, const std::string& arguments, const std::string& input) {
  std::string disk = dir + "/disk";
  std::filesystem::create_directory(disk);
  std::string fixture = std::string(DB_FIXTURE_DIR) + "/grade500";
  std::ofstream(dir + "/input.csv") << input;
  std::string script = "mount -t tmpfs -o size=400k tmpfs " + disk + " || exit 99; cp " + fixture +
                       ".dbf " + fixture + ".ndx " + disk + "/ && chmod u+w " + disk +
                       "/*; head -c 1M /dev/zero > " + disk + "/fill 2>/dev/null; " + DBFTOOL_PATH +
                       " " + arguments + " < " + dir +
                       "/input.csv 2>&1; echo status $?; cmp -s -i 4 " + fixture + ".dbf " + disk +
                       "/grade500.dbf && echo table unchanged";
  std::string output;
  if (RunCommand("unshare -m sh -c '" + script + "' 2>/dev/null", &output) == 99 || output.empty())
    return "";
  return output;
}

TEST_F(DbfToolTest, AFullDiskIsNamedWithTheFileAndChangesNothing) {
  const std::string table = Path("disk/grade500.dbf"), index = Path("disk/grade500.ndx");
  std::string rows;
  for (int i = 0; i < 3000; ++i)
    rows += "S" + std::to_string(i) + ",01,2026.01.05,09:15:00,09:40:00,o\n";
  struct Case {
    std::string arguments, input, file;
  };
  const Case cases[] = {
      {"reindex " + table + " " + index, "", Path("disk/grade500.")},
      {"pack " + table + " --index " + index, "", table + " (its new copy, written beside it)"},
      {"append " + table + " --index " + index + " --zero-end", rows, Path("disk/grade500.")},
  };
  for (const Case& c : cases) {
    std::string output = OnAFullDisk(dir_, c.arguments, c.input);
    if (output.empty()) GTEST_SKIP() << "no small disk can be mounted here";
    EXPECT_NE(output.find(c.file), std::string::npos) << output;
    EXPECT_NE(output.find(": the disk is full"), std::string::npos) << output;
    EXPECT_NE(output.find("status 1"), std::string::npos) << output;
    EXPECT_NE(output.find("table unchanged"), std::string::npos) << output;
  }
}

TEST_F(DbfToolTest, WaitGivesUpOnATableThatAnotherProgramHolds) {
  std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  std::vector<uint8_t> before = ReadFileBytes(table);
  std::string output;
  DbArea* holder = DbOpen(table, DbOpenMode::kReadWrite);
  ASSERT_NE(holder, nullptr);
  {
    DbLock held(holder, DbLockMode::kExclusive);
    ASSERT_TRUE(held.Held());
    for (const std::string& command : {"dump " + table, "append " + table + " --index " + index}) {
      auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(Tool(command + " --wait 1.5", &output, "a,01,b,c,d,e\n"), 1) << command;
      double waited =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_GE(waited, 1.4) << command;
      EXPECT_LT(waited, 10.0) << command;
      EXPECT_NE(output.find("waiting for another program"), std::string::npos) << output;
      EXPECT_NE(output.find("DBE_LOCKED"), std::string::npos) << output;
      EXPECT_EQ(output.find("appended"), std::string::npos) << output;
    }
  }
  DbClose(holder);
  EXPECT_EQ(ReadFileBytes(table), before);
  EXPECT_EQ(Tool("dump " + table + " --wait 1.5", &output), 0) << output;
  for (const char* bad : {"x", "-1", ""}) {
    EXPECT_EQ(Tool("dump " + table + " --wait '" + bad + "'", &output), 1) << bad;
    EXPECT_NE(output.find("--wait needs a number"), std::string::npos) << output;
  }
}

TEST_F(DbfToolTest, AHeaderCountBeyondTheFileIsReadForTheRecordsThereWithOneWarning) {
  const std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  std::vector<uint8_t> bytes = ReadFileBytes(table);
  for (uint32_t count : {9u, 1000000000u, 0xFFFFFFFFu}) {
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(count >> (8 * i));
    WriteFileBytes(table, bytes);
    struct Case {
      std::string arguments;
      const char* shows;  // a line the output holds
      long lines;         // lines on standard output
    };
    const Case cases[] = {
        {"dump " + table, "     8 ", 8},
        {"dump " + table + " --index " + index + " --csv", "_deleted", 9},
        {"check " + table + " " + index, "consistent, 8 entries for 8 records", 1},
        {"info " + table, "records      8\n", 13},
    };
    for (const Case& c : cases) {
      std::string output, errors;
      // A time limit turns an endless walk into a failure instead of a hung test.
      int status = RunCommand("timeout 60 " + std::string(DBFTOOL_PATH) + " " + c.arguments +
                                  " 2>" + Path("errors.txt"),
          &output);
      std::vector<uint8_t> stderrBytes = ReadFileBytes(Path("errors.txt"));
      errors.assign(stderrBytes.begin(), stderrBytes.end());
      EXPECT_EQ(status, 0) << c.arguments << " " << count << "\n" << errors;
      EXPECT_NE(output.find(c.shows), std::string::npos) << c.arguments << "\n" << output;
      EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), c.lines) << c.arguments << "\n"
                                                                         << output;
      std::string warning =
          "the header counts " + std::to_string(count) + " records, the file holds 8";
      size_t first = errors.find(warning);
      EXPECT_NE(first, std::string::npos) << errors;
      EXPECT_EQ(errors.find(warning, first + 1), std::string::npos) << "warned once\n" << errors;
      EXPECT_EQ(errors.find("DBE_READ"), std::string::npos) << errors;
      EXPECT_EQ(ReadFileBytes(table), bytes) << "a reading command changes nothing";
    }
  }
}

TEST_F(DbfToolTest, WhatTheEngineRepairedIsReported) {
  std::string table = CopyFixture("grade8.dbf"), index = CopyFixture("grade8.ndx");
  // The header counts 7 of the 8 whole records: a write whose header update was cut short.
  std::vector<uint8_t> bytes = ReadFileBytes(table);
  bytes[4] = 7;
  WriteFileBytes(table, bytes);
  std::string output;
  ASSERT_EQ(Tool("dump " + table, &output), 0) << output;
  EXPECT_NE(output.find("dbftool: repair: grade8.dbf: needs a repair"), std::string::npos)
      << output;
  EXPECT_NE(output.find("not made: opened read-only"), std::string::npos) << output;
  EXPECT_EQ(ReadFileBytes(table), bytes) << "a reading command repairs nothing";
  ASSERT_EQ(Tool("pack " + table + " --index " + index, &output), 0) << output;
  EXPECT_NE(
      output.find("dbftool: repair: grade8.dbf: kept 1 whole records past the header's count of 7"),
      std::string::npos)
      << output;
  EXPECT_NE(output.find("dbftool: repair: grade8.ndx: rebuilt"), std::string::npos) << output;
  EXPECT_NE(output.find("packed: 8 records kept"), std::string::npos) << output;
  EXPECT_TRUE(Consistent(table, index));
  ASSERT_EQ(Tool("dump " + table, &output), 0);
  EXPECT_EQ(output.find("repair"), std::string::npos) << output;
}

}  // namespace
