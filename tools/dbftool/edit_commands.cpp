// dbftool append, remove and pack: changes made through the engine's own work-area
// operations, so that every index named is kept up to date.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "dbengine/dbengine.h"
#include "text/sjis.h"
#include "text/utf8.h"
#include "textfile/csv_text.h"
#include "tools/dbftool/commands.h"

namespace {

// A value as a message shows it: a long one is cut, on a character boundary, and its length
// given (a whole cell of a spreadsheet may be megabytes long).
std::string Shown(const std::string& value) {
  constexpr size_t kShownBytes = 40;
  if (value.size() <= kShownBytes) return "\"" + value + "\"";
  return "\"" + std::string(text::Utf8Prefix(value, kShownBytes)) + "...\" (" +
         std::to_string(value.size()) + " bytes)";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t LeadingDigits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  return n;
}

// A number as dBASE keeps one: blanks, an optional sign, digits with at most one decimal point
// and a digit on at least one side of it, blanks.
bool IsNumber(std::string_view value) {
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  value.remove_suffix(value.size() - (value.find_last_not_of(' ') + 1));
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) value.remove_prefix(1);
  const size_t whole = LeadingDigits(value);
  std::string_view rest = value.substr(whole);
  if (rest.empty()) return whole > 0;
  if (rest.front() != '.') return false;
  rest.remove_prefix(1);
  return LeadingDigits(rest) == rest.size() && whole + rest.size() > 0;
}

// Numbers as above; dates as 8 digits (YYYYMMDD). Blank is empty for both.
bool FitsType(const DbField& field, std::string_view value) {
  const bool number = field.type == 'N' || field.type == 'F', date = field.type == 'D';
  if (!(number || date) || value.find_first_not_of(' ') == std::string_view::npos) return true;
  return number ? IsNumber(value) : value.size() == 8 && LeadingDigits(value) == 8;
}

// Lays one value into its field: text left-aligned and padded with blanks, numbers
// right-aligned. With zeroEnd a character field ends in a zero byte after its blanks, as the
// drill program stores its text. False with the reason when the value does not fit.
bool PutValue(const DbField& field, const std::string& utf8, const std::string& value, bool zeroEnd,
    uint8_t* data, std::string& error) {
  size_t room = field.length;
  if (field.type == 'C' && zeroEnd && room > 0) --room;
  if (value.size() > room) {
    error = "value " + Shown(utf8) + " is longer than field " + field.name + " (" +
            std::to_string(room) + " bytes)";
    return false;
  }
  if (!FitsType(field, value)) {
    error = "value " + Shown(utf8) + " is not a " +
            (field.type == 'D' ? "date (YYYYMMDD)" : "number") + " for field " + field.name;
    return false;
  }
  uint8_t* at = data + field.offset - 1;
  std::fill(at, at + field.length, ' ');
  size_t start = field.type == 'N' ? field.length - value.size() : 0;
  std::copy(value.begin(), value.end(), at + start);
  if (field.type == 'C' && zeroEnd && field.length > 0) at[field.length - 1] = 0;
  return true;
}

bool HasLineBreak(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r'; });
}

// Builds the record image of a row, one after another into the same buffers.
class RecordBuilder {
 public:
  RecordBuilder(const DbTable* table, bool zeroEnd)
      : table_(table), zeroEnd_(zeroEnd), data_(DbfRecordLength(table) - 1u) {}

  const uint8_t* Data() const { return data_.data(); }

  bool Build(const std::vector<std::string>& row, std::string& error) {
    if (row.size() != table_->fields.size()) {
      error = "has " + std::to_string(row.size()) + (row.size() == 1 ? " value" : " values") +
              " for " + std::to_string(table_->fields.size()) + " fields";
      return false;
    }
    std::fill(data_.begin(), data_.end(), ' ');
    for (size_t i = 0; i < row.size(); ++i)
      if (!PutField(table_->fields[i], row[i], error)) return false;
    return true;
  }

