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

uint32_t DbfRecCount(const DbTable* table) { return LeGet32(table->header + 4); }
void DbfSetRecCount(DbTable* table, uint32_t count) { LePut32(table->header + 4, count); }
uint16_t DbfHeaderLength(const DbTable* table) { return LeGet16(table->header + 8); }
uint16_t DbfRecordLength(const DbTable* table) { return LeGet16(table->header + 10); }

uint64_t DbfRecordOffset(const DbTable* table, uint32_t recno) {
  return DbfHeaderLength(table) + static_cast<uint64_t>(recno - 1) * DbfRecordLength(table);
}

namespace {

// The bytes after the records are kept up to this many (an end marker, or a foreign
// program's few bytes); a longer tail is cut to it when a write is put back.
constexpr uint64_t kMostTailBytes = 4096;

uint64_t RecordsEnd(const DbTable* table) { return DbfRecordOffset(table, DbfRecCount(table) + 1); }

// The header as the running write began (none outside a write).
const uint8_t* HeaderAtWriteStart(const DbTable* table) {
  const std::vector<uint8_t>* header = table->journal ? table->journal->KeptHeader(table) : nullptr;
  return header ? header->data() : nullptr;
}

// Keeps what a record held before its first overwrite in the running write. A record past the
// count at the start of the write needs no copy: the put-back cuts it off.
void KeepRecord(DbTable* table, uint32_t recno) {
  const uint8_t* header = HeaderAtWriteStart(table);
  if (!header || recno > LeGet32(header + 4)) return;
  table->journal->Keep(table, DbfRecordOffset(table, recno), DbfRecordLength(table));
}

}  // namespace

bool DbWritesStopped(const DbTable* table) { return table->journal && table->journal->Stopped(); }

bool DbfFlaggedAtWriteStart(const DbTable* table) {
  const uint8_t* header = HeaderAtWriteStart(table);
  return header && header[kDbfWriteFlag] != 0;
}

void DbfJoinWrite(DbTable* table, DbJournal* journal) {
  table->journal = journal;
  uint64_t size = IoFileSize(table->stream);
  uint64_t end = RecordsEnd(table);
  uint64_t tail = size > end ? std::min(size - end, kMostTailBytes) : 0;
  std::array<uint8_t, kDbfHeaderSize> header;
  std::memcpy(header.data(), table->header, kDbfHeaderSize);
  journal->AddFile(table, table->stream, std::min(size, end + tail), [table, header] {
    std::memcpy(table->header, header.data(), kDbfHeaderSize);
    table->cachedRecord = 0;
    table->batchStart = 0;
    table->headerDirty = false;
    table->modified = false;
  });
  journal->Keep(table, 0, kDbfHeaderSize, table->header);
  if (tail > 0) journal->Keep(table, end, tail);
}

bool DbfCutAfterLastRecord(DbTable* table) {
  if (DbWritesStopped(table)) return true;
  uint32_t count = DbfRecCount(table);
  if (const uint8_t* header = HeaderAtWriteStart(table))
    for (uint32_t r = count + 1; r <= LeGet32(header + 4); ++r) KeepRecord(table, r);
  return IoTruncate(table->stream, DbfRecordOffset(table, count + 1));
}

