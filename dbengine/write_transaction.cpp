#include "dbengine/write_transaction.h"

#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/pair_stamp.h"
#include "dbengine/work_area_state.h"
#include "dbengine/write_journal.h"

namespace {

void Detach(DbArea* area) {
  area->table->journal = nullptr;
  for (int i = 0; i < area->indexCount; ++i) area->indexes[i]->journal = nullptr;
}

bool CommitIndexes(DbArea* area) {
  for (int i = 0; i < area->indexCount; ++i) {
    DbIndex* index = area->indexes[i];
    if (!NdxWriteChanges(index)) return false;  // the changed blocks before the header
    if (index->headerDirty && !IoWriteAt(index->stream, 0, index->header, kNdxBlockSize))
      return false;
    index->headerDirty = false;
    if (index->stream && !IoCommit(index->stream)) return false;
  }
  return true;
}

// The records on disk first, a batch's first record then made live, then the header that counts
// them.
bool CommitTable(DbTable* table) {
  static const uint8_t marker = kDbfEndMarker, live = kDbfLive;
  uint64_t end = DbfRecordOffset(table, DbfRecCount(table) + 1);
  if (!IoWriteAt(table->stream, end, &marker, 1) || !IoCommit(table->stream)) return false;
  if (table->batchStart != 0) {
    if (!IoWriteAt(table->stream, DbfRecordOffset(table, table->batchStart), &live, 1) ||
        !IoCommit(table->stream))
      return false;
    table->batchStart = 0;
  }
  DbfStampDate(table);
  table->header[kDbfWriteFlag] = table->keepWriteFlag ? 1 : 0;
  if (!IoWriteAt(table->stream, 0, table->header, kDbfHeaderSize) || !IoCommit(table->stream))
    return false;
  table->headerDirty = false;
  table->modified = false;
  return true;
}

}  // namespace

DbWriteScope::DbWriteScope(DbArea* area)
    : lock_(area, DbLockMode::kExclusive), ok_(lock_.Held() && DbBeginWrite(area)) {}

bool DbBeginWrite(DbArea* area) {
  DbTable* table = area->table;
  if (table->journal) return !table->journal->Stopped();
  if (table->readOnly) {
    DbRaiseError(DbError::kWrite);
    return false;
  }
  auto* journal = new DbJournal;
  DbfJoinWrite(table, journal);
  table->header[kDbfWriteFlag] = 1;
  if (!IoWriteAt(table->stream, 0, table->header, kDbfHeaderSize) || !IoCommit(table->stream)) {
    journal->StopAndPutBack();
    table->journal = nullptr;
    delete journal;
    DbRaiseError(DbError::kWrite);
    return false;
  }
  for (int i = 0; i < area->indexCount; ++i) NdxJoinWrite(area->indexes[i], journal);
  return true;
}

void DbEndWrite(DbArea* area) {
  DbJournal* journal = area->table->journal;
  if (!journal) return;
  if (!journal->Stopped() && !(CommitIndexes(area) && CommitTable(area->table))) FailWrite(journal);
  if (!journal->Stopped()) DbStampIndexes(area);
  Detach(area);
  delete journal;
}