 private:
  bool PutField(const DbField& field, const std::string& value, std::string& error) {
    // A field is one line on every screen that shows it.
    if (HasLineBreak(value)) {
      error = "value " + Shown(value) + " of field " + field.name + " holds a line break";
      return false;
    }
    sjis_.clear();
    if (!text::Utf8ToSjis(value, sjis_)) {
      error = "value " + Shown(value) + " has a character without a Shift-JIS form";
      return false;
    }
    return PutValue(field, value, sjis_, zeroEnd_, data_.data(), error);
  }

  const DbTable* table_;
  bool zeroEnd_;
  std::vector<uint8_t> data_;
  std::string sjis_;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The rows checked so far, in a temporary file that goes away with the process however it
// ends. Each entry is the row's record image (record length - 1 bytes) followed by the line of
// the text it starts on (8 bytes, in the machine's order).
class RowSpool {
 public:
  explicit RowSpool(size_t recordLength)
      : recordLength_(recordLength),
        entrySize_(recordLength + sizeof(uint64_t)),
        buffer_(kBufferEntries * entrySize_) {}

  // False with the reason when no temporary file can be had.
  bool Open(std::string& error) {
    file_.reset(std::tmpfile());
    if (!file_) {
      error = std::strerror(errno);
      return false;
    }
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);  // the spool's own buffer is the stream's
    return true;
  }
  bool Put(const uint8_t* data, uint64_t line) {
    if (held_ == buffer_.size() && !WriteBuffer()) return false;
    std::memcpy(buffer_.data() + held_, data, recordLength_);
    std::memcpy(buffer_.data() + held_ + recordLength_, &line, sizeof line);
    held_ += entrySize_;
    return true;
  }
  // To the first entry again, for reading, every entry put written out first.
  bool Rewind() {
    if (!reading_ && !WriteBuffer()) return false;
    reading_ = true;
    held_ = taken_ = 0;
    return std::fseek(file_.get(), 0, SEEK_SET) == 0;
  }
  // The next entry; kEnd after the last one.
  DbSourceStep Get(uint8_t* data, uint64_t& line) {
    if (taken_ == held_) {
      held_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
      taken_ = 0;
      if (held_ == 0) return std::ferror(file_.get()) ? DbSourceStep::kFailed : DbSourceStep::kEnd;
      if (held_ % entrySize_ != 0) return DbSourceStep::kFailed;
    }
    std::memcpy(data, buffer_.data() + taken_, recordLength_);
    std::memcpy(&line, buffer_.data() + taken_ + recordLength_, sizeof line);
    taken_ += entrySize_;
    return DbSourceStep::kRecord;
  }

 private:
  // The entries put since the last write, to the file; the buffer is empty then.
  bool WriteBuffer() {
    const bool written = std::fwrite(buffer_.data(), 1, held_, file_.get()) == held_;
    held_ = 0;
    return written;
  }

  static constexpr size_t kBufferEntries = 1024;  // written and read this many at a time
  size_t recordLength_, entrySize_;
  std::vector<uint8_t> buffer_;
  bool reading_ = false;  // entries are put until the first rewind, then read
  size_t held_ = 0;       // bytes of entries in the buffer
  size_t taken_ = 0;      // of them, read already
  std::unique_ptr<std::FILE, FileCloser> file_;
};

// A row that repeats the key of an earlier row of the batch in a unique index.
struct Repeat {
  size_t row;
  uint64_t line;
  size_t earlier;
  size_t index;  // which of the area's unique indexes, in their order
};

// Keeps the found repeat when it comes first: in an earlier row, or in the same row in an
// index before.
void KeepFirst(const Repeat& found, std::optional<Repeat>& first) {
  const bool sooner =
      !first || (found.row != first->row ? found.row < first->row : found.index < first->index);
  if (sooner) first = found;
}

