#include "textfile/csv_text.h"

#include <csv.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace csv {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int NoSpace(unsigned char) { return 0; }  // spaces around a field are part of it

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

size_t LineBreaksIn(const char* text, size_t length) {
  size_t breaks = 0;
  for (const char* end = text + length;
       (text = static_cast<const char*>(std::memchr(text, '\n', end - text))) != nullptr; ++text)
    ++breaks;
  return breaks;
}

}  // namespace

struct Reader::Parser {
  csv_parser state;
};

Reader::Reader(char separator) : parser_(new Parser) {
  if (csv_init(&parser_->state, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0)
    throw std::bad_alloc();
  csv_set_space_func(&parser_->state, NoSpace);
  csv_set_delim(&parser_->state, static_cast<unsigned char>(separator));
}

Reader::~Reader() { csv_free(&parser_->state); }

// The fields go into the strings of the record being read, reused from record to record.
void Reader::TakeField(void* text, size_t length, void* self) {
  auto& reader = *static_cast<Reader*>(self);
  std::vector<std::string>& fields = reader.current_.fields;
  const char* bytes = static_cast<const char*>(text);
  if (reader.fieldCount_ < fields.size())
    fields[reader.fieldCount_].assign(bytes, length);
  else
    fields.emplace_back(bytes, length);
  ++reader.fieldCount_;
  reader.breaksInFields_ += LineBreaksIn(bytes, length);
  reader.lastEnd_ = 0;
}

// libcsv reports every unquoted line end (so that empty lines are counted); the LF of a CR LF
// pair is not a record of its own. The record read changes places with a spent one in ready_.
void Reader::EndRecord(int end, void* self) {
  auto& reader = *static_cast<Reader*>(self);
  const bool secondHalfOfCrLf = end == '\n' && reader.lastEnd_ == '\r' && reader.fieldCount_ == 0;
  reader.lastEnd_ = end;
  if (secondHalfOfCrLf) return;
  Record& record = reader.current_;
  record.row = reader.row_++;
  record.line = reader.line_;
  reader.line_ += 1 + reader.breaksInFields_;
  record.fields.resize(std::max<size_t>(reader.fieldCount_, 1));
  if (reader.fieldCount_ == 0) record.fields.front().clear();
  if (reader.readyCount_ == reader.ready_.size()) reader.ready_.emplace_back();
  std::swap(record, reader.ready_[reader.readyCount_++]);
  reader.fieldCount_ = 0;
  reader.breaksInFields_ = 0;
}

// Once every record read has been taken, ready_ is filled from its start again.
void Reader::ReuseTakenRecords() {
  if (readyTaken_ == readyCount_) readyTaken_ = readyCount_ = 0;
}

// libcsv grows the buffer of the field it reads by a fixed block (128 bytes unless told), so a
// long field would be copied over and over as it grows. The bytes are parsed in pieces, and
// before each the block is set to the buffer's present size: the buffer at least doubles when it
// grows, and a field of n bytes costs a few times n bytes of copying.
void Reader::Parse(std::string_view bytes) {
  constexpr size_t kPiece = 65536, kSmallestBlock = 128;
  ReuseTakenRecords();
  for (size_t at = 0; at < bytes.size() && error_ == Error::kNone; at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    csv_set_blk_size(&parser_->state, std::max(kSmallestBlock, parser_->state.entry_size));
    const size_t parsed =
        csv_parse(&parser_->state, piece.data(), piece.size(), TakeField, EndRecord, this);
    if (parsed == piece.size()) continue;
    if (csv_error(&parser_->state) != CSV_EPARSE) throw std::bad_alloc();  // a field beyond memory
    error_ = Error::kMisplacedQuote;
  }
}

void Reader::Feed(std::string_view bytes) {
  if (started_) return Parse(bytes);
  start_.append(bytes);
  if (start_.size() < kByteOrderMark.size()) return;
  started_ = true;
  Parse(WithoutByteOrderMark(start_));
  start_.clear();
}

void Reader::Finish() {
  if (!started_) {
    started_ = true;
    Parse(WithoutByteOrderMark(start_));
  }
  ReuseTakenRecords();
  if (error_ == Error::kNone && csv_fini(&parser_->state, TakeField, EndRecord, this) != 0)
    error_ = Error::kUnclosedQuote;
}

bool Reader::Next(Record& record) {
  if (readyTaken_ == readyCount_) return false;
  std::swap(record, ready_[readyTaken_++]);
  return true;
}

bool StreamReader::Next(Record& record) {
  static constexpr size_t kPiece = 65536;
  while (!reader_.Next(record)) {
    if (ended_ || reader_.LastError() != Reader::Error::kNone) return false;
    char piece[kPiece];
    const size_t got = std::fread(piece, 1, sizeof piece, input_);
    reader_.Feed(std::string_view(piece, got));
    if (got < sizeof piece) {
      ended_ = true;
      reader_.Finish();
    }
  }
  return true;
}

Table Parse(std::string_view bytes, char separator) {
  Reader reader(separator);
  reader.Feed(bytes);
  reader.Finish();
  Table table;
  for (Record record; reader.Next(record);) {
    const bool empty = std::all_of(record.fields.begin(), record.fields.end(),
        [](const std::string& field) { return field.empty(); });
    if (!empty) table.records.push_back(std::move(record));
  }
  if (reader.LastError() != Reader::Error::kNone) table.errorRow = reader.ErrorRow();
  return table;
}

char FieldSeparatorOf(std::string_view bytes) {
  const std::string_view firstRow = bytes.substr(0, bytes.find('\n'));
  const bool tabs =
      firstRow.find('\t') != std::string_view::npos && firstRow.find(',') == std::string_view::npos;
  return tabs ? '\t' : ',';
}

std::string Field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted(2 * text.size() + 2, '\0');
  quoted.resize(csv_write(quoted.data(), quoted.size(), text.data(), text.size()));
  return quoted;
}

std::string Row(const std::vector<std::string>& fields, std::string_view lineEnd) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += Field(fields[i]);
  }
  line += lineEnd;
  return line;
}

}  // namespace csv
