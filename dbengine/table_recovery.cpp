#include "dbengine/table_recovery.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/file_replace.h"
#include "dbengine/index_build.h"
#include "dbengine/index_check.h"
#include "dbengine/key_expression.h"
#include "dbengine/pair_stamp.h"

namespace {

std::string fileName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each sentence once: a read-only area works the repair out again at every lock.
void note(DbArea* area, const std::string& text)
{
    std::string line = fileName(area->table->name) + ": " + text;
    if (std::find(area->repairs.begin(), area->repairs.end(), line) == area->repairs.end())
        area->repairs.push_back(line);
}

uint32_t wholeRecords(const DbTable* table, uint64_t size)
{
    uint16_t headerLength = Dbf_HeaderLength(table);
    if (size <= headerLength || Dbf_RecordLength(table) == 0) return 0;
    uint64_t whole = (size - headerLength) / Dbf_RecordLength(table);
    return static_cast<uint32_t>(std::min<uint64_t>(whole, UINT32_MAX));
}

// Whether the record image equals one of records 1 .. count.
bool standsWithin(DbTable* table, const std::vector<uint8_t>& image, uint32_t count)
{
    std::vector<uint8_t> record(image.size());
    IoChunkReader reader(table->stream, Dbf_HeaderLength(table), uint64_t{count} * image.size());
    for (uint32_t r = 1; r <= count; ++r) {
        if (!reader.read(record.data(), record.size())) return false;
        if (record == image) return true;
    }
    return false;
}

// Whole records past the count, each with a deletion byte of a blank or '*', up to `whole`.
uint32_t recordsPastCount(DbTable* table, uint32_t count, uint32_t whole)
{
    std::vector<uint8_t> record(Dbf_RecordLength(table));
    uint32_t last = count;
    for (uint32_t r = count + 1; r <= whole; ++r) {
        if (!Io_ReadAt(table->stream, Dbf_RecordOffset(table, r), record.data(), 1)) break;
        if (record[0] != kDbfLive && record[0] != kDbfDeleted) break;
        last = r;
    }
    return last;
}

// The records the rule keeps; notes what it dropped or kept.
uint32_t recordsToKeep(DbArea* area, uint64_t size)
{
    DbTable* table = area->table;
    uint32_t count = Dbf_RecCount(table);
    uint32_t whole = wholeRecords(table, size);
    if (count > whole) {
        note(area, "the header counts " + std::to_string(count) + " records, the file holds " +
                       std::to_string(whole) + "; the count is lowered to them");
        return whole;
    }
    uint32_t kept = recordsPastCount(table, count, whole);
    if (kept == count + 1) {
        std::vector<uint8_t> image(Dbf_RecordLength(table));
        if (Io_ReadAt(table->stream, Dbf_RecordOffset(table, kept), image.data(), image.size()) &&
            standsWithin(table, image, count)) {
            note(area, "dropped record " + std::to_string(kept) +
                           " past the header's count: the moved copy of an interrupted removal");
            return count;
        }
    }
    if (kept > count)
        note(area, "kept " + std::to_string(kept - count) +
                       " whole records past the header's count of " + std::to_string(count));
    return kept;
}

}  // namespace

bool Db_TableNeedsRepair(DbTable* table)
{
    if (table->header[kDbfWriteFlag] != 0) return true;
    uint64_t size = Io_FileSize(table->stream);
    uint64_t end = Dbf_RecordOffset(table, Dbf_RecCount(table) + 1);
    if (size <= end) return size < end;
    uint8_t next = 0;
    return !Io_ReadAt(table->stream, end, &next, 1) || next != kDbfEndMarker;
}

void Db_RepairTable(DbArea* area)
{
    DbTable* table = area->table;
    bool interrupted = table->header[kDbfWriteFlag] != 0;
    if (interrupted) note(area, "a program ended in the middle of a write");
    Db_RemoveLeftovers(table->name);
    for (int i = 0; i < area->indexCount; ++i) Db_RemoveLeftovers(area->indexes[i]->name);
    uint64_t size = Io_FileSize(table->stream);
    uint32_t kept = recordsToKeep(area, size);
    uint64_t end = Dbf_RecordOffset(table, kept + 1);
    bool changed = kept != Dbf_RecCount(table);
    uint64_t beyond = size > end ? size - end : 0;
    uint8_t next = kDbfEndMarker;
    if (beyond > 0) Io_ReadAt(table->stream, end, &next, 1);
    if (beyond > 1 || next != kDbfEndMarker)
        note(area, "cut off the " + std::to_string(beyond) + " bytes after the records kept");
    static const uint8_t marker = kDbfEndMarker;
    if (!Io_Truncate(table->stream, end) || !Io_WriteAt(table->stream, end, &marker, 1) ||
        !Io_Commit(table->stream)) {
        Db_RaiseError(DbError::Write);
        return;
    }
    // The header last: until it is written, the next open finds the same repair to make.
    Dbf_SetRecCount(table, kept);
    table->cachedRecord = 0;
    area->indexesDue = area->indexesDue || interrupted || changed;
    bool indexesRebuilt = area->indexesDue && area->indexCount > 0;
    for (int i = 0; i < area->indexCount && indexesRebuilt; ++i) {
        indexesRebuilt = Ndx_Build(table, area->indexes[i]);
        if (indexesRebuilt) note(area, "rebuilt index " + fileName(area->indexes[i]->name));
    }
    // Without its indexes rebuilt the flag stays, for whoever opens them next.
    table->keepWriteFlag = area->indexesDue && !indexesRebuilt;
    table->header[kDbfWriteFlag] = table->keepWriteFlag ? 1 : 0;
    Dbf_WriteHeader(table);
    if (!Io_Commit(table->stream)) {
        Db_RaiseError(DbError::Write);
        return;
    }
    if (indexesRebuilt) Db_StampIndexes(area);
}

void Db_ReadAsRepaired(DbArea* area)
{
    DbTable* table = area->table;
    note(area, "needs a repair (a write was cut short), not made: opened read-only; read as the "
               "repair will leave it");
    Dbf_SetRecCount(table, recordsToKeep(area, Io_FileSize(table->stream)));
    table->cachedRecord = 0;
    area->indexesDue = true;
}

bool Db_IndexMatches(DbArea* area, DbIndex* index)
{
    DbTable* table = area->table;
    DbQuietErrors quiet;
    uint32_t count = Dbf_RecCount(table);
    bool matches = true;
    if (count <= kDbFullCheckRecords || !Db_StampAgrees(table, index)) {
        matches = Db_CheckIndex(table, index).problems.empty();
    } else {
        for (uint32_t recno : {1u, count}) {
            uint8_t key[kNdxMaxKeyLength];
            table->cachedRecord = 0;
            Dbf_Read(table, recno);
            matches = matches && table->cachedRecord == recno && Db_BuildKey(table, index, key) &&
                      Db_FindEntry(index, key, recno);
        }
    }
    table->cachedRecord = 0;
    Ndx_ForgetBlocks(index);
    return matches && !quiet.any();
}