// The keys of the rows in one unique index, sorted in temporary files so that the batch's
// repeats are found next to each other in memory that does not grow with the rows. Each item:
//   key (the index's key length) | row (4 bytes, big-endian) | line (8 bytes, machine order)
// A comparison of key and row as bytes orders by key, and the rows of a key by number.
class SortedKeys {
 public:
  static constexpr size_t kRowBytes = 4, kLineBytes = 8;

  explicit SortedKeys(size_t keyLength)
      : keyLength_(keyLength),
        itemSize_(keyLength + kRowBytes + kLineBytes),
        sort_(itemSize_, 0, [keyLength](const uint8_t* a, const uint8_t* b) {
          return std::memcmp(a, b, keyLength + kRowBytes);
        }) {}

  // Sorts `count` items that `next` gives; false after the engine reported why not.
  bool Sort(uint32_t count, const DbItemSource& next) {
    if (!sort_.Ready() || !files_.CreateUnnamed() || !sort_.WriteRuns(files_, count, next, nullptr))
      return false;
    holder_ = sort_.MergeAll(files_, nullptr);
    return holder_ >= 0 && IoSeek(files_.files[holder_], 0);
  }
  // The first row that repeats an earlier row's key, or none; false after a read error.
  bool FirstRepeat(uint32_t count, std::optional<Repeat>& first) {
    IoChunkReader sorted(files_.files[holder_], 0, uint64_t{count} * itemSize_);
    std::vector<uint8_t> item(itemSize_), groupStart(itemSize_);
    bool repeated = false;  // the group of the key has a second row already
    for (uint32_t i = 0; i < count; ++i) {
      if (!sorted.Read(item.data(), item.size())) return false;
      if (i > 0 && std::memcmp(item.data(), groupStart.data(), keyLength_) == 0) {
        if (!repeated) KeepFirst(Repeat{RowOf(item), LineOf(item), RowOf(groupStart), 0}, first);
        repeated = true;
        continue;
      }
      groupStart.swap(item);
      repeated = false;
    }
    return true;
  }

  static void PutRowAndLine(uint8_t* item, size_t keyLength, uint32_t row, uint64_t line) {
    for (size_t i = 0; i < kRowBytes; ++i)
      item[keyLength + i] = static_cast<uint8_t>(row >> (24 - 8 * i));
    std::memcpy(item + keyLength + kRowBytes, &line, kLineBytes);
  }

 private:
  size_t RowOf(const std::vector<uint8_t>& item) const {
    uint32_t row = 0;
    for (size_t i = 0; i < kRowBytes; ++i) row = row << 8 | item[keyLength_ + i];
    return row;
  }
  uint64_t LineOf(const std::vector<uint8_t>& item) const {
    uint64_t line;
    std::memcpy(&line, item.data() + keyLength_ + kRowBytes, kLineBytes);
    return line;
  }
  size_t keyLength_;
  size_t itemSize_;
  DbExternalSort sort_;
  DbSortFiles files_;
  int holder_ = -1;
};

// The keys of the area's unique indexes: each row's must be new to its index, checked as the
// row is read, and to the rows before it, checked when all are read by sorting the keys.
class UniqueKeyCheck {
 public:
  UniqueKeyCheck(DbArea* area, const std::vector<std::string>& names) : area_(area) {
    for (int i = 1; i <= kDbMaxIndexes && DbIndexOf(area, i); ++i)
      if (NdxUnique(DbIndexOf(area, i))) indexes_.push_back({DbIndexOf(area, i), names[i - 1], 0});
  }

