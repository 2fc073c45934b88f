#include "dbengine/index_build.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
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
  std::FILE* out;  // the new index file, beside the old one
  std::FILE* input;
  uint32_t left;              // items not read yet
  std::vector<uint8_t> item;  // record number (4 bytes) + key
  uint32_t nextBlock = 1;
  uint32_t previous = 0;  // the last finished block, shared by all levels
  uint8_t lastKey[kNdxMaxKeyLength] = {};
  bool anyKept = false;
  bool failed = false;
  bool readFailed = false;
  std::vector<uint8_t> unwritten = {};   // finished blocks not in the file yet, in block order
  uint32_t firstUnwritten = 1;           // the block number of the first of them
  std::vector<uint32_t> finished = {};   // interior blocks finished so far, by depth
  std::vector<int64_t> shortBlock = {};  // by depth: the block that takes one child fewer, or -1
};

// A block on the right edge that would get a single child (no key at all, only its trailing
// pointer) is legal, but other dBASE software does not follow such a block: the block before
// it gives up its last child instead, so every interior block but the root has a key. Worked
// out from the number of items before the load; a unique index, whose leaves may hold fewer
// keys than items, is left as it comes.
void PlanShortBlocks(BulkLoad& load) {
  uint32_t perLeaf = NdxKeysPerBlock(load.index), fanout = perLeaf + 1u;
  load.finished.assign(kNdxMaxDepth + 1, 0);
  load.shortBlock.assign(kNdxMaxDepth + 1, -1);
  if (NdxUnique(load.index)) return;
  uint64_t blocks = std::max<uint64_t>(1, (uint64_t{load.left} + perLeaf - 1) / perLeaf);
  for (int depth = 1; blocks > 1 && depth <= kNdxMaxDepth; ++depth) {
    uint64_t children = blocks;
    blocks = (children + fanout - 1) / fanout;
    if (blocks > 1 && children - (blocks - 1) * fanout == 1)
      load.shortBlock[depth] = static_cast<int64_t>(blocks) - 2;
  }
}

constexpr size_t kBlocksPerWrite = kIoChunkSize / kNdxBlockSize;

void WriteFinishedBlocks(BulkLoad& load) {
  if (load.unwritten.empty()) return;
  if (!IoWriteAt(load.out, uint64_t{load.firstUnwritten} * kNdxBlockSize, load.unwritten.data(),
          load.unwritten.size()))
    load.failed = true;  // raised when the new file is gone again
  load.firstUnwritten += static_cast<uint32_t>(load.unwritten.size() / kNdxBlockSize);
  load.unwritten.clear();
}

void FinishBlock(BulkLoad& load, DbNode* node) {
  node->block = load.nextBlock++;
  load.unwritten.insert(load.unwritten.end(), node->image, node->image + kNdxBlockSize);
  if (load.unwritten.size() == kBlocksPerWrite * kNdxBlockSize) WriteFinishedBlocks(load);
  load.previous = node->block;
}

bool ReadItem(BulkLoad& load) {
  if (IoRead(load.input, load.item.data(), load.item.size())) {
    --load.left;
    return true;
  }
  load.failed = load.readFailed = true;
  return false;
}

int FillLeaf(BulkLoad& load, DbNode* node) {
  DbIndex* index = load.index;
  uint16_t keyLength = NdxKeyLength(index);
  int count = 0;
  while (count < NdxKeysPerBlock(index) && load.left > 0 && ReadItem(load)) {
    const uint8_t* key = load.item.data() + 4;
    if (NdxUnique(index) && load.anyKept &&
        NdxCompareKeys(index, key, load.lastKey, keyLength) == 0)
      continue;
    NdxSetChild(index, node, count, 0);
    NdxSetRecNo(index, node, count, LeGet32(load.item.data()));
    NdxSetKeyBytes(index, node, count, key);
    std::memcpy(load.lastKey, key, keyLength);
    load.anyKept = true;
    ++count;
  }
  NdxSetChild(index, node, count, 0);
  return count;
}

void BuildSubtree(BulkLoad& load, int depth);

// Each entry points at the subtree just finished and carries its largest key.
int FillInterior(BulkLoad& load, DbNode* node, int depth) {
  DbIndex* index = load.index;
  if (load.previous == 0) BuildSubtree(load, depth - 1);
  int count = 0;
  int keys = NdxKeysPerBlock(index);
  if (load.finished[depth]++ == load.shortBlock[depth]) --keys;
  while (count < keys && load.left > 0 && !load.failed) {
    NdxSetChild(index, node, count, load.previous);
    NdxSetRecNo(index, node, count, 0);
    NdxSetKeyBytes(index, node, count, load.lastKey);
    ++count;
    load.previous = 0;
    BuildSubtree(load, depth - 1);
  }
  NdxSetChild(index, node, count, load.previous);
  return count;
}

void BuildSubtree(BulkLoad& load, int depth) {
  DbIndex* index = load.index;
  DbNode* node = NdxLoad(index, 0);  // the buffer of the next deeper level
  if (!node) {
    load.failed = true;
    return;
  }
  std::memset(node->image, 0, sizeof node->image);
  int count = depth == 0 ? FillLeaf(load, node) : FillInterior(load, node, depth);
  NdxSetEntryCount(node, static_cast<uint16_t>(count));
  FinishBlock(load, node);
  index->current = node->upper;
}

int CompareRecordNumbers(const uint8_t* a, const uint8_t* b) {
  uint32_t x = LeGet32(a), y = LeGet32(b);
  return (x > y) - (x < y);
}

