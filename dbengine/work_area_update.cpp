// Reading and changing records through a work area; every open index is kept up to date.
#include <cstring>
#include <vector>

#include "dbengine/key_expression.h"
#include "dbengine/work_area.h"
#include "dbengine/write_journal.h"
#include "dbengine/write_transaction.h"

namespace {

// Get, replace, remove, delete, recall and the deletion test need a current record.
bool onRecord(const DbArea* area)
{
    if (!area->bof && !area->eof) return true;
    Db_RaiseError(DbError::BofEof);
    return false;
}

// Loads the current record into the table's buffer; false after a reported failure.
bool readCurrent(DbArea* area)
{
    Dbf_Read(area->table, area->current);
    return area->table->cachedRecord == area->current;
}

size_t dataLength(const DbArea* area) { return Dbf_RecordLength(area->table) - 1u; }

void putData(DbArea* area, const uint8_t* data)
{
    std::memcpy(area->table->record.data() + 1, data, dataLength(area));
}

// Exchanges the current record's entry in one index for the key of the new data. The buffer
// holds the record's old data on entry and again on return, for the next index.
void exchangeKey(DbArea* area, DbIndex* index, const uint8_t* data)
{
    DbTable* table = area->table;
    uint8_t oldKey[kNdxMaxKeyLength];
    uint8_t newKey[kNdxMaxKeyLength];
    if (!Db_BuildKey(table, index, oldKey) || !Db_FindEntry(index, oldKey, area->current)) return;
    putData(area, data);
    Db_BuildKey(table, index, newKey);
    if (std::memcmp(oldKey, newKey, Ndx_KeyLength(index)) != 0) {
        Ndx_DeleteCurrent(index);
        Ndx_Insert(index, newKey, area->current);
    }
    table->cachedRecord = 0;
    readCurrent(area);
}

}  // namespace

void Db_Refind(DbArea* area)
{
    if (Db_WritesStopped(area->table)) return Db_PlaceBottom(area, 0);  // the write was undone
    DbIndex* index = Db_ControllingIndex(area);
    if (index && readCurrent(area)) {
        uint8_t key[kNdxMaxKeyLength];
        if (Db_BuildKey(area->table, index, key)) Db_FindEntry(index, key, area->current);
    }
    Db_PlaceBottom(area, area->current);
}

void Db_Get(DbArea* area, uint8_t* destination)
{
    if (!onRecord(area) || !readCurrent(area)) return;
    std::memcpy(destination, area->table->record.data() + 1, dataLength(area));
}

namespace {

// The record's keys, and for each index whether its key goes in.
struct AppendPlaces {
    uint8_t keys[kDbMaxIndexes][kNdxMaxKeyLength];
    bool ready[kDbMaxIndexes] = {};
};

// Puts the data in the record buffer and finds every index's place for its key. False when an
// index's tree turned out damaged on the way (DBE_READ raised): then nothing may be written.
bool findAppendPlaces(DbArea* area, const uint8_t* data, AppendPlaces& places)
{
    DbTable* table = area->table;
    table->record[0] = kDbfLive;
    putData(area, data);
    table->cachedRecord = 0;  // the buffer holds no record of the file now
    for (int i = 0; i < area->indexCount; ++i) {
        DbIndex* index = area->indexes[i];
        if (!Db_BuildKey(table, index, places.keys[i])) continue;
        NdxInsertPlace place = Ndx_PrepareInsert(index, places.keys[i]);
        if (place == NdxInsertPlace::Unreadable) return false;
        places.ready[i] = place == NdxInsertPlace::Ready;
    }
    return true;
}

}  // namespace

bool Db_AppendPossible(DbArea* area, const uint8_t* data)
{
    DbLock lock(area, DbLockMode::Shared);
    AppendPlaces places;
    return lock.held() && findAppendPlaces(area, data, places);
}