  // False with the reason when a key of the row is one that a record of its index holds; the
  // keys of the row up to that index count as the batch's.
  bool CheckAgainstIndexes(const uint8_t* data, std::string& error) {
    for (Unique& unique : indexes_) {
      uint8_t key[kNdxMaxKeyLength];
      if (!DbKeyOfImage(area_, unique.index, data, key)) continue;
      ++unique.keys;
      uint32_t holder = NdxFind(unique.index, key, NdxKeyLength(unique.index));
      if (DbLastError() != DbError::kNone) {
        error = "cannot be checked against index " + unique.name;
        return false;
      }
      if (holder != 0) {
        error = "has a key that record " + std::to_string(holder) +
                " already holds in unique index " + unique.name;
        holderFound_ = true;
        return false;
      }
    }
    return true;
  }
  // Whether the last refusal was a key that a record holds (rather than an index not read).
  bool HolderFound() const { return holderFound_; }

  // The first row of the spool (by number, then by index) that repeats the key of an earlier
  // row, or none; false after a message when the keys could not be sorted.
  bool FindRepeat(RowSpool& spool, std::optional<Repeat>& first) {
    for (size_t i = 0; i < indexes_.size(); ++i)
      if (!FindRepeatIn(i, spool, first)) return false;
    return true;
  }
  const std::string& NameOf(size_t index) const { return indexes_[index].name; }

 private:
  struct Unique {
    DbIndex* index;
    std::string name;
    // The spooled rows whose key was checked against it: every row with a key, but not the
    // last one when an index before this one refused it.
    uint32_t keys;
  };

  bool FindRepeatIn(size_t i, RowSpool& spool, std::optional<Repeat>& first) {
    const Unique& unique = indexes_[i];
    if (unique.keys < 2) return true;
    const size_t keyLength = NdxKeyLength(unique.index);
    SortedKeys sorted(keyLength);
    std::vector<uint8_t> data(DbRecLen(area_) - 1u);
    uint32_t row = 0;
    uint8_t key[kNdxMaxKeyLength];  // the whole of it is written, whatever the key's length
    auto nextKey = [&](uint8_t* item) {
      uint64_t line = 0;
      while (spool.Get(data.data(), line) == DbSourceStep::kRecord) {
        ++row;
        if (!DbKeyOfImage(area_, unique.index, data.data(), key)) continue;
        std::memcpy(item, key, keyLength);
        SortedKeys::PutRowAndLine(item, keyLength, row, line);
        return true;
      }
      DbRaiseError(DbError::kRead);
      return false;
    };
    std::optional<Repeat> found;
    if (!spool.Rewind() || !sorted.Sort(unique.keys, nextKey) ||
        !sorted.FirstRepeat(unique.keys, found)) {
      ToolFail("the keys of the rows for unique index " + unique.name +
               " cannot be sorted in temporary files; no row was added");
      return false;
    }
    if (found) {
      found->index = i;
      KeepFirst(*found, first);
    }
    return true;
  }

  DbArea* area_;
  std::vector<Unique> indexes_;
  bool holderFound_ = false;
};

// Why the reading of the rows stopped before the end: the row, its line and the reason.
struct Refusal {
  size_t row;
  size_t line;
  std::string reason;
};

int Refuse(const Refusal& refusal) {
  return ToolFail("row " + std::to_string(refusal.row) + " (line " + std::to_string(refusal.line) +
                  ") " + refusal.reason + "; no row was added");
}

// Reads standard input and checks each row (fields, Shift-JIS form, unique keys against their
// indexes), keeping the record images in the spool until a row is refused; the number of rows
// read, or none after a message about the spool.
std::optional<size_t> ReadRows(DbArea* area, const ToolArgs& args, UniqueKeyCheck& unique,
    RowSpool& spool, std::optional<Refusal>& refusal) {
  csv::StreamReader reader(stdin);
  csv::Record row;
  if (args.Has("--header")) reader.Next(row);
  RecordBuilder builder(DbTableOf(area), args.Has("--zero-end"));
  std::string error;
  size_t count = 0;
  while (reader.Next(row)) {
    ++count;
    if (!builder.Build(row.fields, error)) {
      refusal = Refusal{count, row.line, error};
      return count;
    }
    const bool keysNew = unique.CheckAgainstIndexes(builder.Data(), error);
    if (!spool.Put(builder.Data(), row.line)) {
      Refuse({count, row.line,
          std::string("cannot be kept in a temporary file: ") + std::strerror(errno)});
      return std::nullopt;
    }
    if (!keysNew) {
      refusal = Refusal{count, row.line, error};
      return count;
    }
  }
  if (reader.LastError() != csv::Reader::Error::kNone)
    refusal = Refusal{count + 1, reader.ErrorLine(),
        reader.LastError() == csv::Reader::Error::kUnclosedQuote
            ? "has a quoted value that is not closed"
            : "has a quote inside a value that is not quoted"};
  return count;
}

