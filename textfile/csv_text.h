// Comma-separated values as spreadsheet programs save and read them (RFC 4180), read with libcsv
// in strict mode (a line without a quote is split at its separators directly, to the same fields)
// and written by the same rules:
//   - records end in CR LF, LF or CR; fields are parted by commas (a sheet saved as "text"
//     parts them by tabs instead, with the same quoting);
//   - a field in double quotes may hold separators, line breaks and quotes (doubled); a quote
//     anywhere else (inside an unquoted field, after a closing quote) is an error;
//   - spaces around fields are kept; an empty line is a row of one empty field;
//   - a UTF-8 byte order mark before the first record (as "CSV UTF-8" is saved) is no data.
// Bytes are taken as they are, so UTF-8 and Shift-JIS alike pass through (no Shift-JIS byte is a
// comma, a tab, a quote or a line end). Written fields are quoted only when they hold a comma,
// a quote or a line break.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

struct Record {
  int row = 0;      // the record's number, from 1 (empty lines count as records)
  size_t line = 0;  // the line of the text it starts on, from 1 (a quoted line break is a line)
  std::vector<std::string> fields;
};

// Reads records from text given in pieces of any size, so that a long input never has to be
// held whole.
class Reader {
 public:
  explicit Reader(char separator = ',');
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next piece of the text; nothing more is read after an error.
  void Feed(std::string_view bytes);
  // The end of the text: the last record needs no line end, a quoted field must be closed.
  void Finish();
  // The next whole record read so far; false when there is none (yet). The record given is
  // replaced; its strings are kept for records still to be read, so that reading record after
  // record into the same one allocates nothing once the strings are long enough.
  bool Next(Record& record);

  enum class Error { kNone, kMisplacedQuote, kUnclosedQuote };
  Error LastError() const { return error_; }
  // Where the record with the error starts.
  int ErrorRow() const { return row_; }
  size_t ErrorLine() const { return line_; }

 private:
  static void TakeField(void* text, size_t length, void* self);  // libcsv's callbacks
  static void EndRecord(int end, void* self);
  void AddField(const char* text, size_t length);
  void EndRow(int end);
  void Parse(std::string_view bytes);
  void SplitLine(std::string_view line, char end);
  void ParseWithLibcsv(std::string_view bytes);
  void ReuseTakenRecords();

  struct Parser;
  std::unique_ptr<Parser> parser_;
  char separator_;
  bool inRecord_ = false;  // libcsv holds a part of a record
  size_t rowEnds_ = 0;     // line ends that ended a row, or the LF of a CR LF
  std::string start_;  // the first bytes, held until it is known whether they are a byte order mark
  bool started_ = false;
  Record current_;  // the record being read: its first fieldCount_ fields are taken
  size_t fieldCount_ = 0;
  size_t breaksInFields_ = 0;  // quoted line breaks in them
  std::vector<Record> ready_;  // read and not yet taken from readyTaken_ to readyCount_
  size_t readyTaken_ = 0, readyCount_ = 0;
  int lastEnd_ = 0;  // the character that ended the last record, 0 before any
  int row_ = 1;
  size_t line_ = 1;
  Error error_ = Error::kNone;
};

// The records of a stream, read a large piece at a time as they are wanted.
class StreamReader {
 public:
  explicit StreamReader(std::FILE* input, char separator = ',')
      : input_(input), reader_(separator) {}
  // The next record; false at the end of the stream or at an error (LastError()).
  bool Next(Record& record);
  Reader::Error LastError() const { return reader_.LastError(); }
  size_t ErrorLine() const { return reader_.ErrorLine(); }

 private:
  std::FILE* input_;
  Reader reader_;
  bool ended_ = false;
};

struct Table {
  std::vector<Record> records;  // rows whose fields are all empty left out
  int errorRow = 0;             // the row of a malformed quoted field, 0 when there is none
};

// The whole text at once.
Table Parse(std::string_view bytes, char separator = ',');

// The field separator of a sheet: a tab when its first row holds a tab and no comma, else a comma.
char FieldSeparatorOf(std::string_view bytes);

// A field as it is written: in quotes (doubled inside) when it holds a comma, a quote or a line
// break, else as it is.
std::string Field(std::string_view text);
// The same appended to a line.
void AppendField(std::string& line, std::string_view text);
// The fields parted by commas, and the line end.
std::string Row(const std::vector<std::string>& fields, std::string_view lineEnd);

}  // namespace csv
