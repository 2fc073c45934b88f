/*
 * Counts the batch by comparing the table's record count before and after it; the exclusive lock
 * keeps other writers out of that difference.
 */
#include "dbengine/batch_append.h"

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"

size_t Db_AppendBatch(DbArea* area, const std::vector<std::vector<uint8_t>>& records)
{
    Db_ClearError();
    DbLock batch(area, DbLockMode::Exclusive);
    if (!batch.held()) return 0;
    uint32_t before = Db_RecCount(area);
    for (size_t i = 0; i < records.size() && Db_LastError() == 0; ++i) {
        Db_Append(area, records[i].data());
        // i + 1 records are done here, so the first commit follows index 24999.
        if ((i + 1) % kDbRecordsPerFlush == 0 && Db_LastError() == 0) Db_Commit(area);
    }
    return Db_RecCount(area) - before;  // releasing the lock is the last flush point
}