// Checks every row: as ReadRows does, and then the keys of unique indexes against the keys of
// the rows before them. The first fault in the order of the rows is refused, with its row;
// else the number of rows, their record images in the spool.
std::optional<size_t> CheckRows(DbArea* area, const ToolArgs& args, RowSpool& spool) {
  UniqueKeyCheck unique(area, args.All("--index"));
  std::optional<Refusal> refusal;
  std::optional<size_t> rows = ReadRows(area, args, unique, spool, refusal);
  if (!rows) return std::nullopt;
  std::optional<Repeat> repeat;
  if (!unique.FindRepeat(spool, repeat)) return std::nullopt;
  // A repeat found is never after the refusal: the rows after it were not read.
  if (repeat) {
    DbRaiseError(DbError::kDuplicateKey);
    Refuse({repeat->row, repeat->line,
        "repeats the key of row " + std::to_string(repeat->earlier) + " in unique index " +
            unique.NameOf(repeat->index)});
    return std::nullopt;
  }
  if (refusal) {
    if (unique.HolderFound()) DbRaiseError(DbError::kDuplicateKey);
    Refuse(*refusal);
    return std::nullopt;
  }
  return rows;
}

// Under one exclusive lock every row is checked before the first is written, and then all go
// in as one batch: a bad row, a full disk or a damaged index leaves the files as they were.
int AppendRows(DbArea* area, const ToolArgs& args, std::string& summary) {
  DbLock batch(area, DbLockMode::kExclusive);
  if (!batch.Held()) return 1;
  RowSpool spool(DbRecLen(area) - 1u);
  std::string error;
  if (!spool.Open(error)) return ToolFail("no temporary file for the rows: " + error);
  std::optional<size_t> rows = CheckRows(area, args, spool);
  if (!rows) return 1;
  if (!spool.Rewind())
    return ToolFail(std::string("the rows cannot be kept in a temporary file: ") +
                    std::strerror(errno) + "; no row was added");
  size_t appended = DbAppendBatch(area, [&](uint8_t* data) {
    uint64_t line = 0;
    return spool.Get(data, line);
  });
  if (appended != *rows) return 1;
  summary = "appended " + std::to_string(appended) + " records, " +
            std::to_string(DbRecCount(area)) + " in the table";
  return 0;
}

}  // namespace

int CmdAppend(const ToolArgs& args) {
  if (args.positional.size() != 1)
    return ToolFail("usage: dbftool append TABLE [--index INDEX]... [--header] [--zero-end] < CSV");
  DbArea* area = ToolOpenArea(args.positional[0], args.All("--index"));
  if (!area) return 1;
  std::string summary;
  int status = AppendRows(area, args, summary);
  return ToolFinish(area, status, summary);
}

