// Whole-table operations on the record level: pack and copy between tables.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbengine/byte_order.h"
#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/file_lock.h"
#include "dbengine/file_replace.h"
#include "dbengine/table_file.h"
#include "dbengine/write_journal.h"

namespace {

constexpr int64_t kReadFailed = -1, kWriteFailed = -2;

// Writes the header block of the table as it stands in the file and its live records to
// `out`; the number of records written, kReadFailed after raising 11, or kWriteFailed.
int64_t WritePacked(DbTable* table, std::FILE* out) {
  uint16_t headerLength = DbfHeaderLength(table);
  std::vector<uint8_t> head(headerLength);
  if (!IoReadAt(table->stream, 0, head.data(), head.size())) {
    DbRaiseError(DbError::kRead);
    return kReadFailed;
  }
  std::memcpy(head.data(), table->header, kDbfHeaderSize);
  uint32_t count = DbfRecCount(table);
  size_t length = table->record.size();
  IoChunkReader records(table->stream, headerLength, uint64_t{count} * length);
  std::vector<uint8_t> packed;
  uint32_t kept = 0;
  bool written = IoWrite(out, head.data(), head.size());
  for (uint32_t r = 1; r <= count && written; ++r) {
    if (!records.Read(table->record.data(), length)) {
      DbRaiseError(DbError::kRead);
      return kReadFailed;
    }
    if (table->record[0] == kDbfDeleted) continue;
    ++kept;
    packed.insert(packed.end(), table->record.begin(), table->record.end());
    if (packed.size() >= kIoChunkSize) {
      written = IoWrite(out, packed.data(), packed.size());
      packed.clear();
    }
  }
  packed.push_back(kDbfEndMarker);
  written = written && IoWrite(out, packed.data(), packed.size());
  // The new header: the count of live records; the write flag stays as it is in this write.
  uint8_t header[kDbfHeaderSize];
  std::memcpy(header, table->header, kDbfHeaderSize);
  LePut32(header + 4, kept);
  written = written && IoWriteAt(out, 0, header, kDbfHeaderSize);
  if (!written) return kWriteFailed;
  return kept;
}

}  // namespace

// The packed table is written beside the old one and renamed over it, so that a crash leaves
// the one or the other, never a mixture; the lock moves with it (table_sharing.h).
void DbfPack(DbTable* table) {
  if (DbWritesStopped(table)) return;
  std::string beside = DbBesideName(table->name);
  std::FILE* out = std::fopen(beside.c_str(), "w+b");
  int64_t kept = out ? WritePacked(table, out) : kWriteFailed;
  table->cachedRecord = 0;
  bool installed = kept >= 0 && (table->lockMode == 0 || LockNewFile(out, table->lockMode)) &&
                   DbInstallFile(out, beside, table->name);
  if (!installed) {
    if (out) std::fclose(out);
    DbDiscard(beside);
    if (kept != kReadFailed) FailWrite(table->journal);
    return;
  }
  IoClose(table->stream);
  table->stream = out;
  DbfSetRecCount(table, static_cast<uint32_t>(kept));
  table->modified = true;
  if (table->journal) DbfJoinWrite(table, table->journal);
}

namespace {

// Copies one field's bytes: numeric fields aligned at the right end, others at the left.
void CopyField(const DbTable* source, const DbField& from, DbTable* target, const DbField& to) {
  size_t length = std::min(from.length, to.length);
  const uint8_t* src = source->record.data() + from.offset;
  uint8_t* dst = target->record.data() + to.offset;
  if (to.type == 'N')
    std::memcpy(dst + to.length - length, src + from.length - length, length);
  else
    std::memcpy(dst, src, length);
}

}  // namespace

void DbfCopy(DbTable* source, DbTable* target) {
  uint32_t count = DbfRecCount(source);
  DbfSetRecCount(target, count);
  for (uint32_t i = 1; i <= count; ++i) {
    DbfRead(source, i);
    if (source->cachedRecord != i) break;
    std::fill(target->record.begin(), target->record.end(), kDbfLive);
    for (const DbField& to : target->fields) {
      const DbField* from = DbfField(source, to.name);
      if (from) CopyField(source, *from, target, to);
    }
    DbfWrite(target, i);
  }
  if (!DbfCutAfterLastRecord(target)) DbRaiseError(DbError::kWrite);
  target->headerDirty = true;
}
