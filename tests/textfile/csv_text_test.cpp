// Comma-separated values: records read from pieces of any size, the line each starts on, the
// errors of misplaced and unclosed quotes, the byte order mark, and fields written so that they
// read back as they were.
#include "textfile/csv_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Error = csv::Reader::Error;

struct Read {
  std::vector<csv::Record> records;
  Error error = Error::kNone;
  size_t errorLine = 0;
};

// The text fed in pieces of `piece` bytes.
Read InPieces(const std::string& text, size_t piece) {
  csv::Reader reader;
  Read read;
  for (size_t at = 0; at < text.size(); at += piece)
    reader.Feed(std::string_view(text).substr(at, piece));
  reader.Finish();
  for (csv::Record record; reader.Next(record);) read.records.push_back(record);
  read.error = reader.LastError();
  read.errorLine = reader.ErrorLine();
  return read;
}

std::vector<std::vector<std::string>> FieldsOf(const Read& read) {
  std::vector<std::vector<std::string>> fields;
  for (const csv::Record& record : read.records) fields.push_back(record.fields);
  return fields;
}

TEST(CsvReader, RecordsAndTheirLinesAreTheSameInPiecesOfAnySize) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> fields;
    std::vector<size_t> lines;
  } cases[] = {
      {"LF, CR LF and CR", "a,b\nc\r\nd\re", {{"a", "b"}, {"c"}, {"d"}, {"e"}}, {1, 2, 3, 4}},
      {"an empty line is one empty field", "a\n\nb\r\n\r\n", {{"a"}, {""}, {"b"}, {""}},
          {1, 2, 3, 4}},
      {"quoted line breaks are lines of the text", "\"1\n2\r\n3\",x\ny\n",
          {{"1\n2\r\n3", "x"}, {"y"}}, {1, 4}},
      {"a byte order mark is no data", "\xEF\xBB\xBF\"a\",b\n", {{"a", "b"}}, {1}},
      {"a byte order mark alone", "\xEF\xBB\xBF", {}, {}},
      {"a mark later is data", "x\n\xEF\xBB\xBF", {{"x"}, {"\xEF\xBB\xBF"}}, {1, 2}},
      {"two bytes of a mark are data", "\xEF\xBB", {{"\xEF\xBB"}}, {1}},
      {"nothing", "", {}, {}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 3, 5, 1000}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Read read = InPieces(c.text, piece);
      EXPECT_EQ(read.error, Error::kNone);
      EXPECT_EQ(FieldsOf(read), c.fields);
      std::vector<size_t> lines;
      std::vector<int> rows, expectedRows;
      for (const csv::Record& record : read.records) {
        lines.push_back(record.line);
        rows.push_back(record.row);
        expectedRows.push_back(static_cast<int>(rows.size()));
      }
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(rows, expectedRows);
    }
  }
}

TEST(CsvReader, AMisplacedOrUnclosedQuoteEndsTheRecordsAtTheLineItsRecordStarts) {
  struct Case {
    std::string text;
    size_t recordsBefore;
    Error error;
    size_t line;
  } cases[] = {
      {"a\nb\"c\nd\n", 1, Error::kMisplacedQuote, 2},
      {"a\n\"x\"y,z\n", 1, Error::kMisplacedQuote, 2},
      {"a\n\"x\" ,z\n", 1, Error::kMisplacedQuote, 2},
      {"a\r\n\"1\n2\"\n\"x\"y\n", 2, Error::kMisplacedQuote, 4},
      {"a,b\nc,\"open\nd\n", 1, Error::kUnclosedQuote, 2},
      {"\"open", 0, Error::kUnclosedQuote, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Read read = InPieces(c.text, 2);
    EXPECT_EQ(read.records.size(), c.recordsBefore);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.errorLine, c.line);
  }
}

TEST(CsvReader, AStreamIsReadInPiecesToItsEnd) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "\"row, " + std::to_string(i) + "\",\"a\nb\"\n";
  std::FILE* stream = fmemopen(text.data(), text.size(), "rb");
  ASSERT_NE(stream, nullptr);
  csv::StreamReader reader(stream);
  csv::Record record;
  int count = 0;
  while (reader.Next(record)) {
    ASSERT_EQ(record.fields, (std::vector<std::string>{"row, " + std::to_string(count), "a\nb"}));
    ASSERT_EQ(record.line, static_cast<size_t>(2 * count + 1));
    ++count;
  }
  std::fclose(stream);
  EXPECT_EQ(count, 20000);
  EXPECT_EQ(reader.LastError(), Error::kNone);
}

