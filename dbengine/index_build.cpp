#include "dbengine/index_build.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dbengine/byte_order.h"
#include "dbengine/error_codes.h"
#include "dbengine/external_sort.h"
#include "dbengine/file_io.h"
#include "dbengine/file_replace.h"
#include "dbengine/key_expression.h"

namespace {

// The state of one bottom-up load. Blocks are numbered in the order they are finished:
// children before parents, the root last. So the finished blocks follow each other in the
// file, and they are gathered and written many at a time.
struct BulkLoad {
    DbIndex* index;
    std::FILE* out;             // the new index file, beside the old one
    std::FILE* input;
    uint32_t left;              // items not read yet
    std::vector<uint8_t> item;  // record number (4 bytes) + key
    uint32_t nextBlock = 1;
    uint32_t previous = 0;      // the last finished block, shared by all levels
    uint8_t lastKey[kNdxMaxKeyLength] = {};
    bool anyKept = false;
    bool failed = false;
    bool readFailed = false;
    std::vector<uint8_t> unwritten = {};  // finished blocks not in the file yet, in block order
    uint32_t firstUnwritten = 1;          // the block number of the first of them
    std::vector<uint32_t> finished = {};  // interior blocks finished so far, by depth
    std::vector<int64_t> shortBlock = {}; // by depth: the block that takes one child fewer, or -1
};

// A block on the right edge that would get a single child (no key at all, only its trailing
// pointer) is legal, but other dBASE software does not follow such a block: the block before
// it gives up its last child instead, so every interior block but the root has a key. Worked
// out from the number of items before the load; a unique index, whose leaves may hold fewer
// keys than items, is left as it comes.
void planShortBlocks(BulkLoad& load)
{
    uint32_t perLeaf = Ndx_KeysPerBlock(load.index), fanout = perLeaf + 1u;
    load.finished.assign(kNdxMaxDepth + 1, 0);
    load.shortBlock.assign(kNdxMaxDepth + 1, -1);
    if (Ndx_Unique(load.index)) return;
    uint64_t blocks = std::max<uint64_t>(1, (uint64_t{load.left} + perLeaf - 1) / perLeaf);
    for (int depth = 1; blocks > 1 && depth <= kNdxMaxDepth; ++depth) {
        uint64_t children = blocks;
        blocks = (children + fanout - 1) / fanout;
        if (blocks > 1 && children - (blocks - 1) * fanout == 1)
            load.shortBlock[depth] = static_cast<int64_t>(blocks) - 2;
    }
}

constexpr size_t kBlocksPerWrite = kIoChunkSize / kNdxBlockSize;

void writeFinishedBlocks(BulkLoad& load)
{
    if (load.unwritten.empty()) return;
    if (!Io_WriteAt(load.out, uint64_t{load.firstUnwritten} * kNdxBlockSize,
                    load.unwritten.data(), load.unwritten.size()))
        load.failed = true;  // raised when the new file is gone again
    load.firstUnwritten += static_cast<uint32_t>(load.unwritten.size() / kNdxBlockSize);
    load.unwritten.clear();
}

void finishBlock(BulkLoad& load, DbNode* node)
{
    node->block = load.nextBlock++;
    load.unwritten.insert(load.unwritten.end(), node->image, node->image + kNdxBlockSize);
    if (load.unwritten.size() == kBlocksPerWrite * kNdxBlockSize) writeFinishedBlocks(load);
    load.previous = node->block;
}

bool readItem(BulkLoad& load)
{
    if (Io_Read(load.input, load.item.data(), load.item.size())) {
        --load.left;
        return true;
    }
    load.failed = load.readFailed = true;
    return false;
}

int fillLeaf(BulkLoad& load, DbNode* node)
{
    DbIndex* index = load.index;
    uint16_t keyLength = Ndx_KeyLength(index);
    int count = 0;
    while (count < Ndx_KeysPerBlock(index) && load.left > 0 && readItem(load)) {
        const uint8_t* key = load.item.data() + 4;
        if (Ndx_Unique(index) && load.anyKept &&
            Ndx_CompareKeys(index, key, load.lastKey, keyLength) == 0)
            continue;
        Ndx_SetChild(index, node, count, 0);
        Ndx_SetRecNo(index, node, count, Le_Get32(load.item.data()));
        Ndx_SetKeyBytes(index, node, count, key);
        std::memcpy(load.lastKey, key, keyLength);
        load.anyKept = true;
        ++count;
    }
    Ndx_SetChild(index, node, count, 0);
    return count;
}

void buildSubtree(BulkLoad& load, int depth);

// Each entry points at the subtree just finished and carries its largest key.
int fillInterior(BulkLoad& load, DbNode* node, int depth)
{
    DbIndex* index = load.index;
    if (load.previous == 0) buildSubtree(load, depth - 1);
    int count = 0;
    int keys = Ndx_KeysPerBlock(index);
    if (load.finished[depth]++ == load.shortBlock[depth]) --keys;
    while (count < keys && load.left > 0 && !load.failed) {
        Ndx_SetChild(index, node, count, load.previous);
        Ndx_SetRecNo(index, node, count, 0);
        Ndx_SetKeyBytes(index, node, count, load.lastKey);
        ++count;
        load.previous = 0;
        buildSubtree(load, depth - 1);
    }
    Ndx_SetChild(index, node, count, load.previous);
    return count;
}

void buildSubtree(BulkLoad& load, int depth)
{
    DbIndex* index = load.index;
    DbNode* node = Ndx_Load(index, 0);  // the buffer of the next deeper level
    if (!node) {
        load.failed = true;
        return;
    }
    std::memset(node->image, 0, sizeof node->image);
    int count = depth == 0 ? fillLeaf(load, node) : fillInterior(load, node, depth);
    Ndx_SetEntryCount(node, static_cast<uint16_t>(count));
    finishBlock(load, node);
    index->current = node->upper;
}

int compareRecordNumbers(const uint8_t* a, const uint8_t* b)
{
    uint32_t x = Le_Get32(a), y = Le_Get32(b);
    return (x > y) - (x < y);
}

// Byte-wise order of two keys, eight bytes at a time: cheaper than a call to memcmp for the
// short keys of an index, which the sort compares millions of times.
int compareKeyBytes(const uint8_t* a, const uint8_t* b, size_t length)
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return x < y ? -1 : 1;
        }
    }
    for (; i < length; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// The order of two sort items: by key, then by record number, so that no two items tie. A
// character key is compared byte-wise right here, as it is the common case and the sort's
// inner loop; a numeric one the index's own way.
DbItemCompare itemOrder(const DbIndex* index, uint16_t keyType, uint16_t keyLength)
{
    if (keyType == kNdxNumericKey)
        return [index, keyLength](const uint8_t* a, const uint8_t* b) {
            int order = Ndx_CompareKeys(index, a + 4, b + 4, keyLength);
            return order != 0 ? order : compareRecordNumbers(a, b);
        };
    return [keyLength](const uint8_t* a, const uint8_t* b) {
        int order = compareKeyBytes(a + 4, b + 4, keyLength);
        return order != 0 ? order : compareRecordNumbers(a, b);
    };
}

// Sorts every record's key and loads the new tree; false after an error was raised.
bool sortAndLoad(DbTable* table, DbIndex* index, const DbKeyExpression& expression)
{
    Ndx_SetKey(index, expression.keyType, expression.keyLength);
    uint16_t keyLength = expression.keyLength;
    DbSortFiles files;
    if (!files.create(index->name)) return false;
    DbExternalSort sort(keyLength + 4u, 0, itemOrder(index, expression.keyType, keyLength));
    if (!sort.ready()) return false;

    uint32_t count = Dbf_RecCount(table);
    uint32_t recno = 0;
    uint8_t key[kNdxMaxKeyLength];
    table->cachedRecord = 0;
    IoChunkReader records(table->stream, Dbf_HeaderLength(table),
                          uint64_t{count} * table->record.size());
    auto nextItem = [&](uint8_t* item) {
        if (!records.read(table->record.data(), table->record.size())) {
            Db_RaiseError(DbError::Read);
            return false;
        }
        Le_Put32(item, ++recno);
        Db_EvaluateKey(table, expression, key);
        std::memcpy(item + 4, key, keyLength);
        return true;
    };
    bool runsWritten = sort.writeRuns(files, count, nextItem, nullptr);
    table->cachedRecord = 0;
    if (!runsWritten) return false;
    int holder = sort.mergeAll(files, nullptr);
    if (holder < 0) return false;
    if (!Io_Seek(files.files[holder], 0)) {
        Db_RaiseError(DbError::Read);
        return false;
    }
    return Ndx_Bulkload(index, files.files[holder], count, keyLength + 4u);
}

}  // namespace

