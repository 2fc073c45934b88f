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

void boundIndexCaches(DbArea* area, size_t cachedBlocks)
{
    for (int i = 1; i <= area->indexCount; ++i) {
        DbIndex* index = Db_Index(area, i);
        if (index->blocks.held() <= cachedBlocks) continue;
        if (!Ndx_WriteChanges(index)) return FailWrite(area->table->journal);
        Ndx_ForgetBlocks(index);
    }
}

// Puts back every file of the area as the running write found it; the reason was reported.
void undoWrite(DbArea* area)
{
    if (!area->table->journal) return;
    DbQuietErrors quiet;  // the undo's own "write failed" would only repeat the first error
    FailWrite(area->table->journal);
}

}  // namespace

size_t Db_AppendBatch(DbArea* area, const DbRecordSource& next, size_t cachedBlocks)
{
    Db_ClearError();
    DbLock batch(area, DbLockMode::Exclusive);
    if (!batch.held()) return 0;
    Db_Commit(area);  // the batch is a write of its own
    // No controlling index while the batch runs: each append would find its entry again.
    int order = area->order;
    area->order = 0;
    uint32_t before = Db_RecCount(area);
    std::vector<uint8_t> data(Dbf_RecordLength(area->table) - 1u);
    DbSourceStep step = DbSourceStep::End;
    for (size_t n = 1; Db_LastError() == DbError::None && (step = next(data.data())) == DbSourceStep::Record; ++n) {
        Db_Append(area, data.data());
        if (n % kCacheCheckInterval == 0) boundIndexCaches(area, cachedBlocks);
    }
    if (Db_LastError() != DbError::None || step == DbSourceStep::Failed) undoWrite(area);
    area->order = static_cast<int16_t>(order);
    Db_Commit(area);
    size_t appended = Db_RecCount(area) - before;
    if (appended == 0) {
        Db_PlaceBottom(area, 0);
    } else {
        area->current = Db_RecCount(area);  // the last record appended, as after Db_Append
        Db_Refind(area);
    }
    return appended;
}

size_t Db_AppendBatch(DbArea* area, const std::vector<std::vector<uint8_t>>& records)
{
    size_t i = 0;
    return Db_AppendBatch(area, [&](uint8_t* data) {
        if (i == records.size()) return DbSourceStep::End;
        std::memcpy(data, records[i++].data(), records.front().size());
        return DbSourceStep::Record;
    });
}

bool Db_KeyOfImage(DbArea* area, const DbIndex* index, const uint8_t* data, uint8_t* key)
{
    DbTable* table = area->table;
    table->record[0] = kDbfLive;
    std::memcpy(table->record.data() + 1, data, table->record.size() - 1);
    table->cachedRecord = 0;  // the buffer holds no record of the file now
    return Db_BuildKey(table, index, key);
}
