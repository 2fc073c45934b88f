#include "dbengine/table_file.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "dbengine/byte_order.h"
#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/file_replace.h"
#include "dbengine/write_journal.h"

uint32_t Dbf_RecCount(const DbTable* table) { return Le_Get32(table->header + 4); }
void Dbf_SetRecCount(DbTable* table, uint32_t count) { Le_Put32(table->header + 4, count); }
uint16_t Dbf_HeaderLength(const DbTable* table) { return Le_Get16(table->header + 8); }
uint16_t Dbf_RecordLength(const DbTable* table) { return Le_Get16(table->header + 10); }

uint64_t Dbf_RecordOffset(const DbTable* table, uint32_t recno)
{
    return Dbf_HeaderLength(table) + static_cast<uint64_t>(recno - 1) * Dbf_RecordLength(table);
}

namespace {

// The bytes after the records are kept up to this many (an end marker, or a foreign
// program's few bytes); a longer tail is cut to it when a write is put back.
constexpr uint64_t kMostTailBytes = 4096;

uint64_t recordsEnd(const DbTable* table) { return Dbf_RecordOffset(table, Dbf_RecCount(table) + 1); }

// The header as the running write began (none outside a write).
const uint8_t* headerAtWriteStart(const DbTable* table)
{
    const std::vector<uint8_t>* header = table->journal ? table->journal->Kept(table, 0) : nullptr;
    return header ? header->data() : nullptr;
}

// Keeps what a record held before its first overwrite in the running write. A record past the
// count at the start of the write needs no copy: the put-back cuts it off.
void keepRecord(DbTable* table, uint32_t recno)
{
    const uint8_t* header = headerAtWriteStart(table);
    if (!header || recno > Le_Get32(header + 4)) return;
    table->journal->Keep(table, Dbf_RecordOffset(table, recno), Dbf_RecordLength(table));
}

}  // namespace

bool Db_WritesStopped(const DbTable* table) { return table->journal && table->journal->Stopped(); }

bool Dbf_FlaggedAtWriteStart(const DbTable* table)
{
    const uint8_t* header = headerAtWriteStart(table);
    return header && header[kDbfWriteFlag] != 0;
}

void Dbf_JoinWrite(DbTable* table, DbJournal* journal)
{
    table->journal = journal;
    uint64_t size = Io_FileSize(table->stream);
    uint64_t end = recordsEnd(table);
    uint64_t tail = size > end ? std::min(size - end, kMostTailBytes) : 0;
    std::array<uint8_t, kDbfHeaderSize> header;
    std::memcpy(header.data(), table->header, kDbfHeaderSize);
    journal->AddFile(table, table->stream, std::min(size, end + tail), [table, header] {
        std::memcpy(table->header, header.data(), kDbfHeaderSize);
        table->cachedRecord = 0;
        table->headerDirty = false;
        table->modified = false;
    });
    journal->Keep(table, 0, kDbfHeaderSize, table->header);
    if (tail > 0) journal->Keep(table, end, tail);
}

bool Dbf_CutAfterLastRecord(DbTable* table)
{
    if (Db_WritesStopped(table)) return true;
    uint32_t count = Dbf_RecCount(table);
    if (const uint8_t* header = headerAtWriteStart(table))
        for (uint32_t r = count + 1; r <= Le_Get32(header + 4); ++r) keepRecord(table, r);
    return Io_Truncate(table->stream, Dbf_RecordOffset(table, count + 1));
}

