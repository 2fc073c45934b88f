#include "dbengine/write_transaction.h"

#include <algorithm>
#include <cstring>

#include "dbengine/byte_order.h"
#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/pair_stamp.h"
#include "dbengine/work_area.h"

namespace {

// The bytes after the records are kept up to this many (an end marker, or a foreign
// program's few bytes); a longer tail is cut to it when a write is put back.
constexpr uint64_t kMostTailBytes = 4096;

uint64_t recordsEnd(const DbTable* table) { return Dbf_RecordOffset(table, Dbf_RecCount(table) + 1); }

void captureTable(DbTable* table)
{
    std::memcpy(table->undo.header, table->header, kDbfHeaderSize);
    uint64_t size = Io_FileSize(table->stream);
    uint64_t end = recordsEnd(table);
    table->undo.tail.assign(size > end ? std::min(size - end, kMostTailBytes) : 0, 0);
    Io_ReadAt(table->stream, end, table->undo.tail.data(), table->undo.tail.size());
    table->undo.size = std::min(size, end + table->undo.tail.size());
    table->undo.records.clear();
}

void captureIndex(DbIndex* index)
{
    std::memcpy(index->undo.header, index->header, kNdxBlockSize);
    index->undo.size = index->stream ? Io_FileSize(index->stream) : 0;
    index->undo.blocks.clear();
}

// Writes the images back and cuts the file to its old size; false when any of it failed.
bool restoreIndex(DbIndex* index)
{
    bool whole = true;
    if (index->stream) {
        whole &= Io_Truncate(index->stream, index->undo.size);
        for (const auto& [block, image] : index->undo.blocks)
            whole &= Io_WriteAt(index->stream, uint64_t{block} * kNdxBlockSize, image.data(), kNdxBlockSize);
        if (index->undo.size >= kNdxBlockSize)
            whole &= Io_WriteAt(index->stream, 0, index->undo.header, kNdxBlockSize);
        whole &= Io_Commit(index->stream);
    }
    std::memcpy(index->header, index->undo.header, kNdxBlockSize);
    index->headerDirty = false;
    Ndx_ForgetBlocks(index);
    return whole;
}

// The table last: its old header (flag clear) is what says that the files are whole again.
bool restoreTable(DbTable* table)
{
    bool whole = Io_Truncate(table->stream, table->undo.size);
    std::memcpy(table->header, table->undo.header, kDbfHeaderSize);
    for (const auto& [recno, image] : table->undo.records)
        whole &= Io_WriteAt(table->stream, Dbf_RecordOffset(table, recno), image.data(), image.size());
    whole &= Io_WriteAt(table->stream, recordsEnd(table), table->undo.tail.data(), table->undo.tail.size());
    whole &= Io_Commit(table->stream);
    if (whole) {
        whole &= Io_WriteAt(table->stream, 0, table->header, kDbfHeaderSize);
        whole &= Io_Commit(table->stream);
    }
    table->cachedRecord = 0;
    table->headerDirty = false;
    table->modified = false;
    return whole;
}

void detach(DbArea* area)
{
    area->table->write = nullptr;
    for (int i = 0; i < area->indexCount; ++i) area->indexes[i]->write = nullptr;
}

void rollBack(DbWrite* write)
{
    DbArea* area = write->area;
    for (int i = 0; i < area->indexCount; ++i) restoreIndex(area->indexes[i]);
    // Should the files not take their old contents (the disk gives nothing back), the flag
    // stays set on disk and the next open repairs them.
    restoreTable(area->table);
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
    if (table->write) return !table->write->failed;
    if (table->readOnly) {
        Db_RaiseError(DbError::Write);
        return false;
    }
    captureTable(table);
    for (int i = 0; i < area->indexCount; ++i) captureIndex(area->indexes[i]);
    table->header[kDbfWriteFlag] = 1;
    if (!Io_WriteAt(table->stream, 0, table->header, kDbfHeaderSize) || !Io_Commit(table->stream)) {
        restoreTable(table);
        Db_RaiseError(DbError::Write);
        return false;
    }
    auto* write = new DbWrite{area, false};
    table->write = write;
    for (int i = 0; i < area->indexCount; ++i) area->indexes[i]->write = write;
    return true;
}

void Db_EndWrite(DbArea* area)
{
    DbWrite* write = area->table->write;
    if (!write) return;
    if (!write->failed && !(commitIndexes(area) && commitTable(area->table))) {
        Db_WriteFailed(write);
    }
    if (!write->failed) Db_StampIndexes(area);
    detach(area);
    delete write;
}

bool Db_WritesStopped(const DbTable* table) { return table->write && table->write->failed; }
bool Db_WritesStopped(const DbIndex* index) { return index->write && index->write->failed; }

void Db_BeforeRecordWrite(DbTable* table, uint32_t recno)
{
    if (!table->write || recno > Le_Get32(table->undo.header + 4)) return;
    if (table->undo.records.count(recno)) return;
    std::vector<uint8_t> image(Dbf_RecordLength(table));
    if (Io_ReadAt(table->stream, Dbf_RecordOffset(table, recno), image.data(), image.size()))
        table->undo.records.emplace(recno, std::move(image));
}

void Db_BeforeBlockWrite(DbIndex* index, uint32_t block, const uint8_t* inFile)
{
    if (!index->write || block >= Le_Get32(index->undo.header + 4)) return;
    if (index->undo.blocks.count(block)) return;
    std::array<uint8_t, kNdxBlockSize> image{};
    if (inFile)
        std::memcpy(image.data(), inFile, image.size());
    else if (!Io_ReadAt(index->stream, uint64_t{block} * kNdxBlockSize, image.data(), image.size()))
        return;
    index->undo.blocks.emplace(block, image);
}

void Db_WriteFailed(DbWrite* write)
{
    if (!write) {
        Db_RaiseError(DbError::Write);
        return;
    }
    if (write->failed) return;
    write->failed = true;
    rollBack(write);
    Db_RaiseError(DbError::Write);
}

void Db_RebaseTable(DbTable* table)
{
    if (table->write) captureTable(table);
}

void Db_RebaseIndex(DbIndex* index)
{
    if (index->write) captureIndex(index);
}
