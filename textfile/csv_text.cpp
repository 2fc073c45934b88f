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

// The line ends (CR or LF) of a piece of text, found in order; each kind is searched for once
// past the last one found, so that a piece of CR-only lines is not searched to its end for an LF
// at every line.
class LineEnds {
 public:
  explicit LineEnds(std::string_view text)
      : text_(text), nextLf_(Find('\n', 0)), nextCr_(Find('\r', 0)) {}

  // The first line end at or after `at`, or the text's size.
  size_t From(size_t at) {
    if (nextLf_ < at) nextLf_ = Find('\n', at);
    if (nextCr_ < at) nextCr_ = Find('\r', at);
    return std::min(nextLf_, nextCr_);
  }

 private:
  size_t Find(char end, size_t at) const { return std::min(text_.find(end, at), text_.size()); }

  std::string_view text_;
  size_t nextLf_, nextCr_;
};

}  // namespace

struct Reader::Parser {
  csv_parser state;
};

Reader::Reader(char separator) : parser_(new Parser), separator_(separator) {
  if (csv_init(&parser_->state, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0)
    throw std::bad_alloc();
  csv_set_space_func(&parser_->state, NoSpace);
  csv_set_delim(&parser_->state, static_cast<unsigned char>(separator));
}

Reader::~Reader() { csv_free(&parser_->state); }

void Reader::TakeField(void* text, size_t length, void* self) {
  auto& reader = *static_cast<Reader*>(self);
  const char* bytes = static_cast<const char*>(text);
  reader.AddField(bytes, length);
  reader.breaksInFields_ += LineBreaksIn(bytes, length);  // a quoted field's
}

void Reader::EndRecord(int end, void* self) { static_cast<Reader*>(self)->EndRow(end); }

// The fields go into the strings of the record being read, reused from record to record.
void Reader::AddField(const char* text, size_t length) {
  std::vector<std::string>& fields = current_.fields;
  if (fieldCount_ < fields.size())
    fields[fieldCount_].assign(text, length);
  else
    fields.emplace_back(text, length);
  ++fieldCount_;
  lastEnd_ = 0;
}

// Every unquoted line end ends a row (so that empty lines are counted); the LF of a CR LF pair
// is not a record of its own. The record read changes places with a spent one in ready_.
void Reader::EndRow(int end) {
  ++rowEnds_;
  const bool secondHalfOfCrLf = end == '\n' && lastEnd_ == '\r' && fieldCount_ == 0;
  lastEnd_ = end;
  if (secondHalfOfCrLf) return;
  current_.row = row_++;
  current_.line = line_;
  line_ += 1 + breaksInFields_;
  current_.fields.resize(std::max<size_t>(fieldCount_, 1));
  if (fieldCount_ == 0) current_.fields.front().clear();
  if (readyCount_ == ready_.size()) ready_.emplace_back();
  std::swap(current_, ready_[readyCount_++]);
  fieldCount_ = 0;
  breaksInFields_ = 0;
}

// Once every record read has been taken, ready_ is filled from its start again.
void Reader::ReuseTakenRecords() {
  if (readyTaken_ == readyCount_) readyTaken_ = readyCount_ = 0;
}

// A line without a quote, between records, is split at its separators right here, as libcsv
// would split it (every byte of it is a field's, an empty line is a row of no fields), which is
// most lines of most sheets; libcsv is given the rest line by line: a line with a quote, and every
// line until the record it began ends. The bytes are taken in pieces of kPiece.
void Reader::Parse(std::string_view bytes) {
  constexpr size_t kPiece = 65536;
  ReuseTakenRecords();
  for (size_t at = 0; at < bytes.size() && error_ == Error::kNone; at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    LineEnds ends(piece);
    for (size_t start = 0; start < piece.size() && error_ == Error::kNone;) {
      const size_t end = ends.From(start);
      const std::string_view line = piece.substr(start, end - start);
      const bool ended = end < piece.size();
      if (ended && !inRecord_ && line.find('"') == std::string_view::npos)
        SplitLine(line, piece[end]);
      else
        ParseWithLibcsv(piece.substr(start, end - start + ended));
      start = end + 1;
    }
  }
}

void Reader::SplitLine(std::string_view line, char end) {
  for (size_t start = 0; !line.empty();) {
    const size_t separator = line.find(separator_, start);
    AddField(line.data() + start, std::min(separator, line.size()) - start);
    if (separator == std::string_view::npos) break;
    start = separator + 1;
  }
  EndRow(static_cast<unsigned char>(end));
}

// libcsv grows the buffer of the field it reads by a fixed block (128 bytes unless told), so a
// long field would be copied over and over as it grows. Before each line the block is set to
// the buffer's present size: the buffer at least doubles when it grows, and a field of n bytes
// costs a few times n bytes of copying. The bytes hold at most one line end, their last byte:
// libcsv ends a record there or is still inside one.
void Reader::ParseWithLibcsv(std::string_view bytes) {
  constexpr size_t kSmallestBlock = 128;
  csv_set_blk_size(&parser_->state, std::max(kSmallestBlock, parser_->state.entry_size));
  const size_t endsBefore = rowEnds_;
  const size_t parsed =
      csv_parse(&parser_->state, bytes.data(), bytes.size(), TakeField, EndRecord, this);
  inRecord_ = rowEnds_ == endsBefore;
  if (parsed == bytes.size()) return;
  if (csv_error(&parser_->state) != CSV_EPARSE) throw std::bad_alloc();  // a field beyond memory
  error_ = Error::kMisplacedQuote;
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

void AppendField(std::string& line, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += text;
    return;
  }
  const size_t start = line.size();
  line.resize(start + 2 * text.size() + 2);
  line.resize(
      start + csv_write(line.data() + start, line.size() - start, text.data(), text.size()));
}

std::string Field(std::string_view text) {
  std::string field;
  AppendField(field, text);
  return field;
}

std::string Row(const std::vector<std::string>& fields, std::string_view lineEnd) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    AppendField(line, fields[i]);
  }
  line += lineEnd;
  return line;
}

}  // namespace csv