namespace {

void FreeTable(DbTable* table) {
  IoClose(table->stream);  // a failed write is reported by the flush before, if anywhere
  delete table;
}

// Turns the descriptor block into fields with their record-buffer positions. False when the
// fields do not fit in the record length (such a file would make every field access unsafe),
// or when they hold no byte at all: every record would be its deletion byte alone.
bool LayOutFields(DbTable* table) {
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
  return position > 1 && position <= DbfRecordLength(table);
}

// The header must describe a file that is really there: at least one record byte, room for
// the descriptors, and every counted record inside the file.
bool HeaderFitsFile(const DbTable* table, uint64_t fileSize) {
  uint16_t headerLength = DbfHeaderLength(table);
  if (headerLength < kDbfHeaderSize + 1 || DbfRecordLength(table) == 0) return false;
  uint64_t recordsEnd =
      headerLength + static_cast<uint64_t>(DbfRecCount(table)) * DbfRecordLength(table);
  return recordsEnd <= fileSize;
}

// Reads header and descriptors; with `wholeCount` every counted record must be in the file.
bool ReadHeaderAndFields(DbTable* table, bool wholeCount) {
  if (!IoReadAt(table->stream, 0, table->header, kDbfHeaderSize) ||
      !HeaderFitsFile(table, wholeCount ? IoFileSize(table->stream) : UINT64_MAX)) {
    DbRaiseError(DbError::kRead);
    return false;
  }
  table->fieldCount = static_cast<int16_t>((DbfHeaderLength(table) - 33) / 32);
  table->descriptors.assign(table->fieldCount * kDbfDescriptorSize, 0);
  if (!IoReadAt(
          table->stream, kDbfHeaderSize, table->descriptors.data(), table->descriptors.size()) ||
      !LayOutFields(table)) {
    DbRaiseError(DbError::kRead);
    return false;
  }
  table->record.assign(DbfRecordLength(table), kDbfLive);
  return true;
}

bool SpecsAreValid(const DbFieldSpec* fieldSpecs, int count) {
  if (count < 1 || static_cast<size_t>(count) > kDbfMaxFields) return false;
  uint32_t recordLength = 1;
  for (int i = 0; i < count; ++i) recordLength += fieldSpecs[i].length;
  return recordLength > 1 && recordLength <= 0xFFFF;
}

// Builds the descriptor block for the fieldSpecs and returns the record length.
uint16_t BuildDescriptors(DbTable* table, const DbFieldSpec* fieldSpecs, int count) {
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

bool InRange(DbTable* table, int64_t recno) {
  if (recno < 1 || recno > DbfRecCount(table)) {
    DbRaiseError(DbError::kRecordNumber);
    return false;
  }
  return true;
}

void SetDeletionMark(DbTable* table, int64_t recno, uint8_t mark) {
  DbfRead(table, recno);
  if (table->cachedRecord != recno) return;
  table->record[0] = mark;
  DbfWrite(table, recno);
}

std::function<DbDate()> g_dateSource;

DbDate Today() {
  if (g_dateSource) return g_dateSource();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

DbTable* OpenTable(const std::string& path, bool readOnly, bool wholeCount) {
  auto* table = new DbTable;
  table->stream = std::fopen(path.c_str(), readOnly ? "rb" : "r+b");
  if (!table->stream) {
    DbNoteFileFailure(errno, path);
    FreeTable(table);
    DbRaiseError(DbError::kNoFile);
    return nullptr;
  }
  table->name = path;
  table->readOnly = readOnly;
  if (!ReadHeaderAndFields(table, wholeCount)) {
    FreeTable(table);
    return nullptr;
  }
  return table;
}

}  // namespace

void DbSetDateSource(std::function<DbDate()> source) { g_dateSource = std::move(source); }

void DbfStampDate(DbTable* table) {
  DbDate date = Today();
  table->header[1] = static_cast<uint8_t>(date.year - 1900);
  table->header[2] = static_cast<uint8_t>(date.month);
  table->header[3] = static_cast<uint8_t>(date.day);
  table->headerDirty = true;
}

DbTable* DbfOpen(const std::string& path) { return OpenTable(path, false, true); }

DbTable* DbfOpenForArea(const std::string& path, bool readOnly) {
  return OpenTable(path, readOnly, false);
}

bool DbfReload(DbTable* table) {
  table->cachedRecord = 0;
  return ReadHeaderAndFields(table, false);
}

void DbfWriteHeader(DbTable* table) {
  if (DbWritesStopped(table)) return;
  if (!IoWriteAt(table->stream, 0, table->header, kDbfHeaderSize)) FailWrite(table->journal);
}

DbTable* DbfCreate(const std::string& path, const DbFieldSpec* fieldSpecs, int count) {
  if (!SpecsAreValid(fieldSpecs, count)) {
    DbRaiseError(DbError::kCreate);
    return nullptr;
  }
  auto* table = new DbTable;
  table->stream = std::fopen(path.c_str(), "w+b");
  if (!table->stream) {
    DbNoteFileFailure(errno, path);
    FreeTable(table);
    DbRaiseError(DbError::kCreate);
    return nullptr;
  }
  table->name = path;
  table->fieldCount = static_cast<int16_t>(count);
  table->header[0] = 3;
  LePut16(table->header + 8, static_cast<uint16_t>(32 * (count + 1) + 1));
  uint16_t recordLength = BuildDescriptors(table, fieldSpecs, count);
  // The record length and the date stay zero on disk until the close writes the header.
  static const uint8_t ends[2] = {kDbfTerminator, kDbfEndMarker};
  if (!IoWriteAt(table->stream, 0, table->header, kDbfHeaderSize) ||
      !IoWriteAt(
          table->stream, kDbfHeaderSize, table->descriptors.data(), table->descriptors.size()) ||
      !IoWriteAt(table->stream, kDbfHeaderSize + table->descriptors.size(), ends, sizeof ends)) {
    FreeTable(table);
    DbDiscard(path);  // nothing half-written stays behind
    DbRaiseError(DbError::kWrite);
    return nullptr;
  }
  LePut16(table->header + 10, recordLength);
  LayOutFields(table);
  table->record.assign(recordLength, kDbfLive);
  table->modified = true;
  return table;
}

void DbfRead(DbTable* table, int64_t recno) {
  if (!InRange(table, recno) || table->cachedRecord == recno) return;
  if (!IoReadAt(table->stream, DbfRecordOffset(table, static_cast<uint32_t>(recno)),
          table->record.data(), table->record.size())) {
    table->cachedRecord = 0;
    DbRaiseError(DbError::kRead);
    return;
  }
  table->cachedRecord = static_cast<uint32_t>(recno);
}

void DbfWrite(DbTable* table, int64_t recno) {
  if (!InRange(table, recno) || DbWritesStopped(table)) return;
  table->modified = true;
  table->cachedRecord = static_cast<uint32_t>(recno);
  KeepRecord(table, static_cast<uint32_t>(recno));
  if (!IoWriteAt(table->stream, DbfRecordOffset(table, static_cast<uint32_t>(recno)),
          table->record.data(), table->record.size())) {
    table->cachedRecord = 0;
    FailWrite(table->journal);
  }
}

void DbfAppend(DbTable* table) {
  if (DbWritesStopped(table)) return;
  uint32_t recno = DbfRecCount(table) + 1;
  DbfSetRecCount(table, recno);
  table->modified = true;
  table->headerDirty = true;
  table->cachedRecord = recno;
  // A record past the count at the start of the write needs no copy to be put back.
  if (!IoWriteBuffered(table->stream, DbfRecordOffset(table, recno), table->record.data(),
          table->record.size())) {
    table->cachedRecord = 0;
    FailWrite(table->journal);
  }
}

void DbfDelete(DbTable* table, int64_t recno) { SetDeletionMark(table, recno, kDbfDeleted); }

void DbfRecall(DbTable* table, int64_t recno) { SetDeletionMark(table, recno, kDbfLive); }

bool DbfDeleted(DbTable* table, int64_t recno) {
  DbfRead(table, recno);
  return table->cachedRecord == recno && table->record[0] == kDbfDeleted;
}

const DbField* DbfField(const DbTable* table, const char* name) {
  for (const DbField& field : table->fields)
    if (strcasecmp(field.name, name) == 0) return &field;  // dBASE writes names in capitals
  return nullptr;
}

void DbfFlush(DbTable* table) {
  if (table->journal) return;  // the running write puts everything on disk when it ends
  if (table->headerDirty) {
    static const uint8_t marker = kDbfEndMarker;
    if (!IoWriteAt(table->stream, 0, table->header, kDbfHeaderSize) ||
        !IoWriteAt(table->stream, DbfRecordOffset(table, DbfRecCount(table) + 1), &marker, 1))
      DbRaiseError(DbError::kWrite);
    table->headerDirty = false;
  }
  // A read-only table has nothing to put on disk.
  if (!table->readOnly && !IoCommit(table->stream)) DbRaiseError(DbError::kWrite);
}

void DbfClose(DbTable* table) {
  if (!table) return;
  if (table->stream) {
    if (table->modified) DbfStampDate(table);
    DbfFlush(table);
  }
  FreeTable(table);
}
