#include "dbengine/batch_append.h"

#include <cstring>

#include "dbengine/key_expression.h"
#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
#include "dbengine/write_journal.h"
#include "dbengine/write_transaction.h"

namespace {

// Past the bound the changed blocks of an index go to the file, inside the write (so that a
// failure puts them back as well), and all its blocks are let go. Checked every
// kCacheCheckInterval records.
constexpr size_t kCacheCheckInterval = 1024;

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

}  // namespace

size_t DbAppendBatch(DbArea* area, const DbRecordSource& next, size_t cachedBlocks) {
  DbClearError();
  DbLock batch(area, DbLockMode::kExclusive);
  if (!batch.Held()) return 0;
  DbCommit(area);  // the batch is a write of its own
  // No controlling index while the batch runs: each append would find its entry again.
  int order = area->order;
  area->order = 0;
  uint32_t before = DbRecCount(area);
  std::vector<uint8_t> data(DbfRecordLength(area->table) - 1u);
  DbSourceStep step = DbSourceStep::kEnd;
  for (size_t n = 1;
       DbLastError() == DbError::kNone && (step = next(data.data())) == DbSourceStep::kRecord;
       ++n) {
    DbAppend(area, data.data());
    if (n % kCacheCheckInterval == 0) BoundIndexCaches(area, cachedBlocks);
  }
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
