// Reading and changing records through a work area; every open index is kept up to date.
#include <cstring>
#include <vector>

#include "dbengine/key_expression.h"
#include "dbengine/work_area.h"
#include "dbengine/write_journal.h"
#include "dbengine/write_transaction.h"

namespace {

// Get, replace, remove, delete, recall and the deletion test need a current record.
bool OnRecord(const DbArea* area) {
  if (!area->bof && !area->eof) return true;
  DbRaiseError(DbError::kBofEof);
  return false;
}

// Loads the current record into the table's buffer; false after a reported failure.
bool ReadCurrent(DbArea* area) {
  DbfRead(area->table, area->current);
  return area->table->cachedRecord == area->current;
}

size_t DataLength(const DbArea* area) { return DbfRecordLength(area->table) - 1u; }

void PutData(DbArea* area, const uint8_t* data) {
  std::memcpy(area->table->record.data() + 1, data, DataLength(area));
}

// Exchanges the current record's entry in one index for the key of the new data. The buffer
// holds the record's old data on entry and again on return, for the next index.
void ExchangeKey(DbArea* area, DbIndex* index, const uint8_t* data) {
  DbTable* table = area->table;
  uint8_t oldKey[kNdxMaxKeyLength];
  uint8_t newKey[kNdxMaxKeyLength];
  if (!DbBuildKey(table, index, oldKey) || !DbFindEntry(index, oldKey, area->current)) return;
  PutData(area, data);
  DbBuildKey(table, index, newKey);
  if (std::memcmp(oldKey, newKey, NdxKeyLength(index)) != 0) {
    NdxDeleteCurrent(index);
    NdxInsert(index, newKey, area->current);
  }
  table->cachedRecord = 0;
  ReadCurrent(area);
}

}  // namespace

void DbRefind(DbArea* area) {
  if (DbWritesStopped(area->table)) return DbPlaceBottom(area, 0);  // the write was undone
  DbIndex* index = DbControllingIndex(area);
  if (index && ReadCurrent(area)) {
    uint8_t key[kNdxMaxKeyLength];
    if (DbBuildKey(area->table, index, key)) DbFindEntry(index, key, area->current);
  }
  DbPlaceBottom(area, area->current);
}

void DbGet(DbArea* area, uint8_t* destination) {
  if (!OnRecord(area) || !ReadCurrent(area)) return;
  std::memcpy(destination, area->table->record.data() + 1, DataLength(area));
}

namespace {

// The record's keys, and for each index whether its key goes in.
struct AppendPlaces {
  uint8_t keys[kDbMaxIndexes][kNdxMaxKeyLength];
  bool ready[kDbMaxIndexes] = {};
};

// Puts the data in the record buffer and finds every index's place for its key. False when an
// index's tree turned out damaged on the way (DBE_READ raised): then nothing may be written.
bool FindAppendPlaces(DbArea* area, const uint8_t* data, AppendPlaces& places) {
  DbTable* table = area->table;
  table->record[0] = kDbfLive;
  PutData(area, data);
  table->cachedRecord = 0;  // the buffer holds no record of the file now
  for (int i = 0; i < area->indexCount; ++i) {
    DbIndex* index = area->indexes[i];
    if (!DbBuildKey(table, index, places.keys[i])) continue;
    NdxInsertPlace place = NdxPrepareInsert(index, places.keys[i]);
    if (place == NdxInsertPlace::kUnreadable) return false;
    places.ready[i] = place == NdxInsertPlace::kReady;
  }
  return true;
}

}  // namespace

bool DbAppendPossible(DbArea* area, const uint8_t* data) {
  DbLock lock(area, DbLockMode::kShared);
  AppendPlaces places;
  return lock.Held() && FindAppendPlaces(area, data, places);
}

