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

std::string workDirectory()
{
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

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// Reads the input front to back; past its end every byte is zero.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    // Up to length bytes, fewer at the end of the input.
    std::vector<uint8_t> bytes(size_t length)
    {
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
    explicit SearchKey(Input& input)
    {
        std::vector<uint8_t> given = input.bytes(input.byte() % sizeof bytes);
        std::copy(given.begin(), given.end(), bytes);
        length = given.size();
    }
    uint8_t bytes[40] = {};
    size_t length = 0;
};

struct OpenIndex {
    std::string path;
    bool built = false;            // made by the script
    unsigned errorsAtBuild = 0;    // harmful errors seen before it was made
};

class Session {
public:
    explicit Session(const std::string& dir) : dir_(dir) {}
    ~Session() { Db_CloseAll(); }

    bool open(bool withIndex)
    {
        area_ = Db_Use(table());
        if (area_ && withIndex && Db_SetIndex(area_, dir_ + "/t.ndx") > 0)
            indexes_.push_back({dir_ + "/t.ndx"});
        return area_ != nullptr;
    }

    void run(Input& input)
    {
        walk();
        for (size_t n = 0; n < kMaxOperations && !input.atEnd() && area_; ++n) step(input);
        if (area_) checkBuiltIndexes();
    }

    // The errors so far but those of a step at BOF or EOF.
    unsigned harmfulErrors()
    {
        for (const DbFailure& failure : recorded_.take())
            if (failure.code != DbError::BofEof) ++harmful_;
        return harmful_;
    }

private:
    std::string table() const { return dir_ + "/t.dbf"; }
    bool onRecord() const { return !Db_Eof(area_) && !Db_Bof(area_); }

    // The record data from the script, the rest of the record blank.
    std::vector<uint8_t> recordData(Input& input)
    {
        std::vector<uint8_t> data(Db_RecLen(area_) - 1u, ' ');
        std::vector<uint8_t> given = input.bytes(input.byte());
        std::copy(given.begin(), given.begin() + std::min(given.size(), data.size()), data.begin());
        return data;
    }

    void walk()
    {
        uint32_t limit = Db_RecCount(area_) + 4;
        uint32_t steps = 0;
        std::vector<uint8_t> data(Db_RecLen(area_));
        for (Db_GoTop(area_); !Db_Eof(area_) && steps < limit; Db_Skip(area_, 1), ++steps)
            Db_Get(area_, data.data());
        steps = 0;
        for (Db_GoBottom(area_); !Db_Bof(area_) && steps < limit; Db_Skip(area_, -1), ++steps) {}
    }

    // An expression of the fields picked by the bits of mask (the first eight fields).
    std::string expressionOf(uint8_t mask) const
    {
        std::string expression;
        const DbTable* t = Db_Table(area_);
        for (int i = 0; i < 8 && i < t->fieldCount; ++i)
            if (mask & (1u << i)) expression += (expression.empty() ? "" : "+") + std::string(t->fields[i].name);
        return expression;
    }

    void makeIndex(Input& input)
    {
        uint8_t mask = input.byte();
        if (madeIndexes_ >= kMaxMadeIndexes) return;
        std::string path = dir_ + "/m" + std::to_string(madeIndexes_++) + ".ndx";
        unsigned before = harmfulErrors();
        if (Db_MakeIndex(area_, path, expressionOf(mask), input.byte() & 1) > 0)
            indexes_.push_back({path, true, before});
    }

    void reopen()
    {
        Db_Close(area_);
        std::vector<OpenIndex> kept;
        area_ = Db_Use(table());
        if (!area_) return;
        for (const OpenIndex& index : indexes_)
            if (Db_SetIndex(area_, index.path) > 0) kept.push_back(index);
        indexes_ = kept;
    }

    // A second table from this one: sorted on a field, or copied field by field into a new
    // table of the same fields; then walked.
    void derivedTable(bool sorted, uint8_t field)
    {
        DbTable* t = Db_Table(area_);
        std::string path = dir_ + (sorted ? "/s.dbf" : "/c.dbf");
        DbArea* other = nullptr;
        if (sorted) {
            Db_Sort(t, path, t->fieldCount > 0 ? t->fields[field % t->fieldCount].name : "");
            other = Db_Use(path);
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
            other = Db_Create(path, fields.data(), static_cast<int>(fields.size()));
            if (other) Db_CopyRecords(area_, other);
        }
        if (!other) return;
        std::vector<uint8_t> data(Db_RecLen(other));
        uint32_t limit = Db_RecCount(other) + 1;
        for (Db_GoTop(other); !Db_Eof(other) && limit-- > 0; Db_Skip(other, 1)) Db_Get(other, data.data());
        Db_Close(other);
    }

    void step(Input& input)
    {
        uint8_t op = input.byte();
        switch (op % 22) {
        case 0: Db_Append(area_, recordData(input).data()); break;
        case 1: {
            SearchKey key(input);
            Db_Seek(area_, key.bytes, key.length);
            break;
        }
        case 2: {
            SearchKey key(input);
            Db_Count(area_, key.bytes, key.length);
            break;
        }
        case 3: Db_Remove(area_); break;
        case 4: Db_Delete(area_); break;
        case 5: Db_Recall(area_); break;
        case 6: Db_Replace(area_, recordData(input).data()); break;
        case 7: Db_Skip(area_, static_cast<int8_t>(input.byte())); break;
        case 8: Db_GoTop(area_); break;
        case 9: Db_GoBottom(area_); break;
        case 10: Db_Reindex(area_); break;
        case 11: Db_Pack(area_); break;
        case 12: makeIndex(input); break;
        case 13: Db_SetOrder(area_, input.byte() % (area_->indexCount + 1)); break;
        case 14: Db_SetDeleted(!Db_DeletedHidden()); break;
        case 15: Db_Flush(area_); break;
        case 16: reopen(); break;
        case 17: derivedTable(true, input.byte()); break;
        case 18: derivedTable(false, 0); break;
        case 19:
            Db_Flush(area_);
            for (int i = 1; i <= area_->indexCount; ++i) Db_CheckIndex(Db_Table(area_), Db_Index(area_, i));
            break;
        case 20:
            if (onRecord()) {
                std::vector<uint8_t> data(Db_RecLen(area_));
                Db_Get(area_, data.data());
                Db_Deleted(area_);
            }
            break;
        case 21:
            if (DbArea* made = Db_CreateFrom(dir_ + "/f.dbf", table())) Db_Close(made);
            break;
        }
    }

    void checkBuiltIndexes()
    {
        Db_Flush(area_);
        for (int i = 1; i <= area_->indexCount; ++i) {
            const OpenIndex& index = indexes_[i - 1];
            if (!index.built || harmfulErrors() != index.errorsAtBuild) continue;
            DbIndexCheck check = Db_CheckIndex(Db_Table(area_), Db_Index(area_, i));
            if (check.problems.empty()) continue;
            std::fprintf(stderr, "index %s built by the script does not match its table:\n",
                         index.path.c_str());
            for (const std::string& problem : check.problems) std::fprintf(stderr, "  %s\n", problem.c_str());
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    std::vector<uint8_t> table = input.bytes(input.word());
    bool hasIndex = !input.atEnd();
    std::vector<uint8_t> index = input.bytes(input.word());
    std::string dir = workDirectory();
    for (const char* name : {"/s.dbf", "/c.dbf", "/f.dbf"}) std::filesystem::remove(dir + name);
    for (int i = 0; i < kMaxMadeIndexes; ++i) std::filesystem::remove(dir + "/m" + std::to_string(i) + ".ndx");
    writeFile(dir + "/t.dbf", table.data(), table.size());
    writeFile(dir + "/t.ndx", index.data(), index.size());

    Db_SetDeleted(false);
    Session session(dir);
    if (session.open(hasIndex)) session.run(input);
    return 0;
}