namespace {

// The records whose controlling key starts with the prefix, in key order.
std::vector<uint32_t> RecordsWithPrefix(DbArea* area, const std::string& prefix) {
  const auto* key = reinterpret_cast<const uint8_t*>(prefix.data());
  uint32_t count = DbCount(area, key, prefix.size());
  std::vector<uint32_t> found;
  DbSeek(area, key, prefix.size());
  for (uint32_t i = 0; i < count && !DbEof(area); ++i, DbSkip(area, 1))
    found.push_back(DbRecNo(area));
  return found;
}

bool IsStudent(
    DbTable* table, const DbField& nameField, const std::string& student, uint32_t recno) {
  DbfRead(table, recno);
  return table->cachedRecord == recno && ToolFieldText(table, nameField) == student;
}

// An index of the area whose key begins with the name field (the grade table's does): its
// number, or 0.
int IndexByName(DbArea* area, const DbField& nameField) {
  for (int i = 1; i <= kDbMaxIndexes && DbIndexOf(area, i); ++i) {
    std::vector<std::string> names = DbExpressionNames(NdxExpression(DbIndexOf(area, i)));
    if (!names.empty() && strcasecmp(names.front().c_str(), nameField.name) == 0) return i;
  }
  return 0;
}

// The records whose name field holds exactly the student's name, in record order: through an
// index that begins with the name when there is one (the records whose key starts with the
// name), else by reading the table.
std::vector<uint32_t> RecordsOfStudent(
    DbArea* area, const DbField& nameField, const std::string& student) {
  DbTable* table = DbTableOf(area);
  std::vector<uint32_t> candidates;
  int byName = IndexByName(area, nameField);
  std::string prefix;
  const bool written = text::Utf8ToSjis(student, prefix);
  if (byName != 0 && written && !prefix.empty() && prefix.size() <= nameField.length) {
    DbSetOrder(area, byName);
    candidates = RecordsWithPrefix(area, prefix);
    std::sort(candidates.begin(), candidates.end());
  } else {
    for (uint32_t r = 1; r <= DbRecCount(area); ++r) candidates.push_back(r);
  }
  std::vector<uint32_t> found;
  for (uint32_t r : candidates) {
    if (IsStudent(table, nameField, student, r)) found.push_back(r);
    if (table->cachedRecord != r) break;  // a read error was reported
  }
  return found;
}

// Chooses the records to remove by the command's arguments; false after a message.
bool ChooseRecords(DbArea* area, const ToolArgs& args, std::vector<uint32_t>& chosen) {
  if (args.positional.size() == 3) {
    std::string prefix;
    const bool written = text::Utf8ToSjis(args.positional[2], prefix);
    const char* problem = !written || prefix.empty() ? "the prefix cannot be written in Shift-JIS"
                          : prefix.size() > NdxKeyLength(DbIndexOf(area, 1))
                              ? "the prefix is longer than the index key"
                              : nullptr;
    if (problem) {
      ToolFail(problem);
      return false;
    }
    chosen = RecordsWithPrefix(area, prefix);
    return true;
  }
  const DbField* nameField = ToolFindField(DbTableOf(area), "name");
  if (!nameField) {
    ToolFail("the table has no name field");
    return false;
  }
  chosen = RecordsOfStudent(area, *nameField, args.Value("--student"));
  return true;
}

// Removes the records, the highest number first: a removal moves the last record into the
// removed one's place, and the last record is then never one still to be removed.
void RemoveRecords(DbArea* area, std::vector<uint32_t> records) {
  std::sort(records.rbegin(), records.rend());
  DbSetOrder(area, 0);
  for (uint32_t r : records) {
    DbGoTop(area);
    DbSkip(area, static_cast<int32_t>(r - 1));
    if (DbLastError() != DbError::kNone) return;
    DbRemove(area);
  }
}

}  // namespace

