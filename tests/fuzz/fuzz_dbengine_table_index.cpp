// Fuzzes a grade table with its index: opening and walking them, and a script of changes
// through the work area (appends, replacements, removals, deletion marks, packs, reindexes,
// new index builds, sorted and copied tables, closing and reopening).
//
// Input layout (integers little-endian):
//   0      2  table length n
//   2      n  the table file
//   2+n    2  index length m (missing: no index file)
//   4+n    m  the index file
//   4+n+m  .. the script: one byte per operation (its number modulo the operation count),
//             some followed by argument bytes; missing argument bytes read as zero.
//
// Every engine error is absorbed. Besides crashes, hangs and memory faults the target finds
// one kind of wrong result: an index that the script built itself and that no error
// (other than a move at BOF or EOF) touched since must still match its table exactly at the
// end; otherwise it aborts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dbengine/index_check.h"
#include "dbengine/structure_file.h"
#include "dbengine/table_sort.h"
#include "dbengine/work_area.h"

namespace {

constexpr size_t kMaxOperations = 48;
constexpr int kMaxMadeIndexes = 12;

std::string WorkDirectory() {
  // In memory when the system offers it: the engine commits every flush to disk.
  static std::string dir = [] {
    char inMemory[] = "/dev/shm/fuzz-dbengine-XXXXXX";
    if (mkdtemp(inMemory)) return std::string(inMemory);
    char onDisk[] = "/tmp/fuzz-dbengine-XXXXXX";
    return std::string(mkdtemp(onDisk) ? onDisk : "/tmp");
  }();
  static bool cleanupRegistered = [] {
    return std::atexit([] { std::filesystem::remove_all(dir); }) == 0;
  }();
  (void)cleanupRegistered;
  return dir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

// Reads the input front to back; past its end every byte is zero.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  // Up to length bytes, fewer at the end of the input.
  std::vector<uint8_t> Bytes(size_t length) {
    size_t take = std::min(length, size_ - std::min(at_, size_));
    std::vector<uint8_t> out(data_ + at_, data_ + at_ + take);
    at_ += take;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A search key from the script: a length byte, then up to 39 bytes.
struct SearchKey {
  explicit SearchKey(Input& input) {
    std::vector<uint8_t> given = input.Bytes(input.Byte() % sizeof bytes);
    std::copy(given.begin(), given.end(), bytes);
    length = given.size();
  }
  uint8_t bytes[40] = {};
  size_t length = 0;
};

struct OpenIndex {
  std::string path;
  bool built = false;          // made by the script
  unsigned errorsAtBuild = 0;  // harmful errors seen before it was made
};

class Session {
 public:
  explicit Session(const std::string& dir) : dir_(dir) {}
  ~Session() { DbCloseAll(); }

  bool Open(bool withIndex) {
    area_ = DbUse(Table());
    if (area_ && withIndex && DbSetIndex(area_, dir_ + "/t.ndx") > 0)
      indexes_.push_back({dir_ + "/t.ndx"});
    return area_ != nullptr;
  }

  void Run(Input& input) {
    Walk();
    for (size_t n = 0; n < kMaxOperations && !input.AtEnd() && area_; ++n) Step(input);
    if (area_) CheckBuiltIndexes();
  }

  // The errors so far but those of a step at BOF or EOF.
  unsigned HarmfulErrors() {
    for (const DbFailure& failure : recorded_.Take())
      if (failure.code != DbError::kBofEof) ++harmful_;
    return harmful_;
  }

 private:
  std::string Table() const { return dir_ + "/t.dbf"; }
  bool OnRecord() const { return !DbEof(area_) && !DbBof(area_); }

  // The record data from the script, the rest of the record blank.
  std::vector<uint8_t> RecordData(Input& input) {
    std::vector<uint8_t> data(DbRecLen(area_) - 1u, ' ');
    std::vector<uint8_t> given = input.Bytes(input.Byte());
    std::copy(given.begin(), given.begin() + std::min(given.size(), data.size()), data.begin());
    return data;
  }

  void Walk() {
    uint32_t limit = DbRecCount(area_) + 4;
    uint32_t steps = 0;
    std::vector<uint8_t> data(DbRecLen(area_));
    for (DbGoTop(area_); !DbEof(area_) && steps < limit; DbSkip(area_, 1), ++steps)
      DbGet(area_, data.data());
    steps = 0;
    for (DbGoBottom(area_); !DbBof(area_) && steps < limit; DbSkip(area_, -1), ++steps) {
    }
  }

  // An expression of the fields picked by the bits of mask (the first eight fields).
  std::string ExpressionOf(uint8_t mask) const {
    std::string expression;
    const DbTable* t = DbTableOf(area_);
    for (int i = 0; i < 8 && i < t->fieldCount; ++i)
      if (mask & (1u << i))
        expression += (expression.empty() ? "" : "+") + std::string(t->fields[i].name);
    return expression;
  }

  void MakeIndex(Input& input) {
    uint8_t mask = input.Byte();
    if (madeIndexes_ >= kMaxMadeIndexes) return;
    std::string path = dir_ + "/m" + std::to_string(madeIndexes_++) + ".ndx";
    unsigned before = HarmfulErrors();
    if (DbMakeIndex(area_, path, ExpressionOf(mask), input.Byte() & 1) > 0)
      indexes_.push_back({path, true, before});
  }

  void Reopen() {
    DbClose(area_);
    std::vector<OpenIndex> kept;
    area_ = DbUse(Table());
    if (!area_) return;
    for (const OpenIndex& index : indexes_)
      if (DbSetIndex(area_, index.path) > 0) kept.push_back(index);
    indexes_ = kept;
  }

  // A second table from this one: sorted on a field, or copied field by field into a new
  // table of the same fields; then walked.
  void DerivedTable(bool sorted, uint8_t field) {
    DbTable* t = DbTableOf(area_);
    std::string path = dir_ + (sorted ? "/s.dbf" : "/c.dbf");
    DbArea* other = nullptr;
    if (sorted) {
      DbSort(t, path, t->fieldCount > 0 ? t->fields[field % t->fieldCount].name : "");
      other = DbUse(path);
    } else {
      std::vector<DbFieldSpec> fields;
      for (const DbField& f : t->fields) {
        DbFieldSpec wanted{};
        std::copy(f.name, f.name + 11, wanted.name);
        wanted.type = f.type;
        wanted.length = f.length;
        wanted.decimals = f.decimals;
        fields.push_back(wanted);
      }
      other = DbCreate(path, fields.data(), static_cast<int>(fields.size()));
      if (other) DbCopyRecords(area_, other);
    }
    if (!other) return;
    std::vector<uint8_t> data(DbRecLen(other));
    uint32_t limit = DbRecCount(other) + 1;
    for (DbGoTop(other); !DbEof(other) && limit-- > 0; DbSkip(other, 1)) DbGet(other, data.data());
    DbClose(other);
  }

  void Step(Input& input) {
    uint8_t op = input.Byte();
    switch (op % 22) {
      case 0: DbAppend(area_, RecordData(input).data()); break;
      case 1: {
        SearchKey key(input);
        DbSeek(area_, key.bytes, key.length);
        break;
      }
      case 2: {
        SearchKey key(input);
        DbCount(area_, key.bytes, key.length);
        break;
      }
      case 3: DbRemove(area_); break;
      case 4: DbDelete(area_); break;
      case 5: DbRecall(area_); break;
      case 6: DbReplace(area_, RecordData(input).data()); break;
      case 7: DbSkip(area_, static_cast<int8_t>(input.Byte())); break;
      case 8: DbGoTop(area_); break;
      case 9: DbGoBottom(area_); break;
      case 10: DbReindex(area_); break;
      case 11: DbPack(area_); break;
      case 12: MakeIndex(input); break;
      case 13: DbSetOrder(area_, input.Byte() % (area_->indexCount + 1)); break;
      case 14: DbSetDeleted(!DbDeletedHidden()); break;
      case 15: DbFlush(area_); break;
      case 16: Reopen(); break;
      case 17: DerivedTable(true, input.Byte()); break;
      case 18: DerivedTable(false, 0); break;
      case 19:
        DbFlush(area_);
        for (int i = 1; i <= area_->indexCount; ++i)
          DbCheckIndex(DbTableOf(area_), DbIndexOf(area_, i));
        break;
      case 20:
        if (OnRecord()) {
          std::vector<uint8_t> data(DbRecLen(area_));
          DbGet(area_, data.data());
          DbDeleted(area_);
        }
        break;
      case 21:
        if (DbArea* made = DbCreateFrom(dir_ + "/f.dbf", Table())) DbClose(made);
        break;
    }
  }

  void CheckBuiltIndexes() {
    DbFlush(area_);
    for (int i = 1; i <= area_->indexCount; ++i) {
      const OpenIndex& index = indexes_[i - 1];
      if (!index.built || HarmfulErrors() != index.errorsAtBuild) continue;
      DbIndexCheck check = DbCheckIndex(DbTableOf(area_), DbIndexOf(area_, i));
      if (check.problems.empty()) continue;
      std::fprintf(
          stderr, "index %s built by the script does not match its table:\n", index.path.c_str());
      for (const std::string& problem : check.problems)
        std::fprintf(stderr, "  %s\n", problem.c_str());
      std::abort();
    }
  }

  DbErrorScope recorded_;  // the session's errors, counted by harmfulErrors()
  unsigned harmful_ = 0;
  std::string dir_;
  DbArea* area_ = nullptr;
  std::vector<OpenIndex> indexes_;
  int madeIndexes_ = 0;  // names m0.ndx, m1.ndx, ... are never reused in one run
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  std::vector<uint8_t> table = input.Bytes(input.Word());
  bool hasIndex = !input.AtEnd();
  std::vector<uint8_t> index = input.Bytes(input.Word());
  std::string dir = WorkDirectory();
  for (const char* name : {"/s.dbf", "/c.dbf", "/f.dbf"}) std::filesystem::remove(dir + name);
  for (int i = 0; i < kMaxMadeIndexes; ++i)
    std::filesystem::remove(dir + "/m" + std::to_string(i) + ".ndx");
  WriteFile(dir + "/t.dbf", table.data(), table.size());
  WriteFile(dir + "/t.ndx", index.data(), index.size());

  DbSetDeleted(false);
  Session session(dir);
  if (session.Open(hasIndex)) session.Run(input);
  return 0;
}
