#include "dbengine/batch_append.h"

#include <cstring>

#include "dbengine/file_io.h"
#include "dbengine/file_replace.h"
#include "dbengine/index_build.h"
#include "dbengine/key_expression.h"
#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
#include "dbengine/write_journal.h"
#include "dbengine/write_transaction.h"

namespace {

// Past the bound the changed blocks of an index go to the file, inside the write (so that a
// failure puts them back as well), and all its blocks are let go. Checked every
// kCacheCheckInterval records.
constexpr size_t kCacheCheckInterval = 128;

// A batch of 1,024 records or more that is at least a twentieth of the table before it has its
// indexes built afresh instead of each key put in: a build reads the table once, in order, and
// writes compact trees in bounded memory, where each key put in in no order touches some block
// of the tree, kept in memory until the write ends. Measured with the grade index, a twentieth
// takes as long either way; a build needs a fifth of the memory.
constexpr uint32_t kFewestRecordsToBuild = 1024;
constexpr uint64_t kTableShareToBuild = 20;

void BoundIndexCaches(DbArea* area, size_t cachedBlocks) {
  for (int i = 1; i <= area->indexCount; ++i) {
    DbIndex* index = DbIndexOf(area, i);
    if (index->blocks.Held() <= cachedBlocks) continue;
    if (!NdxWriteChanges(index)) return FailWrite(area->table->journal);
    NdxForgetBlocks(index);
  }
}

// Puts back every file of the area as the running write found it; the reason was reported.
void UndoWrite(DbArea* area) {
  if (!area->table->journal) return;
  DbQuietErrors quiet;  // the undo's own "write failed" would only repeat the first error
  FailWrite(area->table->journal);
}

// Appends the source's records to the table, their keys not yet in any index, the first one
// marked as a batch's start (table_file.h); the step that ended them.
DbSourceStep AppendRecords(DbArea* area, const DbRecordSource& next) {
  DbTable* table = area->table;
  DbSourceStep step = DbSourceStep::kEnd;
  uint32_t first = DbfRecCount(table) + 1;
  while (DbLastError() == DbError::kNone &&
         (step = next(table->record.data() + 1)) == DbSourceStep::kRecord) {
    const bool opensBatch = DbfRecCount(table) + 1 == first;
    table->record[0] = opensBatch ? kDbfEndMarker : kDbfLive;
    DbfAppend(table);
    if (opensBatch && DbfRecCount(table) == first) table->batchStart = first;
  }
  table->cachedRecord = 0;
  return step;
}

// Puts the key of every record from `first` on into each index, as an append does (a key that
// a unique index holds already raises DBE_DUPKEY).
void InsertKeys(DbArea* area, uint32_t first, size_t cachedBlocks) {
  DbTable* table = area->table;
  uint32_t count = DbfRecCount(table);
  IoChunkReader records(table->stream, DbfRecordOffset(table, first),
      uint64_t{count - first + 1} * table->record.size());
  uint8_t key[kNdxMaxKeyLength];
  for (uint32_t recno = first; recno <= count && DbLastError() == DbError::kNone; ++recno) {
    if (!records.Read(table->record.data(), table->record.size())) {
      DbRaiseError(DbError::kRead);
      break;
    }
    for (int i = 0; i < area->indexCount && DbLastError() == DbError::kNone; ++i) {
      DbIndex* index = area->indexes[i];
      if (DbBuildKey(table, index, key) && NdxPrepareInsert(index, key) == NdxInsertPlace::kReady)
        NdxInsertPrepared(index, key, recno);
    }
    if ((recno - first + 1) % kCacheCheckInterval == 0) BoundIndexCaches(area, cachedBlocks);
  }
  table->cachedRecord = 0;
}

// Whether the area's indexes are better built afresh after `appended` records joined the
// `before` ones, and may be: a build keeps only the first record of a repeated key where the
// batch must fail, so no index is unique; and it replaces the file, which one with other
// names (hard links) must not be.
bool BuildPays(const DbArea* area, uint32_t before, uint32_t appended) {
  if (appended < kFewestRecordsToBuild || appended * kTableShareToBuild < before) return false;
  for (int i = 0; i < area->indexCount; ++i)
    if (NdxUnique(area->indexes[i]) || pf::HasOtherNames(area->indexes[i]->name)) return false;
  return true;
}

enum class BuildOutcome { kBuilt, kNotBuilt, kFailed };

// Builds every index of the area afresh: each new tree is written beside its index first, and
// only when all are there do they replace their files. A tree that cannot be written (no new
// file may be made in the index's directory, the disk is full) leaves every index as it was:
// NotBuilt, quietly, for the keys to be put in one by one instead. Failed (the error raised)
// when a tree could not replace its file after all were written.
BuildOutcome BuildIndexes(DbArea* area) {
  std::vector<NdxNewTree> trees(static_cast<size_t>(area->indexCount));
  bool built = true;
  {
    DbQuietErrors quiet;
    for (int i = 0; i < area->indexCount && built; ++i)
      built = NdxBuildBeside(area->table, area->indexes[i], trees[static_cast<size_t>(i)]);
  }
  bool installed = built;
  for (int i = 0; i < area->indexCount && installed; ++i)
    installed = NdxInstallTree(area->indexes[i], trees[static_cast<size_t>(i)]);
  for (NdxNewTree& tree : trees) NdxDiscardTree(tree);
  return !built      ? BuildOutcome::kNotBuilt
         : installed ? BuildOutcome::kBuilt
                     : BuildOutcome::kFailed;
}

// The records are appended first and their keys put in after, or the indexes built afresh
// when that is quicker: either way inside the one write.
DbSourceStep AppendWithKeys(DbArea* area, const DbRecordSource& next, size_t cachedBlocks) {
  DbWriteScope scope(area);
  if (!scope.Ok()) return DbSourceStep::kFailed;
  uint32_t before = DbRecCount(area);
  DbSourceStep step = AppendRecords(area, next);
  uint32_t appended = DbRecCount(area) - before;
  if (step == DbSourceStep::kFailed || DbLastError() != DbError::kNone || appended == 0)
    return step;
  if (!BuildPays(area, before, appended) || BuildIndexes(area) == BuildOutcome::kNotBuilt)
    InsertKeys(area, before + 1, cachedBlocks);
  return step;
}

}  // namespace