// Byte-wise order of two keys, eight bytes at a time: cheaper than a call to memcmp for the
// short keys of an index, which the sort compares millions of times.
int CompareKeyBytes(const uint8_t* a, const uint8_t* b, size_t length) {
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
DbItemCompare ItemOrder(const DbIndex* index, uint16_t keyType, uint16_t keyLength) {
  if (keyType == kNdxNumericKey)
    return [index, keyLength](const uint8_t* a, const uint8_t* b) {
      int order = NdxCompareKeys(index, a + 4, b + 4, keyLength);
      return order != 0 ? order : CompareRecordNumbers(a, b);
    };
  return [keyLength](const uint8_t* a, const uint8_t* b) {
    int order = CompareKeyBytes(a + 4, b + 4, keyLength);
    return order != 0 ? order : CompareRecordNumbers(a, b);
  };
}

// Writes a new tree from `count` sorted items (record number + key) read from `sorted` into a
// file beside the index's name, with the header it is to have. In a unique index only the
// first item of each key is kept. False after an error, with nothing left beside.
bool LoadBeside(
    DbIndex* index, std::FILE* sorted, uint32_t count, size_t itemSize, NdxNewTree& tree) {
  tree.path = DbBesideName(index->name);
  std::FILE* out = std::fopen(tree.path.c_str(), "w+b");
  NdxForgetBlocks(index);
  if (!out) {
    DbNoteFileFailure(errno, tree.path);
    DbRaiseError(DbError::kWrite);
    return false;
  }
  BulkLoad load{index, out, sorted, count, std::vector<uint8_t>(itemSize)};
  load.unwritten.reserve(kBlocksPerWrite * kNdxBlockSize);
  PlanShortBlocks(load);
  for (int depth = 0; depth < kNdxMaxDepth; ++depth) {
    index->current = nullptr;
    BuildSubtree(load, depth);
    if (load.left == 0 || load.failed) break;
  }
  WriteFinishedBlocks(load);
  std::memcpy(tree.header, index->header, kNdxBlockSize);
  LePut32(tree.header, load.previous);
  LePut32(tree.header + 4, load.nextBlock);
  tree.stream = out;
  if (load.failed || !IoWriteAt(out, 0, tree.header, kNdxBlockSize)) {
    NdxDiscardTree(tree);
    DbRaiseError(load.readFailed ? DbError::kRead : DbError::kWrite);
    return false;
  }
  return true;
}

// Sorts every record's key and loads the new tree beside the index; false after an error was
// raised.
bool SortAndLoad(
    DbTable* table, DbIndex* index, const DbKeyExpression& expression, NdxNewTree& tree) {
  NdxSetKey(index, expression.keyType, expression.keyLength);
  uint16_t keyLength = expression.keyLength;
  DbSortFiles files;
  if (!files.Create(index->name)) return false;
  DbExternalSort sort(keyLength + 4u, 0, ItemOrder(index, expression.keyType, keyLength));
  if (!sort.Ready()) return false;

  uint32_t count = DbfRecCount(table);
  uint32_t recno = 0;
  uint8_t key[kNdxMaxKeyLength];
  table->cachedRecord = 0;
  // Let go of once the runs are written, before the merge takes its readers.
  auto records = std::make_unique<IoChunkReader>(
      table->stream, DbfHeaderLength(table), uint64_t{count} * table->record.size());
  auto nextItem = [&](uint8_t* item) {
    if (!records->Read(table->record.data(), table->record.size())) {
      DbRaiseError(DbError::kRead);
      return false;
    }
    LePut32(item, ++recno);
    DbEvaluateKey(table, expression, key);
    std::memcpy(item + 4, key, keyLength);
    return true;
  };
  bool runsWritten = sort.WriteRuns(files, count, nextItem, nullptr);
  records.reset();
  table->cachedRecord = 0;
  if (!runsWritten) return false;
  int holder = sort.MergeAll(files, nullptr);
  if (holder < 0) return false;
  if (!IoSeek(files.files[holder], 0)) {
    DbRaiseError(DbError::kRead);
    return false;
  }
  return LoadBeside(index, files.files[holder], count, keyLength + 4u, tree);
}

}  // namespace

bool NdxBuildBeside(DbTable* table, DbIndex* index, NdxNewTree& tree) {
  DbKeyExpression expression;
  if (!DbParseKeyExpression(table, NdxExpression(index), expression)) return false;
  // The index goes on with its old file and header until the new tree is installed.
  uint8_t oldHeader[kNdxBlockSize];
  std::memcpy(oldHeader, index->header, kNdxBlockSize);
  bool built = SortAndLoad(table, index, expression, tree);
  std::memcpy(index->header, oldHeader, kNdxBlockSize);
  NdxForgetBlocks(index);
  return built;
}

bool NdxInstallTree(DbIndex* index, NdxNewTree& tree) {
  if (!DbInstallFile(tree.stream, tree.path, index->name)) {
    NdxDiscardTree(tree);
    DbRaiseError(DbError::kWrite);
    return false;
  }
  if (index->stream) std::fclose(index->stream);
  index->stream = tree.stream;
  tree.stream = nullptr;
  std::memcpy(index->header, tree.header, kNdxBlockSize);
  index->headerDirty = false;
  NdxForgetBlocks(index);
  if (index->journal) NdxJoinWrite(index, index->journal);
  return true;
}

void NdxDiscardTree(NdxNewTree& tree) {
  if (!tree.stream) return;
  std::fclose(tree.stream);
  tree.stream = nullptr;
  DbDiscard(tree.path);
}

bool NdxBuild(DbTable* table, DbIndex* index) {
  NdxNewTree tree;
  return NdxBuildBeside(table, index, tree) && NdxInstallTree(index, tree);
}
