#include "dbengine/table_sort.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "dbengine/error_codes.h"
#include "dbengine/external_sort.h"
#include "dbengine/file_io.h"

namespace {

// Header image, descriptors and 0x0D, then zeros up to the header length where the records
// start.
bool WriteTableHead(const DbTable* table, std::FILE* file) {
  std::vector<uint8_t> head(table->header, table->header + kDbfHeaderSize);
  head.insert(head.end(), table->descriptors.begin(), table->descriptors.end());
  head.push_back(kDbfTerminator);
  head.resize(std::max<size_t>(head.size(), DbfHeaderLength(table)), 0);
  if (IoWrite(file, head.data(), head.size())) return true;
  DbRaiseError(DbError::kWrite);
  return false;
}

// Ends the sorted file with the marker and puts it in the target's place.
bool Finish(DbSortFiles& files, int holder, const DbTable* table, const std::string& target) {
  static const uint8_t marker = kDbfEndMarker;
  if (!IoWriteAt(files.files[holder], DbfRecordOffset(table, DbfRecCount(table) + 1), &marker, 1) ||
      !files.Keep(holder)) {
    DbRaiseError(DbError::kWrite);
    return false;
  }
  std::remove(target.c_str());
  if (std::rename(files.names[holder].c_str(), target.c_str()) == 0) return true;
  std::remove(files.names[holder].c_str());
  DbRaiseError(DbError::kWrite);
  return false;
}

}  // namespace

void DbSort(DbTable* table, const std::string& targetPath, const char* fieldName) {
  const DbField* field = DbfField(table, fieldName);
  if (!field) {
    DbRaiseError(DbError::kNoKey);
    return;
  }
  size_t offset = field->offset, length = field->length;
  auto compare = [offset, length](const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a + offset, b + offset, length);
  };
  DbSortFiles files;
  if (!files.Create(targetPath)) return;
  size_t recordLength = DbfRecordLength(table);
  DbExternalSort sort(recordLength, DbfHeaderLength(table), compare);
  if (!sort.Ready()) return;
  auto preamble = [table](std::FILE* file) { return WriteTableHead(table, file); };

  IoChunkReader records(
      table->stream, DbfHeaderLength(table), uint64_t{DbfRecCount(table)} * recordLength);
  auto nextRecord = [&](uint8_t* item) {
    if (records.Read(item, recordLength)) return true;
    DbRaiseError(DbError::kRead);
    return false;
  };
  table->cachedRecord = 0;
  if (!sort.WriteRuns(files, DbfRecCount(table), nextRecord, preamble)) return;
  int holder = sort.MergeAll(files, preamble);
  if (holder >= 0) Finish(files, holder, table, targetPath);
}