void DbAppend(DbArea* area, const uint8_t* data) {
  // Under the lock every index's place is found before the write begins.
  DbLock lock(area, DbLockMode::kExclusive);
  AppendPlaces places;
  if (!lock.Held() || !FindAppendPlaces(area, data, places)) return;
  DbWriteScope scope(area);
  if (!scope.Ok()) return;
  DbTable* table = area->table;
  DbfAppend(table);
  uint32_t recno = DbfRecCount(table);
  area->current = recno;
  for (int i = 0; i < area->indexCount && !DbWritesStopped(table); ++i)
    if (places.ready[i]) NdxInsertPrepared(area->indexes[i], places.keys[i], recno);
  DbRefind(area);
}

void DbReplace(DbArea* area, const uint8_t* data) {
  if (!OnRecord(area)) return;
  DbWriteScope scope(area);
  if (!scope.Ok() || !ReadCurrent(area)) return;
  for (int i = 0; i < area->indexCount; ++i) ExchangeKey(area, area->indexes[i], data);
  PutData(area, data);
  DbfWrite(area->table, area->current);
  DbRefind(area);
}

namespace {

// Walks every index path that removing the current record will walk: to the entries of the
// last record and of the current one. False when a tree turned out damaged on the way (11
// raised): then nothing may be written.
bool RemovalPathsReadable(DbArea* area) {
  DbTable* table = area->table;
  unsigned errorsBefore = DbErrorCount();
  for (uint32_t recno : {DbfRecCount(table), area->current}) {
    table->cachedRecord = 0;
    DbfRead(table, recno);
    for (int i = 0;
         i < area->indexCount && table->cachedRecord == recno && DbErrorCount() == errorsBefore;
         ++i) {
      uint8_t key[kNdxMaxKeyLength];
      if (DbBuildKey(table, area->indexes[i], key)) DbFindEntry(area->indexes[i], key, recno);
    }
  }
  return DbErrorCount() == errorsBefore;
}

}  // namespace

// The last record takes the place of the removed one, so record numbers stay dense. The
// header's lower count is written first: should the program die before the removal is
// complete, the last record stands past the count and the repair's rule (table_sharing.h)
// keeps it, or drops it once its copy stands in the removed record's place.
void DbRemove(DbArea* area) {
  if (!OnRecord(area)) return;
  DbLock lock(area, DbLockMode::kExclusive);
  if (!lock.Held() || !RemovalPathsReadable(area)) return;
  DbWriteScope scope(area);
  if (!scope.Ok()) return;
  DbTable* table = area->table;
  uint32_t last = DbfRecCount(table);
  DbfRead(table, last);
  if (table->cachedRecord != last) return;
  std::vector<uint8_t> moved(table->record.begin() + 1, table->record.end());
  for (int i = 0; i < area->indexCount; ++i) {
    uint8_t key[kNdxMaxKeyLength];
    DbIndex* index = area->indexes[i];
    if (DbBuildKey(table, index, key) && DbFindEntry(index, key, last)) NdxDeleteCurrent(index);
  }
  DbfSetRecCount(table, last - 1);
  table->modified = true;
  table->headerDirty = true;  // so that a flush, not only the close, puts the count on disk
  DbfWriteHeader(table);
  if (area->current != last && !DbWritesStopped(table)) DbReplace(area, moved.data());
  table->cachedRecord = 0;
  if (last == 1) area->bof = area->eof = true;
  if (!DbfCutAfterLastRecord(table)) FailWrite(table->journal);
}

void DbDelete(DbArea* area) {
  if (!OnRecord(area)) return;
  DbWriteScope scope(area);
  if (!scope.Ok()) return;
  DbfDelete(area->table, area->current);
  if (DbDeletedHidden()) DbSkip(area, 1);
}

void DbRecall(DbArea* area) {
  if (!OnRecord(area)) return;
  DbWriteScope scope(area);
  if (scope.Ok()) DbfRecall(area->table, area->current);
}

int DbDeleted(DbArea* area) {
  if (!OnRecord(area)) return -1;
  return DbfDeleted(area->table, area->current) ? 1 : 0;
}