// Records of every shape read one by one into the same record, the text fed a few bytes at a
// time between them: nothing of a longer or wider record before is left in a shorter one.
TEST(CsvReader, ARecordReadIntoTheOneBeforeKeepsNothingOfIt) {
  const std::string wide = std::string(300, 'w');
  const std::vector<std::vector<std::string>> shapes = {
      {wide, "b", "c", "d"}, {""}, {"x"}, {"", ""}, {"p\nq", wide}, {"short", "", "", "", "e"}};
  std::string text;
  std::vector<std::vector<std::string>> expected;
  std::vector<size_t> expectedLines;
  size_t line = 1;
  for (int round = 0; round < 3; ++round)
    for (const std::vector<std::string>& fields : shapes) {
      text += csv::Row(fields, round == 1 ? "\r\n" : "\n");
      expected.push_back(fields);
      expectedLines.push_back(line);
      line += 1 + (fields.front() == "p\nq");
    }
  csv::Reader reader;
  csv::Record record;
  std::vector<std::vector<std::string>> read;
  std::vector<size_t> lines;
  auto take = [&] {
    while (reader.Next(record)) {
      read.push_back(record.fields);
      lines.push_back(record.line);
      EXPECT_EQ(record.row, static_cast<int>(read.size()));
    }
  };
  for (size_t at = 0; at < text.size(); at += 7) {
    reader.Feed(std::string_view(text).substr(at, 7));
    take();
  }
  reader.Finish();
  take();
  EXPECT_EQ(read, expected);
  EXPECT_EQ(lines, expectedLines);
}

// Random sheets of plain and quoted fields (separators, quotes, CR, LF and blanks inside them),
// rows ended by LF, CR LF or CR, read back in pieces of random sizes: the same fields, and each
// record's line counted from the LFs before it.
TEST(CsvReader, RandomSheetsReadBackAsTheyWereWritten) {
  std::mt19937 random(7);
  const std::string alphabet = "ab ,\"\r\n\t";
  const char* lineEnds[] = {"\n", "\r\n", "\r"};
  for (int sheet = 0; sheet < 200; ++sheet) {
    std::string text;
    std::vector<std::vector<std::string>> expected;
    std::vector<size_t> expectedLines;
    size_t line = 1;
    for (int row = static_cast<int>(random() % 30); row > 0; --row) {
      std::vector<std::string> fields(random() % 4 + 1);
      for (std::string& field : fields)
        for (int n = static_cast<int>(random() % 6); n > 0; --n)
          field += random() % 4 == 0 ? alphabet[random() % alphabet.size()] : 'x';
      const char* end = lineEnds[random() % 3];
      // An empty line ended by LF after a CR is the LF of a CR LF.
      if (fields == std::vector<std::string>{""} && text.ends_with('\r')) end = "\r";
      text += csv::Row(fields, end);
      expected.push_back(fields);
      expectedLines.push_back(line);
      line += 1;
      for (const std::string& field : fields) line += std::count(field.begin(), field.end(), '\n');
    }
    csv::Reader reader;
    for (size_t at = 0; at < text.size();) {
      const size_t piece = random() % 40 + 1;
      reader.Feed(std::string_view(text).substr(at, piece));
      at += piece;
    }
    reader.Finish();
    std::vector<std::vector<std::string>> read;
    std::vector<size_t> lines;
    for (csv::Record record; reader.Next(record);) {
      read.push_back(record.fields);
      lines.push_back(record.line);
    }
    ASSERT_EQ(reader.LastError(), Error::kNone) << text;
    ASSERT_EQ(read, expected) << text;
    ASSERT_EQ(lines, expectedLines) << text;
  }
}

TEST(CsvWriter, FieldsAreQuotedOnlyWhenTheyMustBeAndReadBackAsTheyWere) {
  struct Case {
    std::string field;
    std::string written;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {" spaced ", " spaced "},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"1\r\n2", "\"1\r\n2\""},
      {"cr\r", "\"cr\r\""},
      {"=SUM(A1)", "=SUM(A1)"},
  };
  std::vector<std::string> fields;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(csv::Field(c.field), c.written);
    fields.push_back(c.field);
  }
  const std::string row = csv::Row(fields, "\r\n");
  EXPECT_TRUE(row.ends_with("\"cr\r\",=SUM(A1)\r\n")) << row;
  const Read read = InPieces(row, 7);
  EXPECT_EQ(FieldsOf(read), std::vector<std::vector<std::string>>{fields});
  EXPECT_EQ(csv::Row({"a", "b"}, "\n"), "a,b\n");
}

}  // namespace