size_t DbAppendBatch(DbArea* area, const DbRecordSource& next, size_t cachedBlocks) {
  DbClearError();
  DbLock batch(area, DbLockMode::kExclusive);
  if (!batch.Held()) return 0;
  DbCommit(area);  // the batch is a write of its own
  // No controlling index while the batch runs: the area's place is found again at its end.
  int order = area->order;
  area->order = 0;
  uint32_t before = DbRecCount(area);
  DbSourceStep step = AppendWithKeys(area, next, cachedBlocks);
  if (DbLastError() != DbError::kNone || step == DbSourceStep::kFailed) UndoWrite(area);
  area->order = static_cast<int16_t>(order);
  DbCommit(area);
  size_t appended = DbRecCount(area) - before;
  if (appended == 0) {
    DbPlaceBottom(area, 0);
  } else {
    area->current = DbRecCount(area);  // the last record appended, as after DbAppend
    DbRefind(area);
  }
  return appended;
}

size_t DbAppendBatch(DbArea* area, const std::vector<std::vector<uint8_t>>& records) {
  size_t i = 0;
  return DbAppendBatch(area, [&](uint8_t* data) {
    if (i == records.size()) return DbSourceStep::kEnd;
    std::memcpy(data, records[i++].data(), records.front().size());
    return DbSourceStep::kRecord;
  });
}

bool DbKeyOfImage(DbArea* area, const DbIndex* index, const uint8_t* data, uint8_t* key) {
  DbTable* table = area->table;
  table->record[0] = kDbfLive;
  std::memcpy(table->record.data() + 1, data, table->record.size() - 1);
  table->cachedRecord = 0;  // the buffer holds no record of the file now
  return DbBuildKey(table, index, key);
}