namespace {

// The records a removal would take, shown; under the caller's shared lock.
int ListRemoval(DbArea* area, const ToolArgs& args, std::string& summary) {
  std::vector<uint32_t> chosen;
  if (!ChooseRecords(area, args, chosen)) return 1;
  for (uint32_t r : chosen) ToolPrintRecord(DbTableOf(area), r);
  summary = "would remove " + std::to_string(chosen.size()) + " records, " +
            std::to_string(DbRecCount(area) - chosen.size()) + " left";
  return 0;
}

// Chooses and removes under one exclusive lock, so that no other program moves a record in
// between.
int RemoveChosen(DbArea* area, const ToolArgs& args, std::string& summary) {
  DbLock removal(area, DbLockMode::kExclusive);
  if (!removal.Held()) return 1;
  std::vector<uint32_t> chosen;
  if (!ChooseRecords(area, args, chosen)) return 1;
  RemoveRecords(area, chosen);
  summary = "removed " + std::to_string(chosen.size()) + " records, " +
            std::to_string(DbRecCount(area)) + " left";
  return 0;
}

// The index beside a table under the table's own name (SEITODB.NDX beside SEITODB.DBF, the
// grade table's), in any case of letters; "" when there is none.
std::string CompanionIndex(const std::string& table) {
  namespace fs = std::filesystem;
  fs::path path(table);
  std::string wanted = path.stem().string() + ".ndx";
  std::error_code error;
  fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(directory, error))
    if (strcasecmp(entry.path().filename().c_str(), wanted.c_str()) == 0 &&
        entry.is_regular_file(error))
      return (
          path.has_parent_path() ? directory / entry.path().filename() : entry.path().filename())
          .string();
  return "";
}

bool Named(const std::vector<std::string>& indexes, const std::string& index) {
  std::error_code error;
  return std::any_of(indexes.begin(), indexes.end(),
      [&](const std::string& given) { return std::filesystem::equivalent(given, index, error); });
}

// The indexes a removal keeps up to date: those named, and the table's companion index
// whether named or not, so that it is never left behind. None after a message when a removal
// by student would keep no index at all: the table's indexes are not known then.
std::optional<std::vector<std::string>> IndexesToKeep(const ToolArgs& args, bool byStudent) {
  std::vector<std::string> indexes = args.All("--index");
  if (!byStudent) indexes.insert(indexes.begin(), args.positional[1]);
  std::string companion = CompanionIndex(args.positional[0]);
  if (!companion.empty() && !Named(indexes, companion)) indexes.push_back(companion);
  if (indexes.empty()) {
    ToolFail(
        "name the table's indexes with --index: none was given and none is beside the table under "
        "its "
        "name, and a removal would leave them out of date");
    return std::nullopt;
  }
  return indexes;
}

}  // namespace

int CmdRemove(const ToolArgs& args) {
  bool byStudent = !args.All("--student").empty();
  if (args.positional.size() != (byStudent ? 1u : 3u))
    return ToolFail(
        "usage: dbftool remove TABLE INDEX PREFIX [--index INDEX]... [--dry-run]\n"
        "       dbftool remove TABLE --student NAME [--index INDEX]... [--dry-run]");
  std::optional<std::vector<std::string>> indexes = IndexesToKeep(args, byStudent);
  if (!indexes) return 1;
  // A dry run changes nothing, so it reads as dump does (and works on read-only files).
  bool dryRun = args.Has("--dry-run");
  DbArea* area =
      ToolOpenArea(args.positional[0], *indexes, dryRun ? ToolAccess::kRead : ToolAccess::kWrite);
  if (!area) return 1;
  std::string summary;
  int status = 1;
  if (dryRun)
    ToolReading(area, [&] { status = ListRemoval(area, args, summary); });
  else
    status = RemoveChosen(area, args, summary);
  return ToolFinish(area, status, summary);
}

int CmdPack(const ToolArgs& args) {
  if (args.positional.size() != 1) return ToolFail("usage: dbftool pack TABLE [--index INDEX]...");
  DbArea* area = ToolOpenArea(args.positional[0], args.All("--index"));
  if (!area) return 1;
  uint32_t before = DbRecCount(area);
  DbPack(area);
  return ToolFinish(area, 0,
      "packed: " + std::to_string(DbRecCount(area)) + " records kept, " +
          std::to_string(before - DbRecCount(area)) + " removed");
}
