#include "dbengine/write_transaction.h"

#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/pair_stamp.h"
#include "dbengine/work_area_state.h"
#include "dbengine/write_journal.h"

namespace {

void detach(DbArea* area)
{
    area->table->journal = nullptr;
    for (int i = 0; i < area->indexCount; ++i) area->indexes[i]->journal = nullptr;
}

bool commitIndexes(DbArea* area)
{
    for (int i = 0; i < area->indexCount; ++i) {
        DbIndex* index = area->indexes[i];
        if (!Ndx_WriteChanges(index)) return false;  // the changed blocks before the header
        if (index->headerDirty && !Io_WriteAt(index->stream, 0, index->header, kNdxBlockSize)) return false;
        index->headerDirty = false;
        if (index->stream && !Io_Commit(index->stream)) return false;
    }
    return true;
}

// The records on disk first, then the header that counts them.
bool commitTable(DbTable* table)
{
    static const uint8_t marker = kDbfEndMarker;
    uint64_t end = Dbf_RecordOffset(table, Dbf_RecCount(table) + 1);
    if (!Io_WriteAt(table->stream, end, &marker, 1) || !Io_Commit(table->stream)) return false;
    Dbf_StampDate(table);
    table->header[kDbfWriteFlag] = table->keepWriteFlag ? 1 : 0;
    if (!Io_WriteAt(table->stream, 0, table->header, kDbfHeaderSize) || !Io_Commit(table->stream))
        return false;
    table->headerDirty = false;
    table->modified = false;
    return true;
}

}  // namespace

DbWriteScope::DbWriteScope(DbArea* area)
    : lock_(area, DbLockMode::Exclusive), ok_(lock_.held() && Db_BeginWrite(area))
{
}

bool Db_BeginWrite(DbArea* area)
{
    DbTable* table = area->table;
    if (table->journal) return !table->journal->Stopped();
    if (table->readOnly) {
        Db_RaiseError(DbError::Write);
        return false;
    }
    auto* journal = new DbJournal;
    Dbf_JoinWrite(table, journal);
    table->header[kDbfWriteFlag] = 1;
    if (!Io_WriteAt(table->stream, 0, table->header, kDbfHeaderSize) || !Io_Commit(table->stream)) {
        journal->StopAndPutBack();
        table->journal = nullptr;
        delete journal;
        Db_RaiseError(DbError::Write);
        return false;
    }
    for (int i = 0; i < area->indexCount; ++i) Ndx_JoinWrite(area->indexes[i], journal);
    return true;
}

void Db_EndWrite(DbArea* area)
{
    DbJournal* journal = area->table->journal;
    if (!journal) return;
    if (!journal->Stopped() && !(commitIndexes(area) && commitTable(area->table))) FailWrite(journal);
    if (!journal->Stopped()) Db_StampIndexes(area);
    detach(area);
    delete journal;
}