bool Ndx_Bulkload(DbIndex* index, std::FILE* sorted, uint32_t count, size_t itemSize)
{
    std::string beside = Db_BesideName(index->name);
    std::FILE* out = std::fopen(beside.c_str(), "w+b");
    Ndx_ForgetBlocks(index);
    if (!out) {
        Db_NoteFileFailure(errno, beside);
        Db_RaiseError(DbError::Write);
        return false;
    }
    BulkLoad load{index, out, sorted, count, std::vector<uint8_t>(itemSize)};
    load.unwritten.reserve(kBlocksPerWrite * kNdxBlockSize);
    planShortBlocks(load);
    for (int depth = 0; depth < kNdxMaxDepth; ++depth) {
        index->current = nullptr;
        buildSubtree(load, depth);
        if (load.left == 0 || load.failed) break;
    }
    writeFinishedBlocks(load);
    Ndx_ForgetBlocks(index);
    uint8_t header[kNdxBlockSize];
    std::memcpy(header, index->header, kNdxBlockSize);
    Le_Put32(header, load.previous);
    Le_Put32(header + 4, load.nextBlock);
    bool installed = !load.failed && Io_WriteAt(out, 0, header, kNdxBlockSize) &&
                     Db_InstallFile(out, beside, index->name);
    if (!installed) {
        std::fclose(out);
        Db_Discard(beside);
        Db_RaiseError(load.readFailed ? DbError::Read : DbError::Write);
        return false;
    }
    if (index->stream) std::fclose(index->stream);
    index->stream = out;
    std::memcpy(index->header, header, kNdxBlockSize);
    index->headerDirty = false;
    if (index->journal) Ndx_JoinWrite(index, index->journal);
    return true;
}

bool Ndx_Build(DbTable* table, DbIndex* index)
{
    DbKeyExpression expression;
    if (!Db_ParseKeyExpression(table, Ndx_Expression(index), expression)) return false;
    // Until the new tree is in place, the old file and header stay as they were.
    uint8_t oldHeader[kNdxBlockSize];
    std::memcpy(oldHeader, index->header, kNdxBlockSize);
    bool built = sortAndLoad(table, index, expression);
    if (!built) {
        std::memcpy(index->header, oldHeader, kNdxBlockSize);
        Ndx_ForgetBlocks(index);
    }
    return built;
}