void Db_Append(DbArea* area, const uint8_t* data)
{
    // Under the lock every index's place is found before the write begins.
    DbLock lock(area, DbLockMode::Exclusive);
    AppendPlaces places;
    if (!lock.held() || !findAppendPlaces(area, data, places)) return;
    DbWriteScope scope(area);
    if (!scope.ok()) return;
    DbTable* table = area->table;
    Dbf_Append(table);
    uint32_t recno = Dbf_RecCount(table);
    area->current = recno;
    for (int i = 0; i < area->indexCount && !Db_WritesStopped(table); ++i)
        if (places.ready[i]) Ndx_InsertPrepared(area->indexes[i], places.keys[i], recno);
    Db_Refind(area);
}

void Db_Replace(DbArea* area, const uint8_t* data)
{
    if (!onRecord(area)) return;
    DbWriteScope scope(area);
    if (!scope.ok() || !readCurrent(area)) return;
    for (int i = 0; i < area->indexCount; ++i) exchangeKey(area, area->indexes[i], data);
    putData(area, data);
    Dbf_Write(area->table, area->current);
    Db_Refind(area);
}

namespace {

// Walks every index path that removing the current record will walk: to the entries of the
// last record and of the current one. False when a tree turned out damaged on the way (11
// raised): then nothing may be written.
bool removalPathsReadable(DbArea* area)
{
    DbTable* table = area->table;
    unsigned errorsBefore = Db_ErrorCount();
    for (uint32_t recno : {Dbf_RecCount(table), area->current}) {
        table->cachedRecord = 0;
        Dbf_Read(table, recno);
        for (int i = 0; i < area->indexCount && table->cachedRecord == recno && Db_ErrorCount() == errorsBefore; ++i) {
            uint8_t key[kNdxMaxKeyLength];
            if (Db_BuildKey(table, area->indexes[i], key)) Db_FindEntry(area->indexes[i], key, recno);
        }
    }
    return Db_ErrorCount() == errorsBefore;
}

}  // namespace

// The last record takes the place of the removed one, so record numbers stay dense. The
// header's lower count is written first: should the program die before the removal is
// complete, the last record stands past the count and the repair's rule (table_sharing.h)
// keeps it, or drops it once its copy stands in the removed record's place.
void Db_Remove(DbArea* area)
{
    if (!onRecord(area)) return;
    DbLock lock(area, DbLockMode::Exclusive);
    if (!lock.held() || !removalPathsReadable(area)) return;
    DbWriteScope scope(area);
    if (!scope.ok()) return;
    DbTable* table = area->table;
    uint32_t last = Dbf_RecCount(table);
    Dbf_Read(table, last);
    if (table->cachedRecord != last) return;
    std::vector<uint8_t> moved(table->record.begin() + 1, table->record.end());
    for (int i = 0; i < area->indexCount; ++i) {
        uint8_t key[kNdxMaxKeyLength];
        DbIndex* index = area->indexes[i];
        if (Db_BuildKey(table, index, key) && Db_FindEntry(index, key, last))
            Ndx_DeleteCurrent(index);
    }
    Dbf_SetRecCount(table, last - 1);
    table->modified = true;
    table->headerDirty = true;  // so that a flush, not only the close, puts the count on disk
    Dbf_WriteHeader(table);
    if (area->current != last && !Db_WritesStopped(table)) Db_Replace(area, moved.data());
    table->cachedRecord = 0;
    if (last == 1) area->bof = area->eof = true;
    if (!Dbf_CutAfterLastRecord(table)) FailWrite(table->journal);
}

void Db_Delete(DbArea* area)
{
    if (!onRecord(area)) return;
    DbWriteScope scope(area);
    if (!scope.ok()) return;
    Dbf_Delete(area->table, area->current);
    if (Db_DeletedHidden()) Db_Skip(area, 1);
}

void Db_Recall(DbArea* area)
{
    if (!onRecord(area)) return;
    DbWriteScope scope(area);
    if (scope.ok()) Dbf_Recall(area->table, area->current);
}

int Db_Deleted(DbArea* area)
{
    if (!onRecord(area)) return -1;
    return Dbf_Deleted(area->table, area->current) ? 1 : 0;
}
