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

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each sentence once: a read-only area works the repair out again at every lock.
void Note(DbArea* area, const std::string& text) {
  std::string line = FileName(area->table->name) + ": " + text;
  if (std::find(area->repairs.begin(), area->repairs.end(), line) == area->repairs.end())
    area->repairs.push_back(line);
}

uint32_t WholeRecords(const DbTable* table, uint64_t size) {
  uint16_t headerLength = DbfHeaderLength(table);
  if (size <= headerLength || DbfRecordLength(table) == 0) return 0;
  uint64_t whole = (size - headerLength) / DbfRecordLength(table);
  return static_cast<uint32_t>(std::min<uint64_t>(whole, UINT32_MAX));
}

// Whether the record image equals one of records 1 .. count.
bool StandsWithin(DbTable* table, const std::vector<uint8_t>& image, uint32_t count) {
  std::vector<uint8_t> record(image.size());
  IoChunkReader reader(table->stream, DbfHeaderLength(table), uint64_t{count} * image.size());
  for (uint32_t r = 1; r <= count; ++r) {
    if (!reader.Read(record.data(), record.size())) return false;
    if (record == image) return true;
  }
  return false;
}

// Whole records past the count, each with a deletion byte of a blank or '*', up to `whole`.
uint32_t RecordsPastCount(DbTable* table, uint32_t count, uint32_t whole) {
  std::vector<uint8_t> record(DbfRecordLength(table));
  uint32_t last = count;
  for (uint32_t r = count + 1; r <= whole; ++r) {
    if (!IoReadAt(table->stream, DbfRecordOffset(table, r), record.data(), 1)) break;
    if (record[0] != kDbfLive && record[0] != kDbfDeleted) break;
    last = r;
  }
  return last;
}

// The records the rule keeps; notes what it dropped or kept.
uint32_t RecordsToKeep(DbArea* area, uint64_t size) {
  DbTable* table = area->table;
  uint32_t count = DbfRecCount(table);
  uint32_t whole = WholeRecords(table, size);
  if (count > whole) {
    Note(area, "the header counts " + std::to_string(count) + " records, the file holds " +
                   std::to_string(whole) + "; the count is lowered to them");
    return whole;
  }
  uint32_t kept = RecordsPastCount(table, count, whole);
  if (kept == count + 1) {
    std::vector<uint8_t> image(DbfRecordLength(table));
    if (IoReadAt(table->stream, DbfRecordOffset(table, kept), image.data(), image.size()) &&
        StandsWithin(table, image, count)) {
      Note(area, "dropped record " + std::to_string(kept) +
                     " past the header's count: the moved copy of an interrupted removal");
      return count;
    }
  }
  if (kept > count)
    Note(area, "kept " + std::to_string(kept - count) +
                   " whole records past the header's count of " + std::to_string(count));
  return kept;
}

}  // namespace

bool DbTableNeedsRepair(DbTable* table) {
  if (table->header[kDbfWriteFlag] != 0) return true;
  uint64_t size = IoFileSize(table->stream);
  uint64_t end = DbfRecordOffset(table, DbfRecCount(table) + 1);
  if (size <= end) return size < end;
  uint8_t next = 0;
  return !IoReadAt(table->stream, end, &next, 1) || next != kDbfEndMarker;
}

void DbRepairTable(DbArea* area) {
  DbTable* table = area->table;
  bool interrupted = table->header[kDbfWriteFlag] != 0;
  if (interrupted) Note(area, "a program ended in the middle of a write");
  DbRemoveLeftovers(table->name);
  for (int i = 0; i < area->indexCount; ++i) DbRemoveLeftovers(area->indexes[i]->name);
  uint64_t size = IoFileSize(table->stream);
  uint32_t kept = RecordsToKeep(area, size);
  uint64_t end = DbfRecordOffset(table, kept + 1);
  bool changed = kept != DbfRecCount(table);
  uint64_t beyond = size > end ? size - end : 0;
  uint8_t next = kDbfEndMarker;
  if (beyond > 0) IoReadAt(table->stream, end, &next, 1);
  if (beyond > 1 || next != kDbfEndMarker)
    Note(area, "cut off the " + std::to_string(beyond) + " bytes after the records kept");
  static const uint8_t marker = kDbfEndMarker;
  if (!IoTruncate(table->stream, end) || !IoWriteAt(table->stream, end, &marker, 1) ||
      !IoCommit(table->stream)) {
    DbRaiseError(DbError::kWrite);
    return;
  }
  // The header last: until it is written, the next open finds the same repair to make.
  DbfSetRecCount(table, kept);
  table->cachedRecord = 0;
  area->indexesDue = area->indexesDue || interrupted || changed;
  bool indexesRebuilt = area->indexesDue && area->indexCount > 0;
  for (int i = 0; i < area->indexCount && indexesRebuilt; ++i) {
    indexesRebuilt = NdxBuild(table, area->indexes[i]);
    if (indexesRebuilt) Note(area, "rebuilt index " + FileName(area->indexes[i]->name));
  }
  // Without its indexes rebuilt the flag stays, for whoever opens them next.
  table->keepWriteFlag = area->indexesDue && !indexesRebuilt;
  table->header[kDbfWriteFlag] = table->keepWriteFlag ? 1 : 0;
  DbfWriteHeader(table);
  if (!IoCommit(table->stream)) {
    DbRaiseError(DbError::kWrite);
    return;
  }
  if (indexesRebuilt) DbStampIndexes(area);
}

void DbReadAsRepaired(DbArea* area) {
  DbTable* table = area->table;
  Note(area,
      "needs a repair (a write was cut short), not made: opened read-only; read as the "
      "repair will leave it");
  DbfSetRecCount(table, RecordsToKeep(area, IoFileSize(table->stream)));
  table->cachedRecord = 0;
  area->indexesDue = true;
}

bool DbIndexMatches(DbArea* area, DbIndex* index) {
  DbTable* table = area->table;
  DbQuietErrors quiet;
  uint32_t count = DbfRecCount(table);
  bool matches = true;
  if (count <= kDbFullCheckRecords || !DbStampAgrees(table, index)) {
    matches = DbCheckIndex(table, index).problems.empty();
  } else {
    for (uint32_t recno : {1u, count}) {
      uint8_t key[kNdxMaxKeyLength];
      table->cachedRecord = 0;
      DbfRead(table, recno);
      matches = matches && table->cachedRecord == recno && DbBuildKey(table, index, key) &&
                DbFindEntry(index, key, recno);
    }
  }
  table->cachedRecord = 0;
  NdxForgetBlocks(index);
  return matches && !quiet.Any();
}