namespace {

void freeTable(DbTable* table)
{
    Io_Close(table->stream);  // a failed write is reported by the flush before, if anywhere
    delete table;
}

// Turns the descriptor block into fields with their record-buffer positions. False when the
// fields do not fit in the record length (such a file would make every field access unsafe),
// or when they hold no byte at all: every record would be its deletion byte alone.
bool layOutFields(DbTable* table)
{
    table->fields.clear();
    uint32_t position = 1;
    for (int i = 0; i < table->fieldCount; ++i) {
        const uint8_t* d = table->descriptors.data() + i * kDbfDescriptorSize;
        DbField field{};
        std::memcpy(field.name, d, 10);
        field.name[10] = '\0';
        field.type = static_cast<char>(d[11]);
        field.length = d[16];
        field.decimals = d[17];
        field.offset = static_cast<uint16_t>(position);
        position += field.length;
        table->fields.push_back(field);
    }
    return position > 1 && position <= Dbf_RecordLength(table);
}

// The header must describe a file that is really there: at least one record byte, room for
// the descriptors, and every counted record inside the file.
bool headerFitsFile(const DbTable* table, uint64_t fileSize)
{
    uint16_t headerLength = Dbf_HeaderLength(table);
    if (headerLength < kDbfHeaderSize + 1 || Dbf_RecordLength(table) == 0) return false;
    uint64_t recordsEnd =
        headerLength + static_cast<uint64_t>(Dbf_RecCount(table)) * Dbf_RecordLength(table);
    return recordsEnd <= fileSize;
}

// Reads header and descriptors; with `wholeCount` every counted record must be in the file.
bool readHeaderAndFields(DbTable* table, bool wholeCount)
{
    if (!Io_ReadAt(table->stream, 0, table->header, kDbfHeaderSize) ||
        !headerFitsFile(table, wholeCount ? Io_FileSize(table->stream) : UINT64_MAX)) {
        Db_RaiseError(DbError::Read);
        return false;
    }
    table->fieldCount = static_cast<int16_t>((Dbf_HeaderLength(table) - 33) / 32);
    table->descriptors.assign(table->fieldCount * kDbfDescriptorSize, 0);
    if (!Io_ReadAt(table->stream, kDbfHeaderSize, table->descriptors.data(),
                   table->descriptors.size()) ||
        !layOutFields(table)) {
        Db_RaiseError(DbError::Read);
        return false;
    }
    table->record.assign(Dbf_RecordLength(table), kDbfLive);
    return true;
}

bool specsAreValid(const DbFieldSpec* fieldSpecs, int count)
{
    if (count < 1 || static_cast<size_t>(count) > kDbfMaxFields) return false;
    uint32_t recordLength = 1;
    for (int i = 0; i < count; ++i) recordLength += fieldSpecs[i].length;
    return recordLength > 1 && recordLength <= 0xFFFF;
}

// Builds the descriptor block for the fieldSpecs and returns the record length.
uint16_t buildDescriptors(DbTable* table, const DbFieldSpec* fieldSpecs, int count)
{
    table->descriptors.assign(count * kDbfDescriptorSize, 0);
    uint32_t recordLength = 1;
    for (int i = 0; i < count; ++i) {
        uint8_t* d = table->descriptors.data() + i * kDbfDescriptorSize;
        std::memcpy(d, fieldSpecs[i].name, 11);
        d[10] = 0;
        d[11] = static_cast<uint8_t>(fieldSpecs[i].type);
        d[16] = fieldSpecs[i].length;
        d[17] = fieldSpecs[i].decimals;
        recordLength += fieldSpecs[i].length;
    }
    return static_cast<uint16_t>(recordLength);
}

bool inRange(DbTable* table, int64_t recno)
{
    if (recno < 1 || recno > Dbf_RecCount(table)) {
        Db_RaiseError(DbError::RecordNumber);
        return false;
    }
    return true;
}

void setDeletionMark(DbTable* table, int64_t recno, uint8_t mark)
{
    Dbf_Read(table, recno);
    if (table->cachedRecord != recno) return;
    table->record[0] = mark;
    Dbf_Write(table, recno);
}

std::function<DbDate()> g_dateSource;

DbDate today()
{
    if (g_dateSource) return g_dateSource();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

DbTable* openTable(const std::string& path, bool readOnly, bool wholeCount)
{
    auto* table = new DbTable;
    table->stream = std::fopen(path.c_str(), readOnly ? "rb" : "r+b");
    if (!table->stream) {
        Db_NoteFileFailure(errno, path);
        freeTable(table);
        Db_RaiseError(DbError::NoFile);
        return nullptr;
    }
    table->name = path;
    table->readOnly = readOnly;
    if (!readHeaderAndFields(table, wholeCount)) {
        freeTable(table);
        return nullptr;
    }
    return table;
}

}  // namespace

void Db_SetDateSource(std::function<DbDate()> source) { g_dateSource = std::move(source); }

void Dbf_StampDate(DbTable* table)
{
    DbDate date = today();
    table->header[1] = static_cast<uint8_t>(date.year - 1900);
    table->header[2] = static_cast<uint8_t>(date.month);
    table->header[3] = static_cast<uint8_t>(date.day);
    table->headerDirty = true;
}

DbTable* Dbf_Open(const std::string& path) { return openTable(path, false, true); }

DbTable* Dbf_OpenForArea(const std::string& path, bool readOnly)
{
    return openTable(path, readOnly, false);
}

bool Dbf_Reload(DbTable* table)
{
    table->cachedRecord = 0;
    return readHeaderAndFields(table, false);
}

void Dbf_WriteHeader(DbTable* table)
{
    if (Db_WritesStopped(table)) return;
    if (!Io_WriteAt(table->stream, 0, table->header, kDbfHeaderSize)) FailWrite(table->journal);
}

DbTable* Dbf_Create(const std::string& path, const DbFieldSpec* fieldSpecs, int count)
{
    if (!specsAreValid(fieldSpecs, count)) {
        Db_RaiseError(DbError::Create);
        return nullptr;
    }
    auto* table = new DbTable;
    table->stream = std::fopen(path.c_str(), "w+b");
    if (!table->stream) {
        Db_NoteFileFailure(errno, path);
        freeTable(table);
        Db_RaiseError(DbError::Create);
        return nullptr;
    }
    table->name = path;
    table->fieldCount = static_cast<int16_t>(count);
    table->header[0] = 3;
    Le_Put16(table->header + 8, static_cast<uint16_t>(32 * (count + 1) + 1));
    uint16_t recordLength = buildDescriptors(table, fieldSpecs, count);
    // The record length and the date stay zero on disk until the close writes the header.
    static const uint8_t ends[2] = {kDbfTerminator, kDbfEndMarker};
    if (!Io_WriteAt(table->stream, 0, table->header, kDbfHeaderSize) ||
        !Io_WriteAt(table->stream, kDbfHeaderSize, table->descriptors.data(),
                    table->descriptors.size()) ||
        !Io_WriteAt(table->stream, kDbfHeaderSize + table->descriptors.size(), ends, sizeof ends)) {
        freeTable(table);
        Db_Discard(path);  // nothing half-written stays behind
        Db_RaiseError(DbError::Write);
        return nullptr;
    }
    Le_Put16(table->header + 10, recordLength);
    layOutFields(table);
    table->record.assign(recordLength, kDbfLive);
    table->modified = true;
    return table;
}

void Dbf_Read(DbTable* table, int64_t recno)
{
    if (!inRange(table, recno) || table->cachedRecord == recno) return;
    if (!Io_ReadAt(table->stream, Dbf_RecordOffset(table, static_cast<uint32_t>(recno)),
                   table->record.data(), table->record.size())) {
        table->cachedRecord = 0;
        Db_RaiseError(DbError::Read);
        return;
    }
    table->cachedRecord = static_cast<uint32_t>(recno);
}

void Dbf_Write(DbTable* table, int64_t recno)
{
    if (!inRange(table, recno) || Db_WritesStopped(table)) return;
    table->modified = true;
    table->cachedRecord = static_cast<uint32_t>(recno);
    keepRecord(table, static_cast<uint32_t>(recno));
    if (!Io_WriteAt(table->stream, Dbf_RecordOffset(table, static_cast<uint32_t>(recno)),
                    table->record.data(), table->record.size())) {
        table->cachedRecord = 0;
        FailWrite(table->journal);
    }
}

void Dbf_Append(DbTable* table)
{
    if (Db_WritesStopped(table)) return;
    uint32_t recno = Dbf_RecCount(table) + 1;
    Dbf_SetRecCount(table, recno);
    table->modified = true;
    table->headerDirty = true;
    table->cachedRecord = recno;
    // A record past the count at the start of the write needs no copy to be put back.
    if (!Io_WriteBuffered(table->stream, Dbf_RecordOffset(table, recno), table->record.data(),
                          table->record.size())) {
        table->cachedRecord = 0;
        FailWrite(table->journal);
    }
}

void Dbf_Delete(DbTable* table, int64_t recno) { setDeletionMark(table, recno, kDbfDeleted); }

void Dbf_Recall(DbTable* table, int64_t recno) { setDeletionMark(table, recno, kDbfLive); }

bool Dbf_Deleted(DbTable* table, int64_t recno)
{
    Dbf_Read(table, recno);
    return table->cachedRecord == recno && table->record[0] == kDbfDeleted;
}

const DbField* Dbf_Field(const DbTable* table, const char* name)
{
    for (const DbField& field : table->fields)
        if (strcasecmp(field.name, name) == 0) return &field;  // dBASE writes names in capitals
    return nullptr;
}

void Dbf_Flush(DbTable* table)
{
    if (table->journal) return;  // the running write puts everything on disk when it ends
    if (table->headerDirty) {
        static const uint8_t marker = kDbfEndMarker;
        if (!Io_WriteAt(table->stream, 0, table->header, kDbfHeaderSize) ||
            !Io_WriteAt(table->stream, Dbf_RecordOffset(table, Dbf_RecCount(table) + 1),
                        &marker, 1))
            Db_RaiseError(DbError::Write);
        table->headerDirty = false;
    }
    if (!Io_Commit(table->stream)) Db_RaiseError(DbError::Write);
}

void Dbf_Close(DbTable* table)
{
    if (!table) return;
    if (table->stream) {
        if (table->modified) Dbf_StampDate(table);
        Dbf_Flush(table);
    }
    freeTable(table);
}
